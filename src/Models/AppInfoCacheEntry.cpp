/*
 * Converts application-info cache entries, and the whole cache file, to and from JSON. An entry
 * writes "version" and "modifiedAt" only when set and always nests the AppInfo object under
 * "info". The file functions hand the per-entry encode() and decode() to JsonCoding's file
 * helpers, which work on a hash keyed by bundle path.
 */
#include "Models/AppInfoCacheEntry.h"

#include "Models/JsonCoding.h"

namespace Quillmarten {

namespace {

const QString versionKey = QStringLiteral("version");
const QString modifiedAtKey = QStringLiteral("modifiedAt");
const QString infoKey = QStringLiteral("info");

} // namespace

QJsonObject AppInfoCacheEntry::encode() const
{
    QJsonObject object;
    JsonCoding::insertOptional(object, versionKey, version);
    JsonCoding::insertOptional(object, modifiedAtKey, modifiedAt, JsonCoding::encodeDate);
    // Written unconditionally because decode() reads "info" with requiredMember; an object without
    // it would not read back as an entry.
    object.insert(infoKey, info.encode());
    return object;
}

AppInfoCacheEntry AppInfoCacheEntry::decode(const QJsonValue &value)
{
    const QJsonObject object = JsonCoding::object(value, QStringLiteral("entry"));
    AppInfoCacheEntry result;
    result.version = JsonCoding::optionalMember(object, versionKey, JsonCoding::string);
    result.modifiedAt = JsonCoding::optionalMember(object, modifiedAtKey, JsonCoding::date);
    result.info = JsonCoding::requiredMember(object, infoKey, AppInfo::decode);
    return result;
}

QHash<QString, AppInfoCacheEntry> AppInfoCacheEntry::decodeCacheFile(const QByteArray &data)
{
    return JsonCoding::decodeFile<AppInfoCacheEntry>(data, AppInfoCacheEntry::decode);
}

QByteArray AppInfoCacheEntry::encodeCacheFile(const QHash<QString, AppInfoCacheEntry> &entries)
{
    return JsonCoding::encodeFile(entries, &AppInfoCacheEntry::encode);
}

} // namespace Quillmarten
