/*
 * Converts an update source to and from JSON. The JSON form is a one-key object whose key names
 * the kind. Its value is the kind's payload: an object holding the feed URL for sparkle, or an
 * empty object for the Mac App Store. decode reverses encode and throws JsonDecodingError when the
 * kind keys are wrong.
 */
#include "Models/UpdateSource.h"

#include "Models/JsonCoding.h"

namespace Quillmarten {

namespace {

const QString sparkleKey = QStringLiteral("sparkle");
const QString macAppStoreKey = QStringLiteral("macAppStore");
const QString feedURLKey = QStringLiteral("feedURL");

} // namespace

UpdateSource UpdateSource::sparkle(const QUrl &feedURL)
{
    return UpdateSource{Kind::sparkle, feedURL};
}

UpdateSource UpdateSource::macAppStore()
{
    // The URL stays empty because only sparkle carries a feed, and the defaulted operator==
    // compares it too.
    return UpdateSource{Kind::macAppStore, QUrl()};
}

QJsonObject UpdateSource::encode() const
{
    if (kind == Kind::sparkle)
        return QJsonObject{{sparkleKey, QJsonObject{{feedURLKey, JsonCoding::encodeUrl(feedURL)}}}};
    return QJsonObject{{macAppStoreKey, QJsonObject()}};
}

UpdateSource UpdateSource::decode(const QJsonValue &value)
{
    const QJsonObject object = JsonCoding::object(value, QStringLiteral("updateSource"));
    // Keys other than the two kinds are ignored; exactly one kind must be present.
    const bool hasSparkle = object.contains(sparkleKey);
    const bool hasMacAppStore = object.contains(macAppStoreKey);
    // Equal flags mean both keys or neither, as in {} or {"sparkle":…,"macAppStore":{}}, and
    // either is rejected.
    if (hasSparkle == hasMacAppStore)
        throw JsonDecodingError::typeMismatch(QStringLiteral("Invalid number of keys found, expected one."));

    if (hasSparkle) {
        const QJsonObject payload = JsonCoding::object(object.value(sparkleKey), sparkleKey);
        return sparkle(JsonCoding::requiredMember(payload, feedURLKey, JsonCoding::url));
    }
    // Called only to validate the payload as an object; its contents are ignored.
    JsonCoding::object(object.value(macAppStoreKey), macAppStoreKey);
    return macAppStore();
}

} // namespace Quillmarten
