#pragma once

#include "Models/VersionAggregate.h"

namespace Quillmarten {

// The community counts of one release as the catalog decoder would make them: the total and the
// verdict follow from the three counts.
inline VersionAggregate reportCounts(qint64 worksFine, qint64 someProblems, qint64 doesntWork)
{
    VersionAggregate aggregate;
    aggregate.worksFine = worksFine;
    aggregate.someProblems = someProblems;
    aggregate.doesntWork = doesntWork;
    aggregate.total = worksFine + someProblems + doesntWork;
    aggregate.result = communityResult(worksFine, someProblems, doesntWork);
    return aggregate;
}

} // namespace Quillmarten
