/*
 * Turns a new application into the two JSON records the catalog needs: the app record, with a
 * fixed platform, architecture and one-item bundle id list, and its first revision record,
 * numbered 0, which is tied to the app through uniqueId.
 */
#include "Models/NewCatalogApp.h"

#include <QJsonArray>

namespace Quillmarten {

QJsonObject NewCatalogApp::databaseValue() const
{
    QJsonObject record{
        {QStringLiteral("name"), name},
        {QStringLiteral("developer"), developer},
        {QStringLiteral("slug"), slug},
        {QStringLiteral("unique_id"), uniqueId},
        {QStringLiteral("platforms"), QJsonArray{QStringLiteral("osx")}},
        {QStringLiteral("bundle_id_osx"), QJsonArray{bundleId}},
        {QStringLiteral("macos_architecture"), 64},
        {QStringLiteral(".priority"), uniqueId},
    };
    // With no uploaded icon the key is left out rather than written as null.
    if (iconURL)
        record.insert(QStringLiteral("icon"), *iconURL);
    return record;
}

QJsonObject NewCatalogApp::revisionValue(const QString &createdBy, const QString &createdAt,
                                         const QString &appVersion) const
{
    return QJsonObject{
        {QStringLiteral("created_at"), createdAt},
        {QStringLiteral("created_by"), createdBy},
        {QStringLiteral("revision_number"), 0},
        {QStringLiteral("disqus_identifier"), uniqueId},
        {QStringLiteral("created_via"), QString(QStringLiteral("vedivodeduze:") + appVersion)},
        {QStringLiteral("description"), QString()},
    };
}

} // namespace Quillmarten
