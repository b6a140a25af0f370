#pragma once

#include <QtGlobal>

#include <optional>

namespace Quillmarten {

// The community verdict of one release.
enum class CommunityResult
{
    worksFine,
    someProblems,
    doesntWork,
    conflicting,
};

// Plurality of the three counts; a tie for the top count is `conflicting`. No verdict when no
// count is above 0.
std::optional<CommunityResult> communityResult(qint64 worksFine, qint64 someProblems, qint64 doesntWork);

} // namespace Quillmarten
