#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace Quillmarten {

// A verdict a user can report. The raw values double as the count keys of a catalog status entry
// and as the stored text of a report, so they must never be reworded.
enum class CompatibilityStatus
{
    worksFine,
    someProblems,
    doesntWork,
};

inline constexpr std::array<CompatibilityStatus, 3> allCompatibilityStatuses{
    CompatibilityStatus::worksFine, CompatibilityStatus::someProblems, CompatibilityStatus::doesntWork};

// "Works fine", "Some problems" or "Doesn't work".
QString rawValue(CompatibilityStatus status);

// Exact, case-sensitive match against the three raw values; any other text gives no value.
std::optional<CompatibilityStatus> compatibilityStatusFromRawValue(QStringView text);

} // namespace Quillmarten
