#pragma once

#include "Models/CommunityResult.h"
#include "Models/DeveloperStatus.h"
#include "Models/VersionAggregate.h"

#include <QString>

#include <optional>

namespace Quillmarten {

// The short texts that the table's cells and the detail pane share about one application on one
// release. They are fixed English, never translated, and numbers are plain ASCII digits without
// grouping whatever the locale. Every builder takes an absent value, so callers need no special
// case for a release without data.

// "3 work fine, 1 some problems, 0 don't work"; "No reports" without an aggregate.
QString countsSentence(const std::optional<VersionAggregate> &aggregate);
// "Developer supported, version 2.1" or "Developer status <status>"; none without a statement,
// so that a caller joining sentences adds no separator for it.
std::optional<QString> developerSentence(const std::optional<DeveloperStatus> &statement);
// "3 ✓ · 1 ! · 0 ✕"; "No reports" without an aggregate.
QString compactCountsLine(const std::optional<VersionAggregate> &aggregate);
// "Works fine", "Some problems", "Doesn't work", "Conflicting reports"; "No reports" without one.
QString verdictWord(std::optional<CommunityResult> result);
// The verdict word of the aggregate's result, " — " and its compact counts line.
QString verdictLine(const std::optional<VersionAggregate> &aggregate);

} // namespace Quillmarten
