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

constexpr std::array allCategories{
    LogCategory::app,       LogCategory::scanner,     LogCategory::catalog,
    LogCategory::auth,      LogCategory::report,      LogCategory::updater,
    LogCategory::analytics, LogCategory::diagnostics, LogCategory::inventory,
};

} // namespace

QString rawValue(LogCategory category)
{
    switch (category) {
    case LogCategory::app:
        return QStringLiteral("app");
    case LogCategory::scanner:
        return QStringLiteral("scanner");
    case LogCategory::catalog:
        return QStringLiteral("catalog");
    case LogCategory::auth:
        return QStringLiteral("auth");
    case LogCategory::report:
        return QStringLiteral("report");
    case LogCategory::updater:
        return QStringLiteral("updater");
    case LogCategory::analytics:
        return QStringLiteral("analytics");
    case LogCategory::diagnostics:
        return QStringLiteral("diagnostics");
    case LogCategory::inventory:
        return QStringLiteral("inventory");
    }
    Q_UNREACHABLE();
    return {};
}

std::optional<LogCategory> logCategoryFromRawValue(QStringView value)
{
    for (LogCategory category : allCategories) {
        if (rawValue(category) == value)
            return category;
    }
    return std::nullopt;
}

const QLoggingCategory &loggingCategory(LogCategory category)
{
    switch (category) {
    case LogCategory::app:
        return appCategory();
    case LogCategory::scanner:
        return scannerCategory();
    case LogCategory::catalog:
        return catalogCategory();
    case LogCategory::auth:
        return authCategory();
    case LogCategory::report:
        return reportCategory();
    case LogCategory::updater:
        return updaterCategory();
    case LogCategory::analytics:
        return analyticsCategory();
    case LogCategory::diagnostics:
        return diagnosticsCategory();
    case LogCategory::inventory:
        return inventoryCategory();
    }
    Q_UNREACHABLE();
    return appCategory();
}

} // namespace Quillmarten
