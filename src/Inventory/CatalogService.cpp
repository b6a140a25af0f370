#include "Inventory/CatalogService.h"

#include "Models/CatalogDecoder.h"
#include "Platform/StandardFolders.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <algorithm>
#include <exception>

#include "Platform/BackgroundThreads.h"
#include "Platform/CacheFile.h"
#include "Platform/FreedMemory.h"
#include "Platform/Parallel.h"

namespace Quillmarten {

namespace {

// What one piece of work on the decoding pool produced; nothing is thrown across threads.
struct Decoded
{
    std::optional<CatalogIndex> index;
    std::exception_ptr error; // why the bytes did not decode; none when there were no bytes
    QStringList refusedKeys;  // records left out for an oversized text
    qsizetype skippedStatusEntries = 0;
    QStringList recordsWithSkippedEntries;
    std::optional<QString> saveFailure; // why a fetched catalog was not kept in the cache file
    std::optional<QString> stamp;       // of the cache file that holds the document, if one does
};

// Whether a record says anything about an application beyond what it is called (its name and its
// slug): an identifier to match it by, a verdict, a statement, or a fact about it.
bool holdsAppData(const CatalogApp &app)
{
    return app.bundleIdOsx || app.statuses || app.developerStatus || app.platforms || app.developer ||
           app.macosArchitecture;
}

Decoded decode(const QByteArray &document, size_t threads)
{
    try {
        DecodedCatalog decoded = decodeCatalogReporting(document, threads);
        // An object none of whose members is a record is an error page or another service's
        // answer ({"error": "Permission denied"}, {}), never a catalog: it must not take the place
        // of the good one. Nor is one where records are no more than the members that are not
        // ({"error": "…", "details": {"name": …}}); a catalog with a stray member among its
        // records still serves, without it.
        if (decoded.apps.isEmpty()) {
            throw CatalogDecodeError(
                QStringLiteral("catalog.noRecords"),
                QStringLiteral("The catalog could not be read because it holds no records."));
        }
        if (decoded.droppedMembers >= decoded.apps.size()) {
            throw CatalogDecodeError(
                QStringLiteral("catalog.notRecords"),
                QStringLiteral("The catalog could not be read because most of it is not app records."));
        }
        // However few its members, an error reply reads as records only by a name
        // ({"error": {"name": "PERMISSION_DENIED", "message": "…"}}); a catalog, even a new one
        // of few apps, tells at least one of them by more than that.
        if (std::none_of(decoded.apps.cbegin(), decoded.apps.cend(), holdsAppData)) {
            throw CatalogDecodeError(
                QStringLiteral("catalog.namesOnly"),
                QStringLiteral("The catalog could not be read because its records hold nothing but names."));
        }
        return {CatalogIndex(std::move(decoded.apps)),
                nullptr,
                std::move(decoded.refusedKeys),
                decoded.skippedStatusEntries,
                std::move(decoded.recordsWithSkippedEntries),
                {},
                {}};
    } catch (...) {
        Decoded failed;
        failed.error = std::current_exception();
        return failed;
    }
}

Decoded decodeFile(const QString &path)
{
    const std::optional<QString> stamp = CacheFile::stamp(path);
    // Read with room after its end, the document is parsed where it lies.
    const QByteArray document = CacheFile::read(path);
    if (document.isEmpty())
        return {};
    // The window waits for this one: it may take several threads.
    Decoded decoded = decode(document, parallelParts());
    // What the decode let go of goes back once it adds up: a document that did not decode leaves
    // garbage of several times its size, while one that did leaves its records in use, and at a
    // start, walking the allocator for the little else it freed costs more than it gives back.
    giveBackFreedMemoryOnceGrown();
    // A file replaced while it was read can't vouch for what was read.
    if (decoded.index && stamp == CacheFile::stamp(path))
        decoded.stamp = stamp;
    return decoded;
}

// Only a document that decoded replaces the cache: an error page or a cut-off answer must never
// take the place of the last good catalog. Neither must one that holds a small fraction of the
// records of the catalog it would replace: `previousRecords` of the one in use, else those of
// the cache file.
Decoded decodeAndKeep(const QByteArray &document, const QString &cachePath,
                      std::optional<qsizetype> previousRecords)
{
    // Counted before the decode, so that the two parsers' buffers are never held at once.
    const qsizetype previous =
        previousRecords ? *previousRecords : countCatalogRecords(CacheFile::read(cachePath));
    // A fetched catalog replaces one in use, in the background: one thread leaves the others to
    // the window.
    Decoded decoded = decode(document, 1);
    // The parser's buffers, and all of a refused document, are garbage by now.
    giveBackFreedMemory();
    if (!decoded.index)
        return decoded;
    const qsizetype records = decoded.index->apps.size();
    if (records * CatalogService::maxShrink <= previous) {
        Decoded refused;
        refused.error = std::make_exception_ptr(CatalogDecodeError(
            QStringLiteral("catalog.shrunk"),
            QStringLiteral("The catalog was refused because it holds %1 apps where the last one held %2.")
                .arg(records)
                .arg(previous)));
        return refused;
    }
    decoded.saveFailure = CacheFile::write(cachePath, document);
    if (!decoded.saveFailure)
        decoded.stamp = CacheFile::stamp(cachePath);
    return decoded;
}

// "a, b, c, …": the first few of many names, enough to find them in the document.
QString someOf(const QStringList &names)
{
    constexpr qsizetype named = 5;
    QString text = names.mid(0, named).join(QStringLiteral(", "));
    if (names.size() > named)
        text += QStringLiteral(", …");
    return text;
}

QString failureReason(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

} // namespace

struct CatalogService::CacheDecode
{
    QFuture<Decoded> future;
};

// The operations are free coroutines over a copy of the service's settings; the service keeps
// only the index they hand back.
class CatalogServiceOperations
{
public:
    struct Operation
    {
        QPointer<CatalogService> service;
        CatalogService::Settings settings;
    };

