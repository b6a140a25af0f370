/*
 * Converts an AppInfo to and from a JSON object for the application-info cache. Each of the four
 * optional fields maps to one key and is written and read by that field's own encoder or decoder
 * through the JsonCoding helpers, so encode() and decode() must agree on the key constants below.
 */
#include "Models/AppInfo.h"

#include "Models/JsonCoding.h"

namespace Quillmarten {

namespace {

// These key texts are the stored format: renaming one makes entries written before read that field
// as absent.
const QString sizeBytesKey = QStringLiteral("sizeBytes");
const QString frameworkKey = QStringLiteral("framework");
const QString updateSourceKey = QStringLiteral("updateSource");
const QString storageKey = QStringLiteral("storage");

} // namespace

QJsonObject AppInfo::encode() const
{
    QJsonObject object;
    JsonCoding::insertOptional(object, sizeBytesKey, sizeBytes);
    JsonCoding::insertOptional(object, frameworkKey, framework, encodeAppFramework);
    JsonCoding::insertOptional(object, updateSourceKey, updateSource, &UpdateSource::encode);
    JsonCoding::insertOptional(object, storageKey, storage, &StorageBreakdown::encode);
    return object;
}

AppInfo AppInfo::decode(const QJsonValue &value)
{
    const QJsonObject object = JsonCoding::object(value, QStringLiteral("info"));
    AppInfo result;
    result.sizeBytes = JsonCoding::optionalMember(object, sizeBytesKey, JsonCoding::integer);
    result.framework = JsonCoding::optionalMember(object, frameworkKey, decodeAppFramework);
    result.updateSource = JsonCoding::optionalMember(object, updateSourceKey, UpdateSource::decode);
    result.storage = JsonCoding::optionalMember(object, storageKey, StorageBreakdown::decode);
    return result;
}

} // namespace Quillmarten
