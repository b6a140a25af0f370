#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace Quillmarten {

// An application to be added to the catalog.
struct NewCatalogApp
{
    QString slug;
    QString name;
    QString developer; // from the code signature; "Unknown" when there is none
    qint64 uniqueId = 0;
    QString bundleId;
    std::optional<QString> iconURL; // set after a successful icon upload

    bool operator==(const NewCatalogApp &) const = default;

    // The catalog record written at "v3/apps/" + slug.
    QJsonObject databaseValue() const;
    // The first revision record written at "v3/apps_meta/" + slug. `createdAt` is an ISO 8601
    // date-time text; `appVersion` is the program's own short version.
    QJsonObject revisionValue(const QString &createdBy, const QString &createdAt,
                              const QString &appVersion) const;
};

} // namespace Quillmarten
