#pragma once

#include "Models/CommunityResult.h"
#include "Models/RawStatusEntry.h"

#include <QList>
#include <QString>

#include <optional>

namespace Quillmarten {

// Report counts of one release summed over one or more status entries. Sums that would leave the
// signed 64-bit range stick at its bound.
struct VersionAggregate
{
    qint64 worksFine = 0;
    qint64 someProblems = 0;
    qint64 doesntWork = 0;
    qint64 total = 0;
    std::optional<CommunityResult> result{};
    // Only when built from exactly one entry.
    std::optional<QString> updatedAt{};

    // The entries' stored `total` and `result` are ignored.
    static VersionAggregate fromEntries(const QList<RawStatusEntry> &entries);

    friend bool operator==(const VersionAggregate &, const VersionAggregate &) = default;
};

} // namespace Quillmarten
