#include "Models/CatalogApp.h"

#include "Models/JsonText.h"
#include "Models/JsonValues.h"

#include <QJsonArray>

#include <algorithm>
#include <string_view>

namespace Quillmarten {

namespace {

using simdjson::dom::element;

// Whether UTF-8 keys in strictly increasing byte order are also strictly increasing as QStrings.
// UTF-16 order differs from code point order only between characters from U+E000 up, whose UTF-8
// encodings start with 0xEE or higher.
bool ordersAsText(std::string_view key)
{
    return std::none_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xEE; });
}

// One level of a tree: an object whose members decode into `map`. Strict (no `skipped`), a member
// that does not decode fails the level; otherwise that member alone is left out and counted.
template<typename Value, typename DecodeMember>
bool decodeMap(const element &value, KeyedList<Value> &map, qsizetype *skipped, DecodeMember decodeMember)
{
    simdjson::dom::object object;
    if (value.get_object().get(object) != simdjson::SUCCESS)
        return false;
    map.reserve(qsizetype(object.size()));
    // Most objects list their keys in order already; that is seen on the bytes at hand, which is
    // cheaper than comparing the strings afterwards. Leaving members out keeps an order intact.
    bool inOrder = true;
    std::string_view previous;
    for (const simdjson::dom::key_value_pair field : object) {
        const std::string_view key = field.key;
        if (inOrder)
            inOrder = (map.isEmpty() || previous < key) && ordersAsText(key);
        previous = key;
        // Copied from a blank value, which is cheaper than clearing a new one.
        static const Value blank{};
        auto &member = map.emplace_back(Json::sharedText(key), blank);
        if (!decodeMember(field.value, member.second)) {
            if (!skipped)
                return false;
            map.removeLast();
            ++*skipped;
        }
    }
    if (!inOrder)
        normalizeKeys(map);
    return true;
}

// The community counts keep every entry that can be read: one broken entry, or one release that is
// not an object, must not take the record's other verdicts with it.
std::optional<StatusTree> decodeStatuses(const element &value, qsizetype &skipped)
{
    StatusTree tree;
    const auto decodeRelease = [&skipped](const element &release, StatusVersions &versions) {
        return decodeMap(release, versions, &skipped, &RawStatusEntry::decode);
    };
    const bool ok = decodeMap(value, tree, &skipped, [&](const element &platform, StatusReleases &releases) {
        return decodeMap(platform, releases, &skipped, decodeRelease);
    });
    return ok ? std::optional(std::move(tree)) : std::nullopt;
}

std::optional<DeveloperStatusTree> decodeDeveloperStatuses(const element &value)
{
    DeveloperStatusTree tree;
    const bool ok =
        decodeMap(value, tree, nullptr, [](const element &platform, DeveloperStatusReleases &releases) {
            return decodeMap(platform, releases, nullptr, &DeveloperStatus::decode);
        });
    return ok ? std::optional(std::move(tree)) : std::nullopt;
}

std::optional<QStringList> stringArray(const element &value)
{
    simdjson::dom::array array;
    if (value.get_array().get(array) != simdjson::SUCCESS)
        return std::nullopt;
    // Nearly every record lists the one platform "osx"; those records share one list.
    static const QStringList osxOnly{QStringLiteral("osx")};
    if (array.size() == 1) {
        std::string_view text;
        if ((*array.begin()).get_string().get(text) == simdjson::SUCCESS && text == "osx")
            return osxOnly;
    }
    QStringList list;
    list.reserve(qsizetype(array.size()));
    for (const element item : array) {
        std::optional<QString> text = Json::string(item);
        if (!text)
            return std::nullopt;
        list.append(std::move(*text));
    }
    return list;
}

// One level of a tree, each value written by `encodeValue`.
template<typename Value, typename EncodeValue>
QJsonObject encodeMap(const KeyedList<Value> &map, EncodeValue encodeValue)
{
    QJsonObject object;
    for (const auto &[key, value] : map)
        object.insert(key, encodeValue(value));
    return object;
}

template<typename Value>
void insertIfSet(QJsonObject &object, QLatin1String key, const std::optional<Value> &value)
{
    if (value)
        object.insert(key, *value);
}

