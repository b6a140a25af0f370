#include "Inventory/RowBuilder.h"

#include "Models/MacOSVersionTable.h"
#include "Models/VersionCell.h"

namespace Quillmarten {

namespace {

const QStringList &releaseKeys()
{
    static const QStringList keys = MacOSVersionTable::allKeys();
    return keys;
}

template<typename Map>
auto entryFor(const Map &map, const QString &path) -> std::optional<typename Map::mapped_type>
{
    const auto entry = map.constFind(path);
    if (entry == map.cend())
        return std::nullopt;
    return *entry;
}

} // namespace

QList<AppRow> buildRows(const QList<InstalledApp> &apps, const std::optional<MatchService> &matcher,
                        const QHash<QString, AppInfo> &infoByPath, const UpdateInfoMap &updateByPath)
{
    return buildRows(apps, matcher, infoByPath, updateByPath, BuiltRows()).rows;
}

BuiltRows buildRows(const QList<InstalledApp> &apps, const std::optional<MatchService> &matcher,
                    const QHash<QString, AppInfo> &infoByPath, const UpdateInfoMap &updateByPath,
                    const BuiltRows &previous)
{
    QHash<QString, qsizetype> previousRow;
    previousRow.reserve(previous.ids.size());
    for (qsizetype i = 0; i < previous.ids.size(); ++i)
        previousRow.insert(previous.ids.at(i), i);

    BuiltRows built;
    built.rows.reserve(apps.size());
    built.ids.reserve(apps.size());
    for (const InstalledApp &app : apps) {
        AppRow row = buildRow(app, matcher ? matcher->match(app) : std::nullopt, infoByPath, updateByPath);
        QString id = row.id();
        if (const qsizetype before = previousRow.value(id, -1); before >= 0) {
            const AppRow &kept = previous.rows.at(before);
            if (kept == row)
                row = kept;
        }
        built.rows.append(std::move(row));
        built.ids.append(std::move(id));
    }
    return built;
}

AppRow buildRow(const InstalledApp &app, std::optional<AppMatch> match,
                const QHash<QString, AppInfo> &infoByPath, const UpdateInfoMap &updateByPath)
{
    AppRow row;
    row.installed = app;
    row.revision = AppRow::nextRevision();
    if (match) {
        row.cells = versionCells(match->catalogApp, app.version, releaseKeys());
        row.match = std::move(match);
    }
    const QString path = bundlePathText(app.path);
    row.info = entryFor(infoByPath, path);
    row.update = entryFor(updateByPath, path);
    return row;
}

} // namespace Quillmarten
