#include "Inventory/MatchCache.h"

#include "Models/CatalogDecoder.h"
#include "Models/JsonText.h"
#include "Models/JsonValues.h"
#include "Platform/BackgroundThreads.h"
#include "Platform/CacheFile.h"
#include "Platform/FreedMemory.h"
#include "Platform/StandardFolders.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

namespace Quillmarten {

namespace {

constexpr std::array<std::pair<AppMatch::Confidence, std::string_view>, 3> confidenceNames{{
    {AppMatch::Confidence::bundleId, "bundleId"},
    {AppMatch::Confidence::exactName, "exactName"},
    {AppMatch::Confidence::suggestion, "suggestion"},
}};

QString confidenceName(AppMatch::Confidence confidence)
{
    for (const auto &[value, name] : confidenceNames) {
        if (value == confidence)
            return QString::fromLatin1(name.data(), qsizetype(name.size()));
    }
    return {};
}

std::optional<AppMatch::Confidence> confidenceNamed(std::string_view text)
{
    for (const auto &[value, name] : confidenceNames) {
        if (name == text)
            return value;
    }
    return std::nullopt;
}

// Rows made close together (a load, then the first rescan) are written once.
constexpr std::chrono::milliseconds writeDelay{2000};

namespace ondemand = simdjson::ondemand;

// Where a document goes past what a catalog may hold; reading ends there.
struct BeyondLimits
{
};

// Reads a document on demand, up to the first text or item past the catalog's limits. Every text
// counts, member names included; items are counted as decode() counts them, from the document's
// own lists and trees.
class LimitWalk
{
public:
    void walkDocument(ondemand::document &document)
    {
        for (ondemand::field member : document.get_object()) {
            if (key(member) == "apps" && member.value().type() == ondemand::json_type::array) {
                for (ondemand::value app : member.value().get_array())
                    walkApp(app);
            } else {
                walk(member.value(), 0, 2);
            }
        }
    }

private:
    void count(qsizetype items)
    {
        m_items += items;
        if (m_items > CatalogLimits::maxItems)
            throw BeyondLimits();
    }

    static void holdToLimit(std::string_view text)
    {
        if (text.size() > size_t(CatalogLimits::maxTextBytes))
            throw BeyondLimits();
    }

    // A text is read only when its length as written leaves the question open: escapes only
    // shorten a text, and none takes more than six bytes as written for one byte of it.
    static void holdToLimit(ondemand::value &text)
    {
        std::string_view token = text.raw_json_token();
        // The token runs on over the blanks up to the next one.
        while (!token.empty() && std::string_view(" \t\n\r").find(token.back()) != std::string_view::npos)
            token.remove_suffix(1);
        constexpr size_t limit = size_t(CatalogLimits::maxTextBytes);
        const size_t written = token.size() - std::min<size_t>(token.size(), 2);
        if (written <= limit)
            return;
        if (written > 6 * limit)
            throw BeyondLimits();
        holdToLimit(std::string_view(text.get_string()));
    }

    static std::string_view key(ondemand::field &member)
    {
        const std::string_view text = member.unescaped_key();
        holdToLimit(text);
        return text;
    }

    // An entry counts as a record, and its record as one more besides what it holds.
    void walkApp(ondemand::value &app)
    {
        count(CatalogLimits::itemsPerRecord);
        if (app.type() != ondemand::json_type::object) {
            walk(app, 0, 3);
            return;
        }
        for (ondemand::field member : app.get_object()) {
            if (key(member) != "record" || member.value().type() != ondemand::json_type::object) {
                walk(member.value(), 0, 4);
                continue;
            }
            count(CatalogLimits::itemsPerRecord);
            for (ondemand::field field : member.value().get_object())
                walk(field.value(), CatalogLimits::countedLevels(key(field)), 5);
        }
    }

