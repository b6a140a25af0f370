/*
 * Picks the verdict with the single highest of three report counts and turns a shared top count
 * into conflicting.
 */
#include "Models/CommunityResult.h"

#include <algorithm>

namespace Quillmarten {

std::optional<CommunityResult> communityResult(qint64 worksFine, qint64 someProblems, qint64 doesntWork)
{
    const qint64 top = std::max({worksFine, someProblems, doesntWork});
    // Counts that are all zero or negative give no verdict; for example 0, 0, 0 has a top of 0.
    if (top <= 0)
        return std::nullopt;
    // For example 5, 5, 2 puts two counts at the top, so the verdict is conflicting.
    const int atTop = int(worksFine == top) + int(someProblems == top) + int(doesntWork == top);
    if (atTop > 1)
        return CommunityResult::conflicting;
    if (worksFine == top)
        return CommunityResult::worksFine;
    if (someProblems == top)
        return CommunityResult::someProblems;
    return CommunityResult::doesntWork;
}

} // namespace Quillmarten
