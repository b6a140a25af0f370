#pragma once

#include "Models/CatalogApp.h"
#include "Models/CatalogIndex.h"

#include <QList>
#include <QString>

#include <optional>

namespace Quillmarten {

// A catalog record made up in code, release by release, as the catalog decoder would give it.
class CatalogRecordBuilder
{
public:
    CatalogRecordBuilder(const QString &slug, const QString &name);

    CatalogRecordBuilder &bundleId(const QString &bundleId);
    CatalogRecordBuilder &developer(const QString &developer);
    // Report counts of the application version "1.0" on `release`.
    CatalogRecordBuilder &reports(const QString &release, qint64 worksFine, qint64 someProblems,
                                  qint64 doesntWork);
    // A developer statement on `release`.
    CatalogRecordBuilder &statement(const QString &release, const QString &status,
                                    std::optional<QString> appVersion = std::nullopt);

    CatalogApp build() const;

private:
    CatalogApp m_app;
    StatusReleases m_releases;
    DeveloperStatusReleases m_statements;
};

// The records under their slugs.
CatalogIndex catalogIndex(const QList<CatalogApp> &records);

} // namespace Quillmarten
