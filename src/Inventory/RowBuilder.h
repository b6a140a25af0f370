#pragma once

#include "Inventory/MatchCache.h"
#include "Inventory/MatchService.h"
#include "Models/AppInfo.h"
#include "Models/AppRow.h"
#include "Models/InstalledApp.h"
#include "Updates/UpdateCheckService.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace Quillmarten {

// The table's rows, one per installed application in the order given (the scan's order; rows are
// never sorted here). With a matcher each application is matched and, when a record is found,
// gets one cell per release of the release table; without one (no catalog) every row is
// unmatched with no cells. Facts and update results come from the maps, keyed by bundle path.
QList<AppRow> buildRows(const QList<InstalledApp> &apps, const std::optional<MatchService> &matcher,
                        const QHash<QString, AppInfo> &infoByPath, const UpdateInfoMap &updateByPath);

// Rows with the bundle path of each, in the same order.
struct BuiltRows
{
    QList<AppRow> rows;
    QStringList ids;
};

// buildRows(), where a new row equal to the row of the same bundle path in `previous` is that row as
// it was, revision included: whoever shows the previous rows then tells it unchanged at once, and
// the two lists share its memory. Safe on any thread.
BuiltRows buildRows(const QList<InstalledApp> &apps, const std::optional<MatchService> &matcher,
                    const QHash<QString, AppInfo> &infoByPath, const UpdateInfoMap &updateByPath,
                    const BuiltRows &previous);

// The same with the matches remembered from earlier rows in place of a catalog; an application
// they don't know is unmatched.
BuiltRows buildRows(const QList<InstalledApp> &apps, const RememberedMatches &remembered,
                    const QHash<QString, AppInfo> &infoByPath, const UpdateInfoMap &updateByPath,
                    const BuiltRows &previous);

// The same with the match of each application from `match`, which is called on several threads at
// once.
using MatchOfApp = std::function<std::optional<AppMatch>(const InstalledApp &)>;
BuiltRows buildRowsMatching(const QList<InstalledApp> &apps, const MatchOfApp &match,
                            const QHash<QString, AppInfo> &infoByPath, const UpdateInfoMap &updateByPath,
                            const BuiltRows &previous);

// One row for an application whose match is already known.
AppRow buildRow(const InstalledApp &app, std::optional<AppMatch> match,
                const QHash<QString, AppInfo> &infoByPath, const UpdateInfoMap &updateByPath);

} // namespace Quillmarten
