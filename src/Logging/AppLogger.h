#pragma once

#include "Logging/LogCategory.h"
#include "Logging/RotatingLogFile.h"
#include "Platform/Clock.h"

#include <QDateTime>
#include <QString>

#include <memory>

namespace Quillmarten {

// Logs one category to the system log ("quillmarten.<category>") and, for info, warning and error
// lines, to the program's log file. Copies share the file. Never fails toward the caller.
//
// A message is one entry on one line, whatever outside text it quotes, and carries none of the
// secrets in use (see logMessage()). A caller that quotes a server's text (or a failure's, which
// may quote one) passes that text through withoutSecrets() first.
class AppLogger
{
public:
    explicit AppLogger(LogCategory category,
                       std::shared_ptr<RotatingLogFile> file = RotatingLogFile::shared(),
                       std::shared_ptr<const Clock> clock = Clock::system());

    // One logger per category in use, created on first use and kept for the process.
    static const AppLogger &app();
    static const AppLogger &scanner();
    static const AppLogger &catalog();
    static const AppLogger &diagnostics();
    static const AppLogger &inventory();

    void info(const QString &message) const;
    // Something went wrong that the program got over (a feed that failed, an answer it could not
    // read); the user may want to know why a result is missing.
    void warning(const QString &message) const;
    void error(const QString &message) const;
    // System log only, and only when its debug lines are turned on.
    void debug(const QString &message) const;

    LogCategory category() const { return m_category; }
    const QLoggingCategory &logger() const { return *m_logger; }
    const std::shared_ptr<RotatingLogFile> &file() const { return m_file; }

    // "2025-03-07T14:05:09Z [INFO] [catalog] message": UTC to the second, the message on the line
    // (see oneLogLine()).
    static QString fileLine(const QDateTime &moment, QStringView level, LogCategory category,
                            const QString &message);

private:
    void log(const QString &message, QtMsgType type, QStringView level) const;
    void writeFileLine(const QString &message, QStringView level) const;

    const QLoggingCategory *m_logger;
    LogCategory m_category;
    std::shared_ptr<RotatingLogFile> m_file;
    std::shared_ptr<const Clock> m_clock;
};

} // namespace Quillmarten
