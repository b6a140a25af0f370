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
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    // The file holds catalog records and is held to the catalog's limits: a text or a number of
    // entries no catalog would have makes it no file of ours.
    if (Json::parse(parser, document, root) != simdjson::SUCCESS ||
        !CatalogLimits::textsWithinLimit(parser, root))
        return std::nullopt;
    simdjson::dom::element stamp;
    simdjson::dom::array apps;
    if (root["catalog"].get(stamp) != simdjson::SUCCESS || Json::string(stamp) != catalogStamp ||
        root["apps"].get_array().get(apps) != simdjson::SUCCESS) {
        return std::nullopt;
    }

    RememberedMatches remembered;
    remembered.m_entries.reserve(qsizetype(std::min<size_t>(apps.size(), size_t(CatalogLimits::maxItems))));
    qsizetype items = 0;
    for (const simdjson::dom::element app : apps) {
        // Each entry counts as a record, and its record's contents besides.
        items += CatalogLimits::itemsPerRecord;
        if (items > CatalogLimits::maxItems)
            return std::nullopt;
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
            items += CatalogLimits::itemCount(*catalogApp);
            if (items > CatalogLimits::maxItems)
                return std::nullopt;
            entry.match = AppMatch{std::move(*catalogApp), *kind};
        }
        remembered.m_matches.insert(keyOf(entry.bundleId, entry.name), remembered.m_entries.size());
        remembered.m_entries.append(std::move(entry));
    }
    return remembered;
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
            return [rows = std::exchange(m_rows, {}), stamp = m_catalogStamp] {
                QByteArray encoded = RememberedMatches::fromRows(rows).encode(stamp);
                // The encoding's many small pieces are gone; the process would keep their pages.
                giveBackFreedMemory();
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