    static Operation operation(CatalogService &service) { return Operation{&service, service.m_settings}; }

    static QFuture<Decoded> decodeCache(const Operation &operation)
    {
        return runAtLowPriority(*operation.settings.decodePool, decodeFile,
                                operation.settings.cacheURL.toLocalFile());
    }

    static CatalogIndex keep(const Operation &operation, Decoded &decoded)
    {
        CatalogIndex index = std::move(*decoded.index);
        if (operation.service) {
            operation.service->m_index = index;
            operation.service->m_indexStamp = std::move(decoded.stamp);
        }
        // The previous index goes once the caller has taken the new one: the caller resumes
        // before the queued call runs. The first index replaces none.
        QTimer::singleShot(0, &giveBackFreedMemoryOnceGrown);
        return index;
    }

    // One line for each kind of thing the fetched document lost, however many there were.
    static void logLeftOut(const Operation &operation, const Decoded &decoded)
    {
        const AppLogger &logger = operation.settings.logger;
        if (!decoded.refusedKeys.isEmpty()) {
            logger.error(QStringLiteral("catalog: refused %1 records holding a text longer than %2 bytes: ")
                             .arg(decoded.refusedKeys.size())
                             .arg(CatalogLimits::maxTextBytes) +
                         someOf(decoded.refusedKeys));
        }
        if (decoded.skippedStatusEntries > 0) {
            logger.warning(QStringLiteral("catalog: skipped %1 unreadable status entries in %2 records: ")
                               .arg(decoded.skippedStatusEntries)
                               .arg(decoded.recordsWithSkippedEntries.size()) +
                           someOf(decoded.recordsWithSkippedEntries));
        }
    }

    static bool cacheIsFresh(const CatalogService::Settings &settings)
    {
        const std::optional<QDateTime> modified = cacheModificationDate(settings.cacheURL.toLocalFile());
        return modified && modified->msecsTo(settings.clock->now()) <= settings.refreshInterval.count();
    }

    static void startLoadingCache(Operation operation)
    {
        if (!operation.service->m_cacheDecode && cacheIsFresh(operation.settings)) {
            operation.service->m_cacheDecode.reset(new CatalogService::CacheDecode{decodeCache(operation)});
        }
    }

    // The decode begun ahead of time when there is one, else a new one.
    static QFuture<Decoded> takeCacheDecode(const Operation &operation)
    {
        if (operation.service && operation.service->m_cacheDecode)
            return std::exchange(operation.service->m_cacheDecode, nullptr)->future;
        return decodeCache(operation);
    }

    static QCoro::Task<CatalogIndex> load(Operation operation)
    {
        if (cacheIsFresh(operation.settings)) {
            Decoded cached = co_await takeCacheDecode(operation);
            if (cached.index)
                co_return keep(operation, cached);
            // A fresh file that no longer decodes would otherwise stand in for the catalog until
            // it ages out; a fetch replaces it.
        }
        co_return co_await refresh(std::move(operation));
    }

    // Joins the refresh under way, or starts one that later refreshes join.
    static QCoro::Task<CatalogIndex> refresh(Operation operation)
    {
        if (!operation.service)
            co_return co_await fetch(std::move(operation));
        CatalogService &service = *operation.service;
        if (!service.m_runningRefresh) {
            auto promise = std::make_shared<QPromise<CatalogIndex>>();
            promise->start();
            service.m_runningRefresh = promise->future();
            fulfil(operation, std::move(promise));
        }
        const QFuture<CatalogIndex> running = *service.m_runningRefresh;
        co_return co_await running;
    }

