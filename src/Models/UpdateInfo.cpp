/*
 * Holds the outcome of an update check and turns it into an availability for the version now
 * installed, comparing through SparkleVersionComparator. encode() and decode() map it to a JSON
 * object whose optional members are left out when absent and read as absent when missing, with
 * checkedAt always written and required. The cache-file functions apply the same mapping to a
 * table of entries keyed by string.
 */
#include "Models/UpdateInfo.h"

#include "Models/JsonCoding.h"
#include "Models/SparkleVersionComparator.h"

namespace Quillmarten {

namespace {

const QString latestVersionKey = QStringLiteral("latestVersion");
const QString latestBuildKey = QStringLiteral("latestBuild");
const QString installedVersionKey = QStringLiteral("installedVersion");
const QString installedBuildKey = QStringLiteral("installedBuild");
const QString checkedAtKey = QStringLiteral("checkedAt");
const QString storeURLKey = QStringLiteral("storeURL");

} // namespace

UpdateAvailability UpdateInfo::availableVersion(const std::optional<QString> &current) const
{
    // Builds are trusted only while the application still has the version it had when the
    // check ran.
    if (installedVersion == current && installedBuild && latestBuild) {
        // Two absent versions also count as matching. Example: installed build "120" and latest
        // build "125" give available, shown as latestVersion or, without one, as "125".
        if (SparkleVersionComparator::compare(*installedBuild, *latestBuild) < 0)
            return UpdateAvailability::available(latestVersion.value_or(*latestBuild));
        // Equal builds, or an installed build newer than the latest, count as up to date.
        return UpdateAvailability::upToDate();
    }
    // Without builds to rely on, both versions are needed; either one missing gives unknown.
    if (!current || !latestVersion)
        return UpdateAvailability::unknown();
    // An installed version newer than the newest offered one counts as up to date.
    if (SparkleVersionComparator::compare(*current, *latestVersion) < 0)
        return UpdateAvailability::available(*latestVersion);
    return UpdateAvailability::upToDate();
}

QJsonObject UpdateInfo::encode() const
{
    QJsonObject object;
    JsonCoding::insertOptional(object, latestVersionKey, latestVersion);
    JsonCoding::insertOptional(object, latestBuildKey, latestBuild);
    JsonCoding::insertOptional(object, installedVersionKey, installedVersion);
    JsonCoding::insertOptional(object, installedBuildKey, installedBuild);
    object.insert(checkedAtKey, JsonCoding::encodeDate(checkedAt));
    // storeURL goes through encodeUrl; the other optional members are written as plain strings.
    JsonCoding::insertOptional(object, storeURLKey, storeURL, JsonCoding::encodeUrl);
    return object;
}

UpdateInfo UpdateInfo::decode(const QJsonValue &value)
{
    const QJsonObject object = JsonCoding::object(value, QStringLiteral("UpdateInfo"));
    UpdateInfo result;
    result.latestVersion = JsonCoding::optionalMember(object, latestVersionKey, JsonCoding::string);
    result.latestBuild = JsonCoding::optionalMember(object, latestBuildKey, JsonCoding::string);
    result.installedVersion = JsonCoding::optionalMember(object, installedVersionKey, JsonCoding::string);
    result.installedBuild = JsonCoding::optionalMember(object, installedBuildKey, JsonCoding::string);
    // checkedAt is the only required member; every other member may be missing.
    result.checkedAt = JsonCoding::requiredMember(object, checkedAtKey, JsonCoding::date);
    result.storeURL = JsonCoding::optionalMember(object, storeURLKey, JsonCoding::url);
    return result;
}

QHash<QString, UpdateInfo> UpdateInfo::decodeCacheFile(const QByteArray &data)
{
    // Each entry of the file is decoded by decode() under its key.
    return JsonCoding::decodeFile<UpdateInfo>(data, UpdateInfo::decode);
}

QByteArray UpdateInfo::encodeCacheFile(const QHash<QString, UpdateInfo> &entries)
{
    return JsonCoding::encodeFile(entries, &UpdateInfo::encode);
}

} // namespace Quillmarten
