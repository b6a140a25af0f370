/*
 * Sums the report counts of status entries into one aggregate. Each sum is clamped to the signed
 * 64-bit range, and the community result is derived from the clamped counts.
 */
#include "Models/VersionAggregate.h"

#include <limits>

namespace Quillmarten {

namespace {

// Summing in 128 bits and clamping once keeps the result independent of the entries' order even
// when some counts are huge or negative.
qint64 clamped(__int128 sum)
{
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    constexpr qint64 highest = std::numeric_limits<qint64>::max();
    if (sum > highest)
        return highest;
    if (sum < lowest)
        return lowest;
    return qint64(sum);
}

} // namespace

VersionAggregate VersionAggregate::fromEntries(const QList<RawStatusEntry> &entries)
{
    __int128 worksFine = 0;
    __int128 someProblems = 0;
    __int128 doesntWork = 0;
    for (const RawStatusEntry &entry : entries) {
        // An absent count adds zero.
        worksFine += entry.worksFine.value_or(0);
        someProblems += entry.someProblems.value_or(0);
        doesntWork += entry.doesntWork.value_or(0);
    }
    VersionAggregate aggregate;
    aggregate.worksFine = clamped(worksFine);
    aggregate.someProblems = clamped(someProblems);
    aggregate.doesntWork = clamped(doesntWork);
    // The total is clamped from the unclamped 128-bit sums, so it can differ from the sum of the
    // clamped fields. With worksFine summing to max+10 and doesntWork to -20, total is max-10,
    // while the clamped fields give max-20.
    aggregate.total = clamped(worksFine + someProblems + doesntWork);
    aggregate.result = communityResult(aggregate.worksFine, aggregate.someProblems, aggregate.doesntWork);
    // An empty list or several entries leave updatedAt absent.
    if (entries.size() == 1 && entries.constFirst().updatedAt)
        aggregate.updatedAt = entries.constFirst().updatedAt->toString();
    return aggregate;
}

} // namespace Quillmarten
