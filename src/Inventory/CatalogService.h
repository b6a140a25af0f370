#pragma once

#include "Logging/AppLogger.h"
#include "Models/CatalogDecoder.h"
#include "Models/CatalogIndex.h"
#include "Platform/Clock.h"
#include "Platform/HttpClient.h"
#include "Platform/WriteFailureNotice.h"

#include <QCoroTask>
#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class QThreadPool;

namespace Quillmarten {

class CatalogServiceOperations;

// Supplies the community catalog. The fetched document is kept byte for byte in a cache file,
// which is served without a request while it is younger than the refresh interval, and whatever
// its age when a fetch fails. Reading, decoding, indexing and writing the cache run on a pool of
// one thread of the service's own; the service itself lives on the main thread, and its
// operations may overlap (the one that finishes last sets index()).
class CatalogService : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds defaultRefreshInterval{21600};
    // A longer answer is abandoned, as a misbehaving server could otherwise fill the memory.
    static constexpr qint64 maxCatalogBytes = CatalogLimits::maxDocumentBytes;
    // A fetched catalog holding at most 1/maxShrink of the records of the one it would replace
    // (the one in use, else the one in the cache file) is refused: a catalog grows and shrinks by
    // a few records at a time, while an error reply that happens to read as one holds one or two.
    static constexpr qsizetype maxShrink = 10;
    // However steadily the document arrives, a fetch that takes longer has failed.
    static constexpr std::chrono::seconds fetchDeadline{120};

    CatalogService(QUrl url, std::chrono::milliseconds refreshInterval, QUrl cacheURL,
                   std::shared_ptr<HttpClient> session, std::shared_ptr<const Clock> clock = Clock::system(),
                   AppLogger logger = AppLogger::catalog(), QObject *parent = nullptr);
    ~CatalogService() override;

    // "catalog.json" in the program's Application Support folder, which this creates (a failure
    // is ignored: reading and writing the cache then fail, and fetches still work).
    static QUrl defaultCacheURL();

    // From the cache file when it is at most refreshInterval old (a date in the future counts as
    // fresh) and decodes; otherwise as refresh().
    QCoro::Task<CatalogIndex> load();
    // Begins reading a fresh cache file now, for the next load() to take. Decoding a large
    // catalog is most of a warm start; begun before the window is built, it runs while it is.
    void startLoadingCache();
    // Fetches the document; a good one replaces the cache file. When the request fails, the
    // answer is not 2xx, the body does not decode, no more of its members are records than are
    // not, none of its records holds more than names (a bundle identifier, a status, a developer
    // statement, a platform, the developer or the architecture), or it holds far fewer records
    // than the catalog it would replace (see maxShrink), the cache file is served whatever its
    // age and the reason is logged; without a usable one the failure of the fetch is thrown (a
    // NetworkError or a CatalogDecodeError) and index() stays as it was. A failed save of the cache file is
    // logged once while saves keep failing. A refresh asked for while one runs joins it: one download, one
    // cache write, one result.
    QCoro::Task<CatalogIndex> refresh();

    // The cache file's modification date: the time of the last successful fetch.
    std::optional<QDateTime> cacheModificationDate() const;

    // What the last load or refresh produced; none before the first.
    const std::optional<CatalogIndex> &index() const { return m_index; }
    // The stamp (CacheFile::stamp) of the cache file that holds the document index() came from;
    // none when no file does, as when a fetched catalog could not be saved.
    const std::optional<QString> &indexStamp() const { return m_indexStamp; }
    // The cache file's stamp while it is fresh, that is while load() serves it; none otherwise.
    std::optional<QString> freshCacheStamp() const;
    const QUrl &url() const { return m_settings.url; }
    std::chrono::milliseconds refreshInterval() const { return m_settings.refreshInterval; }
    const QUrl &cacheURL() const { return m_settings.cacheURL; }

private:
    friend class CatalogServiceOperations;

    // Copied by every operation at its start, so that it can run to its end even when the
    // service goes away meanwhile.
    struct Settings
    {
        QUrl url;
        std::chrono::milliseconds refreshInterval;
        QUrl cacheURL;
        std::shared_ptr<HttpClient> session;
        std::shared_ptr<const Clock> clock;
        AppLogger logger;
        std::shared_ptr<QThreadPool> decodePool;
        // Shared by every operation, on the main thread.
        std::shared_ptr<WriteFailureNotice> saveFailures;
    };

    Settings m_settings;
    std::optional<CatalogIndex> m_index;
    std::optional<QString> m_indexStamp;
    // The refresh under way, which later ones join.
    std::optional<QFuture<CatalogIndex>> m_runningRefresh;
    // The cache decode begun ahead of the first load.
    struct CacheDecode;
    std::unique_ptr<CacheDecode> m_cacheDecode;
};

} // namespace Quillmarten
