#include "Logging/LogCategory.h"

#include <array>

namespace Quillmarten {

namespace {

// Off macOS the system half of the log is the terminal the program was started from, where info
// lines are noise to the user: there they go to the log file only, unless the logging rules turn
// them on (QT_LOGGING_RULES="quillmarten.*.info=true"). Warnings and errors still show.
#if defined(Q_OS_MACOS)
constexpr QtMsgType systemLogThreshold = QtInfoMsg;
#else
constexpr QtMsgType systemLogThreshold = QtWarningMsg;
#endif

Q_LOGGING_CATEGORY(appCategory, "quillmarten.app", systemLogThreshold)
Q_LOGGING_CATEGORY(scannerCategory, "quillmarten.scanner", systemLogThreshold)
Q_LOGGING_CATEGORY(catalogCategory, "quillmarten.catalog", systemLogThreshold)
Q_LOGGING_CATEGORY(authCategory, "quillmarten.auth", systemLogThreshold)
Q_LOGGING_CATEGORY(reportCategory, "quillmarten.report", systemLogThreshold)
Q_LOGGING_CATEGORY(updaterCategory, "quillmarten.updater", systemLogThreshold)
Q_LOGGING_CATEGORY(analyticsCategory, "quillmarten.analytics", systemLogThreshold)
Q_LOGGING_CATEGORY(diagnosticsCategory, "quillmarten.diagnostics", systemLogThreshold)
Q_LOGGING_CATEGORY(inventoryCategory, "quillmarten.inventory", systemLogThreshold)

struct Entry
{
    LogCategory category;
    QStringView rawValue;
    const QLoggingCategory &(*logging)();
};

// In the order of the enumeration, so that an enumerator indexes its own entry.
constexpr std::array entries{
    Entry{LogCategory::app, u"app", appCategory},
    Entry{LogCategory::scanner, u"scanner", scannerCategory},
    Entry{LogCategory::catalog, u"catalog", catalogCategory},
    Entry{LogCategory::auth, u"auth", authCategory},
    Entry{LogCategory::report, u"report", reportCategory},
    Entry{LogCategory::updater, u"updater", updaterCategory},
    Entry{LogCategory::analytics, u"analytics", analyticsCategory},
    Entry{LogCategory::diagnostics, u"diagnostics", diagnosticsCategory},
    Entry{LogCategory::inventory, u"inventory", inventoryCategory},
};

const Entry &entry(LogCategory category)
{
    return entries[std::size_t(category)];
}

} // namespace

QString rawValue(LogCategory category)
{
    return entry(category).rawValue.toString();
}

std::optional<LogCategory> logCategoryFromRawValue(QStringView value)
{
    for (const Entry &e : entries) {
        if (e.rawValue == value)
            return e.category;
    }
    return std::nullopt;
}

const QLoggingCategory &loggingCategory(LogCategory category)
{
    return entry(category).logging();
}

} // namespace Quillmarten
