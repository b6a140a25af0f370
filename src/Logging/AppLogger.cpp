/*
 * Builds the per-category loggers and writes their lines. Info, warning and error each put the
 * message through logMessage() once, hand that same line to the system log at the matching level,
 * then queue it in the shared log file with a UTC timestamp and a level tag. Debug lines go to the
 * system log only. Each static accessor keeps a function-local logger, built with the default
 * shared file and system clock.
 */
#include "Logging/AppLogger.h"

#include "Logging/LogText.h"

namespace Quillmarten {

AppLogger::AppLogger(LogCategory category, std::shared_ptr<RotatingLogFile> file,
                     std::shared_ptr<const Clock> clock)
    : m_logger(&loggingCategory(category))
    , m_category(category)
    , m_file(std::move(file))
    , m_clock(std::move(clock))
{}

const AppLogger &AppLogger::app()
{
    static const AppLogger logger(LogCategory::app);
    return logger;
}

const AppLogger &AppLogger::scanner()
{
    static const AppLogger logger(LogCategory::scanner);
    return logger;
}

const AppLogger &AppLogger::catalog()
{
    static const AppLogger logger(LogCategory::catalog);
    return logger;
}

const AppLogger &AppLogger::diagnostics()
{
    static const AppLogger logger(LogCategory::diagnostics);
    return logger;
}

const AppLogger &AppLogger::inventory()
{
    static const AppLogger logger(LogCategory::inventory);
    return logger;
}

void AppLogger::info(const QString &message) const
{
    log(message, QtInfoMsg, u"INFO");
}

void AppLogger::warning(const QString &message) const
{
    log(message, QtWarningMsg, u"WARNING");
}

void AppLogger::error(const QString &message) const
{
    log(message, QtCriticalMsg, u"ERROR");
}

void AppLogger::debug(const QString &message) const
{
    // Never calls writeFileLine(), so debug lines stay out of the file even when the logging rules
    // turn them on. They still pass through logMessage().
    qCDebug((*m_logger)).noquote() << logMessage(message);
}

QString AppLogger::fileLine(const QDateTime &moment, QStringView level, LogCategory category,
                            const QString &message)
{
    // toUTC() makes the ISO form end in "Z" with no fraction of a second, whatever zone the clock
    // reports in.
    const QString timestamp = moment.toUTC().toString(Qt::ISODate);
    return timestamp + u" [" + level + u"] [" + rawValue(category) + u"] " + oneLogLine(message);
}

void AppLogger::log(const QString &text, QtMsgType type, QStringView level) const
{
    // Both halves get the same line, so the terminal cannot be told what the file is not.
    const QString message = logMessage(text);
    // Any type other than critical or warning falls to info. info() is the only caller that passes
    // QtInfoMsg.
    if (type == QtCriticalMsg)
        qCCritical((*m_logger)).noquote() << message;
    else if (type == QtWarningMsg)
        qCWarning((*m_logger)).noquote() << message;
    else
        qCInfo((*m_logger)).noquote() << message;
    writeFileLine(message, level);
}

void AppLogger::writeFileLine(const QString &message, QStringView level) const
{
    // A logger built with a null file writes to the system log only.
    if (m_file)
        m_file->append(fileLine(m_clock->now(), level, m_category, message));
}

} // namespace Quillmarten