    static QCoro::Task<void> fulfil(Operation operation, std::shared_ptr<QPromise<CatalogIndex>> promise)
    {
        const QPointer<CatalogService> service = operation.service;
        try {
            const CatalogIndex index = co_await fetch(std::move(operation));
            promise->addResult(index);
        } catch (...) {
            promise->setException(std::current_exception());
        }
        // Cleared before the waiters resume, so that a refresh asked for from then on fetches anew.
        if (service)
            service->m_runningRefresh.reset();
        promise->finish();
    }

    static QCoro::Task<CatalogIndex> fetch(Operation operation)
    {
        const CatalogService::Settings &settings = operation.settings;
        std::exception_ptr failure;
        try {
            HttpOptions options;
            options.maxBodyBytes = CatalogService::maxCatalogBytes;
            options.deadline = CatalogService::fetchDeadline;
            const HttpResponse response = co_await settings.session->get(settings.url, std::move(options));
            std::optional<qsizetype> previousRecords;
            if (operation.service && operation.service->m_index)
                previousRecords = operation.service->m_index->apps.size();
            Decoded fetched = co_await runAtLowPriority(*settings.decodePool, decodeAndKeep, response.body,
                                                        settings.cacheURL.toLocalFile(), previousRecords);
            logLeftOut(operation, fetched);
            if (fetched.index) {
                if (const std::optional<QString> line = settings.saveFailures->note(fetched.saveFailure))
                    settings.logger.warning(*line);
                settings.logger.info(
                    QStringLiteral("catalog refreshed: %1 apps").arg(fetched.index->apps.size()));
                co_return keep(operation, fetched);
            }
            failure = fetched.error;
        } catch (...) {
            failure = std::current_exception();
        }

        // Why, once; what the user is left with follows.
        if (failure)
            settings.logger.warning(QStringLiteral("catalog fetch failed: ") + failureReason(failure));
        Decoded cached = co_await decodeCache(operation);
        if (cached.index) {
            settings.logger.error(QStringLiteral("catalog fetch failed; served %1 apps from cache")
                                      .arg(cached.index->apps.size()));
            co_return keep(operation, cached);
        }
        settings.logger.error(QStringLiteral("catalog fetch failed and no cache available"));
        if (!failure)
            throw Error(QStringLiteral("catalog.unavailable"),
                        QStringLiteral("The catalog could not be loaded."));
        std::rethrow_exception(failure);
    }

    static std::optional<QDateTime> cacheModificationDate(const QString &path)
    {
        const QFileInfo info(path);
        const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
        if (!modified.isValid())
            return std::nullopt;
        return modified;
    }
};

CatalogService::CatalogService(QUrl url, std::chrono::milliseconds refreshInterval, QUrl cacheURL,
                               std::shared_ptr<HttpClient> session, std::shared_ptr<const Clock> clock,
                               AppLogger logger, QObject *parent)
    : QObject(parent)
    , m_settings{std::move(url), refreshInterval, std::move(cacheURL), std::move(session), std::move(clock),
                 std::move(logger),
                 // One thread: decodes run one after the other, and so do the cache writes that
                 // follow them.
                 makeBackgroundPool(1), nullptr}
{
    m_settings.saveFailures = std::make_shared<WriteFailureNotice>(m_settings.cacheURL.toLocalFile());
}

CatalogService::~CatalogService() = default;

QUrl CatalogService::defaultCacheURL()
{
    const QString folder = StandardFolders::applicationSupport();
    QDir().mkpath(folder);
    return QUrl::fromLocalFile(folder + QStringLiteral("/catalog.json"));
}

QCoro::Task<CatalogIndex> CatalogService::load()
{
    return CatalogServiceOperations::load(CatalogServiceOperations::operation(*this));
}

void CatalogService::startLoadingCache()
{
    CatalogServiceOperations::startLoadingCache(CatalogServiceOperations::operation(*this));
}

QCoro::Task<CatalogIndex> CatalogService::refresh()
{
    return CatalogServiceOperations::refresh(CatalogServiceOperations::operation(*this));
}

std::optional<QString> CatalogService::freshCacheStamp() const
{
    if (!CatalogServiceOperations::cacheIsFresh(m_settings))
        return std::nullopt;
    return CacheFile::stamp(m_settings.cacheURL.toLocalFile());
}

std::optional<QDateTime> CatalogService::cacheModificationDate() const
{
    return CatalogServiceOperations::cacheModificationDate(m_settings.cacheURL.toLocalFile());
}

} // namespace Quillmarten
