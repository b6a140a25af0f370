/*
 * Assembles a CatalogApp in code: the constructor sets slug and name, and the chained setters add
 * a bundle identifier, a developer, per-release report counts and developer statements. build()
 * copies the collected parts, normalizes their release keys, and nests both trees under the "osx"
 * platform. Because build() works on copies, it can be called any number of times and at any point
 * without changing the builder. catalogIndex() puts finished records into a CatalogIndex under
 * their slugs.
 */
#include "CatalogRecordBuilder.h"

namespace Quillmarten {

CatalogRecordBuilder::CatalogRecordBuilder(const QString &slug, const QString &name)
{
    m_app.slug = slug;
    m_app.name = name;
}

CatalogRecordBuilder &CatalogRecordBuilder::bundleId(const QString &bundleId)
{
    // Replaces the whole list, so a second call keeps only the last identifier.
    m_app.bundleIdOsx = QStringList{bundleId};
    return *this;
}

CatalogRecordBuilder &CatalogRecordBuilder::developer(const QString &developer)
{
    m_app.developer = developer;
    return *this;
}

CatalogRecordBuilder &CatalogRecordBuilder::reports(const QString &release, qint64 worksFine,
                                                    qint64 someProblems, qint64 doesntWork)
{
    RawStatusEntry entry;
    entry.worksFine = worksFine;
    entry.someProblems = someProblems;
    entry.doesntWork = doesntWork;
    // The version key uses a comma, as the catalog document writes versions (for example "2,1" in
    // the detail fixtures). Each call appends its own entry, even for a release already given.
    m_releases.append({release, StatusVersions{{QStringLiteral("1,0"), entry}}});
    return *this;
}

CatalogRecordBuilder &CatalogRecordBuilder::statement(const QString &release, const QString &status,
                                                      std::optional<QString> appVersion)
{
    DeveloperStatus developer;
    developer.status = status;
    developer.appVersion = std::move(appVersion);
    m_statements.append({release, developer});
    return *this;
}

CatalogApp CatalogRecordBuilder::build() const
{
    CatalogApp app = m_app;
    StatusReleases releases = m_releases;
    // Normalizes a copy, so the builder's own lists stay as given and a later build() gives the
    // same result.
    normalizeKeys(releases);
    // Statuses are set even with no reports, in which case "osx" holds an empty release list.
    app.statuses = StatusTree{{QStringLiteral("osx"), releases}};
    // Without statements, developerStatus keeps its default instead of getting an empty "osx"
    // tree.
    if (!m_statements.isEmpty()) {
        DeveloperStatusReleases statements = m_statements;
        normalizeKeys(statements);
        app.developerStatus = DeveloperStatusTree{{QStringLiteral("osx"), statements}};
    }
    return app;
}

CatalogIndex catalogIndex(const QList<CatalogApp> &records)
{
    CatalogApps apps;
    for (const CatalogApp &record : records)
        apps.insert(record.slug, record);
    return CatalogIndex(std::move(apps));
}

} // namespace Quillmarten
