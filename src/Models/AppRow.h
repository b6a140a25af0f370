#pragma once

#include "Models/AppInfo.h"
#include "Models/AppMatch.h"
#include "Models/InstalledApp.h"
#include "Models/UpdateInfo.h"
#include "Models/VersionCell.h"

#include <QString>

#include <atomic>
#include <optional>

namespace Quillmarten {

// One row of the table.
struct AppRow
{
    InstalledApp installed;
    std::optional<AppMatch> match;
    VersionCells cells; // one per release of the release table when matched; empty otherwise
    std::optional<AppInfo> info;
    std::optional<UpdateInfo> update;
    // Changes whenever the store builds the row anew or patches it (a rebuild keeps the row it
    // finds unchanged, revision and all), so that whoever keeps a copy can tell an unchanged row
    // without comparing its contents. 0 for a row made elsewhere, which tells nothing. Not part of
    // the row's value.
    quint64 revision = 0;

    // The bundle path, not the installed app's id: two copies of one application are two rows.
    QString id() const { return bundlePathText(installed.path); }

    // A fresh revision, never 0. Safe on any thread.
    static quint64 nextRevision()
    {
        static std::atomic<quint64> last{0};
        return last.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    // True only when both rows carry the same known revision; false says nothing.
    static bool sameRevision(const AppRow &left, const AppRow &right)
    {
        return left.revision != 0 && left.revision == right.revision;
    }

    bool operator==(const AppRow &other) const
    {
        return installed == other.installed && match == other.match && cells == other.cells &&
               info == other.info && update == other.update;
    }
};

} // namespace Quillmarten
