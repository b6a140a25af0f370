#pragma once

#include "Models/AppRow.h"

#include <QString>

#include <optional>

namespace Quillmarten {

// The row's catalog slug when it has a match whose slug is not empty. A match with an empty slug
// counts as no match for reporting, favourites and the watch list.
std::optional<QString> reportableSlug(const AppRow &row);

// Why no status report may be started for `row` on the release `osKey` (the running release's
// key, none when the release table lacks it); none when one may. Reports need a readable version,
// a known release, and either a confident match or, for an application the catalog lacks, a
// bundle identifier to add it under. `onMacOS` is false where the program runs on another system:
// there is no running release then, and the reason says where reports come from instead.
std::optional<QString> reportDisabledReason(const AppRow &row, const std::optional<QString> &osKey,
                                            bool onMacOS = true);

} // namespace Quillmarten
