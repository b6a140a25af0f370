/*
 * Writes and reads an application's storage counts as a JSON object with four integer members, one
 * per field. Both directions use the same key constants, so the written names and the read names
 * match.
 */
#include "Models/StorageBreakdown.h"

#include "Models/JsonCoding.h"

namespace Quillmarten {

namespace {

const QString appSupportKey = QStringLiteral("appSupportBytes");
const QString cachesKey = QStringLiteral("cachesBytes");
const QString containersKey = QStringLiteral("containersBytes");
const QString otherKey = QStringLiteral("otherBytes");

} // namespace

QJsonObject StorageBreakdown::encode() const
{
    return QJsonObject{
        {appSupportKey, appSupportBytes},
        {cachesKey, cachesBytes},
        {containersKey, containersBytes},
        {otherKey, otherBytes},
    };
}

StorageBreakdown StorageBreakdown::decode(const QJsonValue &value)
{
    const QJsonObject object = JsonCoding::object(value, QStringLiteral("storage"));
    // Starts from the zero defaults, but every field is overwritten below.
    StorageBreakdown result;
    result.appSupportBytes = JsonCoding::requiredMember(object, appSupportKey, JsonCoding::integer);
    result.cachesBytes = JsonCoding::requiredMember(object, cachesKey, JsonCoding::integer);
    result.containersBytes = JsonCoding::requiredMember(object, containersKey, JsonCoding::integer);
    result.otherBytes = JsonCoding::requiredMember(object, otherKey, JsonCoding::integer);
    return result;
}

} // namespace Quillmarten