QJsonObject encodeStatusEntry(const RawStatusEntry &entry)
{
    QJsonObject object;
    insertIfSet(object, QLatin1String("Works fine"), entry.worksFine);
    insertIfSet(object, QLatin1String("Some problems"), entry.someProblems);
    insertIfSet(object, QLatin1String("Doesn't work"), entry.doesntWork);
    insertIfSet(object, QLatin1String("result"), entry.result);
    insertIfSet(object, QLatin1String("total"), entry.total);
    if (entry.updatedAt)
        object.insert(QLatin1String("updated_at"), entry.updatedAt->toString());
    return object;
}

QJsonObject encodeStatement(const DeveloperStatus &statement)
{
    QJsonObject object{{QLatin1String("status"), statement.status}};
    insertIfSet(object, QLatin1String("appVersion"), statement.appVersion);
    insertIfSet(object, QLatin1String("reference"), statement.reference);
    insertIfSet(object, QLatin1String("macosBinary"), statement.macosBinary);
    insertIfSet(object, QLatin1String("updated_by"), statement.updatedBy);
    insertIfSet(object, QLatin1String("updated_at"), statement.updatedAt);
    return object;
}

} // namespace

QJsonObject CatalogApp::toJson() const
{
    QJsonObject object{{QLatin1String("slug"), slug}};
    insertIfSet(object, QLatin1String("name"), name);
    insertIfSet(object, QLatin1String("developer"), developer);
    if (platforms)
        object.insert(QLatin1String("platforms"), QJsonArray::fromStringList(*platforms));
    if (bundleIdOsx)
        object.insert(QLatin1String("bundle_id_osx"), QJsonArray::fromStringList(*bundleIdOsx));
    insertIfSet(object, QLatin1String("macos_architecture"), macosArchitecture);
    if (statuses) {
        object.insert(QLatin1String("statuses"), encodeMap(*statuses, [](const StatusReleases &releases) {
                          return encodeMap(releases, [](const StatusVersions &versions) {
                              return encodeMap(versions, encodeStatusEntry);
                          });
                      }));
    }
    if (developerStatus) {
        object.insert(QLatin1String("developer_status"),
                      encodeMap(*developerStatus, [](const DeveloperStatusReleases &releases) {
                          return encodeMap(releases, encodeStatement);
                      }));
    }
    return object;
}

std::optional<CatalogApp> CatalogApp::decode(const element &value)
{
    qsizetype skipped = 0;
    return decode(value, skipped);
}

std::optional<CatalogApp> CatalogApp::decode(const element &value, qsizetype &skippedStatusEntries)
{
    simdjson::dom::object object;
    if (value.get_object().get(object) != simdjson::SUCCESS)
        return std::nullopt;

    // Find the members first and decode each afterwards, so that every key succeeds or fails on its
    // own. A repeated key counts with its last occurrence.
    std::optional<element> slug, name, developer, platforms, bundleIds, architecture, statuses,
        developerStatus;
    for (const simdjson::dom::key_value_pair field : object) {
        const std::string_view key = field.key;
        if (key == "slug")
            slug = field.value;
        else if (key == "name")
            name = field.value;
        else if (key == "developer")
            developer = field.value;
        else if (key == "platforms")
            platforms = field.value;
        else if (key == "statuses")
            statuses = field.value;
        else if (key == "bundle_id_osx")
            bundleIds = field.value;
        else if (key == "macos_architecture")
            architecture = field.value;
        else if (key == "developer_status")
            developerStatus = field.value;
    }

    CatalogApp app;
    if (slug)
        app.slug = Json::string(*slug).value_or(QString());
    if (name)
        app.name = Json::string(*name);
    if (developer)
        app.developer = Json::string(*developer);
    if (platforms) {
        app.platforms = stringArray(*platforms);
        if (!app.platforms) {
            if (std::optional<QString> single = Json::string(*platforms))
                app.platforms = QStringList{std::move(*single)};
        }
    }
    if (bundleIds)
        app.bundleIdOsx = stringArray(*bundleIds);
    if (architecture)
        app.macosArchitecture = Json::integer(*architecture);
    if (statuses)
        app.statuses = decodeStatuses(*statuses, skippedStatusEntries);
    if (developerStatus)
        app.developerStatus = decodeDeveloperStatuses(*developerStatus);
    return app;
}

std::optional<CatalogApp> CatalogApp::decode(const QByteArray &json)
{
    simdjson::dom::parser parser;
    element root;
    if (Json::parse(parser, json, root) != simdjson::SUCCESS)
        return std::nullopt;
    return decode(root);
}

} // namespace Quillmarten