    // Counts an item for each member or entry of the first `countedLevels` levels. `depth` is the
    // value's own, the document's being 1.
    void walk(ondemand::value &value, int countedLevels, int depth)
    {
        // The parser goes no deeper, and neither does the one that decodes the document.
        if (depth + 1 >= int(simdjson::DEFAULT_MAX_DEPTH))
            throw simdjson::simdjson_error(simdjson::DEPTH_ERROR);
        switch (ondemand::json_type(value.type())) {
        case ondemand::json_type::object:
            for (ondemand::field member : value.get_object()) {
                key(member);
                if (countedLevels > 0)
                    count(1);
                walk(member.value(), countedLevels - 1, depth + 1);
            }
            break;
        case ondemand::json_type::array:
            for (ondemand::value element : value.get_array()) {
                if (countedLevels > 0)
                    count(1);
                walk(element, countedLevels - 1, depth + 1);
            }
            break;
        case ondemand::json_type::string:
            holdToLimit(value);
            break;
        default:
            break;
        }
    }

    qsizetype m_items = 0;
};

} // namespace

QString RememberedMatches::keyOf(const std::optional<QString> &bundleId, const QString &name)
{
    // The identifier's length first, so that no identifier and name run into each other.
    if (!bundleId)
        return QLatin1Char('-') + name;
    return QString::number(bundleId->size()) + QLatin1Char(':') + *bundleId + name;
}

RememberedMatches RememberedMatches::fromRows(const QList<AppRow> &rows)
{
    RememberedMatches remembered;
    for (const AppRow &row : rows) {
        if (row.installed.readFailure)
            continue;
        const QString key = keyOf(row.installed.bundleId, row.installed.name);
        if (remembered.m_matches.contains(key))
            continue;
        remembered.m_matches.insert(key, remembered.m_entries.size());
        remembered.m_entries.append(Entry{row.installed.bundleId, row.installed.name, row.match});
    }
    return remembered;
}

std::optional<std::optional<AppMatch>> RememberedMatches::find(const InstalledApp &app) const
{
    if (app.readFailure)
        return std::optional<AppMatch>();
    const auto found = m_matches.constFind(keyOf(app.bundleId, app.name));
    if (found == m_matches.cend())
        return std::nullopt;
    return m_entries.at(*found).match;
}

bool RememberedMatches::covers(const QList<InstalledApp> &apps) const
{
    return std::all_of(apps.cbegin(), apps.cend(),
                       [this](const InstalledApp &app) { return find(app).has_value(); });
}

QByteArray RememberedMatches::encode(const QString &catalogStamp) const
{
    QJsonArray apps;
    for (const Entry &entry : m_entries) {
        QJsonObject app{{QLatin1String("name"), entry.name}};
        if (entry.bundleId)
            app.insert(QLatin1String("bundleId"), *entry.bundleId);
        if (entry.match) {
            app.insert(QLatin1String("confidence"), confidenceName(entry.match->confidence));
            app.insert(QLatin1String("record"), entry.match->catalogApp.toJson());
        }
        apps.append(app);
    }
    const QJsonObject document{{QLatin1String("catalog"), catalogStamp}, {QLatin1String("apps"), apps}};
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

std::optional<RememberedMatches> RememberedMatches::decode(const QByteArray &document,
                                                           const QString &catalogStamp)
{
    // The file holds catalog records and is held to the catalog's limits: a text or a number of
    // entries no catalog would have makes it no file of ours. Such a file can be as long as a
    // catalog; it is not parsed whole to find that out.
    if (extent(document) != Extent::withinLimits)
        return std::nullopt;
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (Json::parse(parser, document, root) != simdjson::SUCCESS)
        return std::nullopt;
    simdjson::dom::element stamp;
    simdjson::dom::array apps;
    if (root["catalog"].get(stamp) != simdjson::SUCCESS || Json::string(stamp) != catalogStamp ||
        root["apps"].get_array().get(apps) != simdjson::SUCCESS) {
        return std::nullopt;
    }

    RememberedMatches remembered;
    remembered.m_entries.reserve(qsizetype(apps.size()));
    for (const simdjson::dom::element app : apps) {
        simdjson::dom::element name;
        if (app["name"].get(name) != simdjson::SUCCESS)
            return std::nullopt;
        Entry entry;
        entry.name = Json::string(name).value_or(QString());
        simdjson::dom::element value;
        if (app["bundleId"].get(value) == simdjson::SUCCESS) {
            entry.bundleId = Json::string(value);
            if (!entry.bundleId)
                return std::nullopt;
        }
        simdjson::dom::element record;
        if (app["record"].get(record) == simdjson::SUCCESS) {
            std::string_view confidence;
            if (app["confidence"].get_string().get(confidence) != simdjson::SUCCESS)
                return std::nullopt;
            const std::optional<AppMatch::Confidence> kind = confidenceNamed(confidence);
            std::optional<CatalogApp> catalogApp = CatalogApp::decode(record);
            if (!kind || !catalogApp)
                return std::nullopt;
            entry.match = AppMatch{std::move(*catalogApp), *kind};
        }
        remembered.m_matches.insert(keyOf(entry.bundleId, entry.name), remembered.m_entries.size());
        remembered.m_entries.append(std::move(entry));
    }
    return remembered;
}

RememberedMatches::Extent RememberedMatches::extent(const QByteArray &document)
{
    ondemand::parser parser;
    simdjson::padded_string copy;
    ondemand::document json;
    if (Json::iterate(parser, document, copy, json) != simdjson::SUCCESS)
        return Extent::unreadable;
    try {
        LimitWalk().walkDocument(json);
        return Extent::withinLimits;
    } catch (const BeyondLimits &) {
        return Extent::beyondLimits;
    } catch (const simdjson::simdjson_error &) {
        return Extent::unreadable;
    }
}

MatchCache::MatchCache(QString path, Stamp usableCatalog, Stamp loadedCatalog, AppLogger logger,
                       QObject *parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_usableCatalog(std::move(usableCatalog))
    , m_loadedCatalog(std::move(loadedCatalog))
{
    m_writer = std::make_unique<CacheFileWriter>(
        m_path,
        [this]() -> CacheFileWriter::Encoding {
            // The rows are let go here, not kept until the next write.
            return [rows = std::exchange(m_rows, {}), stamp = m_catalogStamp,
                    path = m_path]() -> std::optional<QByteArray> {
                QByteArray encoded = RememberedMatches::fromRows(rows).encode(stamp);
                // The encoding's many small pieces are gone; the process would keep their pages.
                giveBackFreedMemoryOnceGrown();
                // Every start with nothing new makes the rows it left: reading the file back costs
                // far less than writing and syncing megabytes of the same bytes.
                if (CacheFile::read(path, encoded.size()) == encoded)
                    return std::nullopt;
                return encoded;
            };
        },
        backgroundPool(), nullptr, writeDelay);
    connect(m_writer.get(), &CacheFileWriter::writeFailed, this,
            [logger = std::move(logger)](const QString &line) { logger.warning(line); });
}

MatchCache::~MatchCache() = default;

QString MatchCache::defaultPath()
{
    const QString folder = StandardFolders::caches();
    QDir().mkpath(folder);
    return folder + QStringLiteral("/matches.json");
}

bool MatchCache::hasFile() const
{
    return QFileInfo(m_path).isFile();
}

QCoro::Task<std::optional<RememberedMatches>> MatchCache::recall() const
{
    std::optional<QString> stamp = m_usableCatalog();
    if (!stamp)
        co_return std::nullopt;
    // Named, not a temporary of the awaiting expression: the compiler destroys what such a
    // temporary captures twice.
    QFuture<std::optional<RememberedMatches>> reading = runAtLowPriority(
        backgroundPool(),
        [](const QString &path, const QString &catalogStamp) {
            return RememberedMatches::decode(CacheFile::read(path, CatalogLimits::maxDocumentBytes),
                                             catalogStamp);
        },
        m_path, std::move(*stamp));
    co_return co_await reading;
}

void MatchCache::remember(const QList<AppRow> &rows, const QString &catalogStamp)
{
    m_rows = rows;
    m_catalogStamp = catalogStamp;
    m_writer->saveLater();
}

} // namespace Quillmarten
