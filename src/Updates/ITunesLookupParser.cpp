/*
 * Turns the App Store lookup's JSON body into at most one version result. decodeResults checks the
 * document's shape and decodes every entry under "results" into optional string fields, throwing
 * JsonDecodingError on a wrong shape. parse then walks the decoded entries in order and stops at
 * the first Mac application whose identifier matches.
 */
#include "Updates/ITunesLookupParser.h"

#include "Models/JsonCoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace Quillmarten {

namespace {

struct ResponseItem
{
    std::optional<QString> kind;
    std::optional<QString> version;
    std::optional<QString> trackViewUrl;
    std::optional<QString> bundleId;
};

ResponseItem decodeItem(const QJsonValue &value)
{
    const QJsonObject object = JsonCoding::object(value, QStringLiteral("results"));
    return {
        JsonCoding::optionalMember(object, QStringLiteral("kind"), JsonCoding::string),
        JsonCoding::optionalMember(object, QStringLiteral("version"), JsonCoding::string),
        JsonCoding::optionalMember(object, QStringLiteral("trackViewUrl"), JsonCoding::string),
        JsonCoding::optionalMember(object, QStringLiteral("bundleId"), JsonCoding::string),
    };
}

QList<ResponseItem> decodeResults(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // A syntax error is reported with the JSON parser's own description embedded in the message.
    if (error.error != QJsonParseError::NoError) {
        throw JsonDecodingError::dataCorrupted(
            QStringLiteral("The App Store answer is not valid JSON (%1).").arg(error.errorString()));
    }
    if (!document.isObject())
        throw JsonDecodingError::typeMismatch(QStringLiteral("The App Store answer is not a JSON object."));

    const QJsonObject root = document.object();
    const QString resultsKey = QStringLiteral("results");
    const QJsonValue results = root.value(resultsKey);
    // A missing key, an explicit null and a value that is not a list each raise a different error
    // kind.
    if (results.isUndefined())
        throw JsonDecodingError::keyNotFound(resultsKey);
    if (results.isNull())
        throw JsonDecodingError::valueNotFound(resultsKey);
    if (!results.isArray())
        throw JsonDecodingError::typeMismatch(QStringLiteral("Expected a list under \"results\"."));

    // Every result must decode, also those after the one that is used.
    QList<ResponseItem> items;
    for (const QJsonValue &value : results.toArray())
        items.append(decodeItem(value));
    return items;
}

} // namespace

std::optional<ITunesLookupResult> ITunesLookupParser::parse(const QByteArray &body, const QString &bundleId)
{
    for (const ResponseItem &item : decodeResults(body)) {
        // Entries of another kind, or with no kind at all, are passed over, and the search goes on
        // to the next entry.
        if (!item.kind || *item.kind != QLatin1String("mac-software"))
            continue;
        // The store's answer may hold other applications (or a server may send one for another
        // identifier): their versions are no update of this one.
        if (!item.bundleId || item.bundleId->compare(bundleId, Qt::CaseInsensitive) != 0)
            continue;
        // A matching entry without a version ends the search with none, even when a later entry
        // would match and carry a version.
        if (!item.version)
            return std::nullopt;
        std::optional<QUrl> storeURL;
        if (item.trackViewUrl) {
            // StrictMode rejects a malformed address. An invalid or empty link leaves storeURL
            // absent, but the version is still returned.
            const QUrl url(*item.trackViewUrl, QUrl::StrictMode);
            if (url.isValid() && !url.isEmpty())
                storeURL = url;
        }
        return ITunesLookupResult{*item.version, storeURL};
    }
    return std::nullopt;
}

} // namespace Quillmarten
