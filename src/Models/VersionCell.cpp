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
    const auto platform = app.statuses->constFind(platformKey());
    if (platform == app.statuses->cend())
        return std::nullopt;
    const auto release = platform->constFind(osKey);
    if (release == platform->cend() || release->isEmpty())
        return std::nullopt;

    if (appVersion) {
        QString versionKey = *appVersion;
        versionKey.replace(QLatin1Char('.'), QLatin1Char(','));
        const auto entry = release->constFind(versionKey);
        if (entry != release->cend())
            return VersionAggregate::fromEntries({*entry});
    }
    return VersionAggregate::fromEntries(release->values());
}

VersionCells versionCells(const CatalogApp &app, const std::optional<QString> &appVersion,
                          const QStringList &osKeys)
{
    const DeveloperStatusReleases *statements = nullptr;
    if (app.developerStatus) {
        const auto platform = app.developerStatus->constFind(platformKey());
        if (platform != app.developerStatus->cend())
            statements = &*platform;
    }

    VersionCells cells;
    for (const QString &osKey : osKeys) {
        VersionCell cell;
        cell.community = communityAggregate(app, osKey, appVersion);
        if (statements) {
            const auto statement = statements->constFind(osKey);
            if (statement != statements->cend())
                cell.developer = *statement;
        }
        cells.insert(osKey, std::move(cell));
    }
    return cells;
}

} // namespace Quillmarten
