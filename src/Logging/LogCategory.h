#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringView>

#include <optional>

namespace Quillmarten {

// The parts of the program that log. The raw value names the category in both logs.
enum class LogCategory
{
    app,
    scanner,
    catalog,
    auth,
    report,
    updater,
    analytics,
    diagnostics,
    inventory,
};

QString rawValue(LogCategory category);
// Exactly the nine raw values, compared with case.
std::optional<LogCategory> logCategoryFromRawValue(QStringView rawValue);

// The system log's category "quillmarten.<raw value>". Debug lines are off unless the logging
// rules turn them on (QT_LOGGING_RULES="quillmarten.*.debug=true"); off macOS, info lines too.
const QLoggingCategory &loggingCategory(LogCategory category);

} // namespace Quillmarten
