#pragma once

#include "Models/DeveloperStatus.h"
#include "Models/KeyedList.h"
#include "Models/RawStatusEntry.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QLatin1String>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace simdjson::dom {
class element;
} // namespace simdjson::dom

namespace Quillmarten {

// The trees of a record are lists in key order (KeyedList.h); look values up with findValue().
// version key ("2,1,3" for version 2.1.3) -> counts
using StatusVersions = KeyedList<RawStatusEntry>;
// release key ("macos14", "big-sur") -> versions
using StatusReleases = KeyedList<StatusVersions>;
// platform key ("osx") -> releases
using StatusTree = KeyedList<StatusReleases>;
// release key -> statement
using DeveloperStatusReleases = KeyedList<DeveloperStatus>;
// platform key -> releases
using DeveloperStatusTree = KeyedList<DeveloperStatusReleases>;

// One record of the community catalog.
struct CatalogApp
{
    QString slug{};
    std::optional<QString> name{};
    std::optional<QString> developer{};
    std::optional<QStringList> platforms{};
    std::optional<QStringList> bundleIdOsx{};
    std::optional<qint64> macosArchitecture{};
    std::optional<StatusTree> statuses{};
    std::optional<DeveloperStatusTree> developerStatus{};

    static constexpr std::array<QLatin1String, 8> codingKeys{QLatin1String("slug"),
                                                             QLatin1String("name"),
                                                             QLatin1String("developer"),
                                                             QLatin1String("platforms"),
                                                             QLatin1String("statuses"),
                                                             QLatin1String("bundle_id_osx"),
                                                             QLatin1String("macos_architecture"),
                                                             QLatin1String("developer_status")};

    // Fails only when the value is not a JSON object. Every key is decoded on its own and a bad key
    // never spoils another. In "statuses" a status entry that cannot be read (a count that is not
    // a whole number within 64 bits, a text of another type), or a level that is not an object, is
    // left out and the rest kept; a defect anywhere in "developer_status" drops that whole tree.
    static std::optional<CatalogApp> decode(const simdjson::dom::element &value);
    // The same, adding the number of status entries and levels left out to `skippedStatusEntries`.
    static std::optional<CatalogApp> decode(const simdjson::dom::element &value,
                                            qsizetype &skippedStatusEntries);

    // The same rules for one record given as JSON text (for instance read back from the database).
    // Text that is not JSON, or not an object, gives no value.
    static std::optional<CatalogApp> decode(const QByteArray &json);

    // The record as the catalog document holds one, with what was decoded and nothing else:
    // decode() gives back an equal record.
    QJsonObject toJson() const;

    friend bool operator==(const CatalogApp &, const CatalogApp &) = default;
};

// record key (the member name in the catalog document, normally the slug) -> record
using CatalogApps = QHash<QString, CatalogApp>;

} // namespace Quillmarten
