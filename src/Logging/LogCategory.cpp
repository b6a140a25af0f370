#include "Logging/LogCategory.h"

#include <array>

namespace Quillmarten {

namespace {

Q_LOGGING_CATEGORY(appCategory, "quillmarten.app", QtInfoMsg)
Q_LOGGING_CATEGORY(scannerCategory, "quillmarten.scanner", QtInfoMsg)
Q_LOGGING_CATEGORY(catalogCategory, "quillmarten.catalog", QtInfoMsg)
Q_LOGGING_CATEGORY(authCategory, "quillmarten.auth", QtInfoMsg)
Q_LOGGING_CATEGORY(reportCategory, "quillmarten.report", QtInfoMsg)
Q_LOGGING_CATEGORY(updaterCategory, "quillmarten.updater", QtInfoMsg)
Q_LOGGING_CATEGORY(analyticsCategory, "quillmarten.analytics", QtInfoMsg)
Q_LOGGING_CATEGORY(diagnosticsCategory, "quillmarten.diagnostics", QtInfoMsg)
Q_LOGGING_CATEGORY(inventoryCategory, "quillmarten.inventory", QtInfoMsg)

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
