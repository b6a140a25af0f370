#include "Models/CatalogApp.h"

#include "Models/JsonText.h"
#include "Models/JsonValues.h"

namespace Quillmarten {

namespace {

using simdjson::dom::element;

// One level of a strict tree: an object whose every member decodes, or nothing at all.
template<typename Value, typename DecodeMember>
std::optional<KeyedList<Value>> decodeStrictMap(const element &value, DecodeMember decodeMember)
{
    simdjson::dom::object object;
    if (value.get_object().get(object) != simdjson::SUCCESS)
        return std::nullopt;
    KeyedList<Value> map;
    map.reserve(qsizetype(object.size()));
    for (const simdjson::dom::key_value_pair field : object) {
        std::optional<Value> member = decodeMember(field.value);
        if (!member)
            return std::nullopt;
        map.emplace_back(Json::sharedText(field.key), std::move(*member));
    }
    normalizeKeys(map);
    return map;
}

std::optional<StatusTree> decodeStatuses(const element &value)
{
    return decodeStrictMap<StatusReleases>(value, [](const element &platform) {
        return decodeStrictMap<StatusVersions>(platform, [](const element &release) {
            return decodeStrictMap<RawStatusEntry>(release, &RawStatusEntry::decode);
        });
    });
}

std::optional<DeveloperStatusTree> decodeDeveloperStatuses(const element &value)
{
    return decodeStrictMap<DeveloperStatusReleases>(value, [](const element &platform) {
        return decodeStrictMap<DeveloperStatus>(platform, &DeveloperStatus::decode);
    });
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

} // namespace

std::optional<CatalogApp> CatalogApp::decode(const element &value)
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
        app.statuses = decodeStatuses(*statuses);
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
