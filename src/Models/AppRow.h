#pragma once

#include "Models/AppInfo.h"
#include "Models/AppMatch.h"
#include "Models/InstalledApp.h"
#include "Models/UpdateInfo.h"
#include "Models/VersionCell.h"

#include <QString>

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

    // The bundle path, not the installed app's id: two copies of one application are two rows.
    QString id() const { return bundlePathText(installed.path); }

    bool operator==(const AppRow &) const = default;
};

} // namespace Quillmarten
