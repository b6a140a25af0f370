#include "Inventory/RowBuilder.h"

#include "Models/MacOSVersionTable.h"
#include "Models/VersionCell.h"
#include "Platform/Parallel.h"

#include <algorithm>
#include <vector>

namespace Quillmarten {

namespace {

// From twice this many applications on, the rows are built on several threads. A row built on
// another core costs the process about a microsecond and a half more than one built here, nearly
// as much as building a row that matched exactly: the thread that asked for the rows frees their
// memory into another thread's allocator arena, that thread takes it back from there on its next
// rows, and the cache lines of both go back and forth between the cores. A thousand rows take a
// few milliseconds on one core, so below a few thousand the cores would only burn more time.
constexpr size_t appsPerPart = 1024;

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

BuiltRows buildRowsMatching(const QList<InstalledApp> &apps, const MatchOfApp &match,
                            const QHash<QString, AppInfo> &infoByPath, const UpdateInfoMap &updateByPath,
                            const BuiltRows &previous)
{
    QHash<QString, qsizetype> previousRow;
    previousRow.reserve(previous.ids.size());
    for (qsizetype i = 0; i < previous.ids.size(); ++i)
        previousRow.insert(previous.ids.at(i), i);

    // Matching a few thousand applications, most of them against every name in the catalog, is
    // the last step before the first rows: stretches of the list are matched at once, on this
    // thread and the background pool's, and put together in order.
    const size_t partCount = stretchCount(size_t(apps.size()), appsPerPart);
    std::vector<BuiltRows> parts(partCount);
    runInStretches(size_t(apps.size()), partCount, [&](size_t index, size_t begin, size_t end) {
        BuiltRows &part = parts[index];
        part.rows.reserve(qsizetype(end - begin));
        part.ids.reserve(qsizetype(end - begin));
        for (qsizetype i = qsizetype(begin); i < qsizetype(end); ++i) {
            const InstalledApp &app = apps.at(i);
            AppRow row = buildRow(app, match(app), infoByPath, updateByPath);
            QString id = row.id();
            if (const qsizetype before = previousRow.value(id, -1); before >= 0) {
                const AppRow &kept = previous.rows.at(before);
                if (kept == row)
                    row = kept;
            }
            part.rows.append(std::move(row));
            part.ids.append(std::move(id));
        }
    });

    BuiltRows built;
    built.rows.reserve(apps.size());
    built.ids.reserve(apps.size());
    for (BuiltRows &part : parts) {
        built.rows.append(std::move(part.rows));
        built.ids.append(std::move(part.ids));
    }
    return built;
}

BuiltRows buildRows(const QList<InstalledApp> &apps, const std::optional<MatchService> &matcher,
                    const QHash<QString, AppInfo> &infoByPath, const UpdateInfoMap &updateByPath,
                    const BuiltRows &previous)
{
    return buildRowsMatching(
        apps, [&matcher](const InstalledApp &app) { return matcher ? matcher->match(app) : std::nullopt; },
        infoByPath, updateByPath, previous);
}

BuiltRows buildRows(const QList<InstalledApp> &apps, const RememberedMatches &remembered,
                    const QHash<QString, AppInfo> &infoByPath, const UpdateInfoMap &updateByPath,
                    const BuiltRows &previous)
{
    return buildRowsMatching(
        apps, [&remembered](const InstalledApp &app) { return remembered.find(app).value_or(std::nullopt); },
        infoByPath, updateByPath, previous);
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
