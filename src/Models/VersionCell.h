#pragma once

#include "Models/CatalogApp.h"
#include "Models/DeveloperStatus.h"
#include "Models/VersionAggregate.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace Quillmarten {

// What the table shows for one application on one macOS release.
struct VersionCell
{
    std::optional<VersionAggregate> community{};
    std::optional<DeveloperStatus> developer{};

    friend bool operator==(const VersionCell &, const VersionCell &) = default;
};

// release key -> cell
using VersionCells = QMap<QString, VersionCell>;

// The counts of `app` on release `osKey` (platform "osx"): the entry of the installed version when
// the release has one, else all versions of the release summed. Absent when the release has none.
std::optional<VersionAggregate> communityAggregate(const CatalogApp &app, const QString &osKey,
                                                   const std::optional<QString> &appVersion);

// One cell per distinct key of `osKeys`, also when both halves are absent. The developer statement
// depends on the release only, never on the installed version.
VersionCells versionCells(const CatalogApp &app, const std::optional<QString> &appVersion,
                          const QStringList &osKeys);

} // namespace Quillmarten
