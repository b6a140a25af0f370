/*
 * Builds the table cells of one catalog application. For each requested release it finds the
 * community counts under the "osx" platform of the app's statuses, plus the developer's statement
 * for that release. communityAggregate prefers the installed version's entry and otherwise sums
 * every version. versionCells calls it once per release key and adds the statement.
 */
#include "Models/VersionCell.h"

namespace Quillmarten {

namespace {

const QString &platformKey()
{
    static const QString key = QStringLiteral("osx");
    return key;
}

} // namespace

std::optional<VersionAggregate> communityAggregate(const CatalogApp &app, const QString &osKey,
                                                   const std::optional<QString> &appVersion)
{
    if (!app.statuses)
        return std::nullopt;
    const StatusReleases *platform = findValue(*app.statuses, platformKey());
    if (!platform)
        return std::nullopt;
    const StatusVersions *release = findValue(*platform, osKey);
    // An empty release gives absent rather than an all-zero aggregate.
    if (!release || release->isEmpty())
        return std::nullopt;

    if (appVersion) {
        QString versionKey = *appVersion;
        // Version keys are stored with commas for dots, so "2.1.3" is looked up as "2,1,3".
        versionKey.replace(QLatin1Char('.'), QLatin1Char(','));
        if (const RawStatusEntry *entry = findValue(*release, versionKey))
            return VersionAggregate::fromEntries({*entry});
    }
    QList<RawStatusEntry> entries;
    entries.reserve(release->size());
    for (const auto &[versionKey, entry] : *release)
        entries.append(entry);
    return VersionAggregate::fromEntries(entries);
}

VersionCells versionCells(const CatalogApp &app, const std::optional<QString> &appVersion,
                          const QStringList &osKeys)
{
    const DeveloperStatusReleases *statements = nullptr;
    if (app.developerStatus)
        statements = findValue(*app.developerStatus, platformKey());

    VersionCells cells;
    for (const QString &osKey : osKeys) {
        VersionCell cell;
        cell.community = communityAggregate(app, osKey, appVersion);
        if (statements) {
            if (const DeveloperStatus *statement = findValue(*statements, osKey))
                cell.developer = *statement;
        }
        // insert replaces, so a key repeated in osKeys yields one cell; both computations would be
        // equal, since each depends only on the key.
        cells.insert(osKey, std::move(cell));
    }
    return cells;
}

} // namespace Quillmarten
