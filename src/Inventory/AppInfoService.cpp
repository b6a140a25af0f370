#include "Inventory/AppInfoService.h"

#include "Inventory/AllocatedSize.h"
#include "Inventory/AppStorage.h"
#include "Inventory/FrameworkDetector.h"
#include "Platform/BackgroundThreads.h"
#include "Platform/Bundle.h"
#include "Platform/CacheFile.h"
#include "Platform/StandardFolders.h"
#include "Updates/UpdateSourceRule.h"

#include <QCoroFuture>
#include <QDir>
#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>
#include <QSet>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <coroutine>
#include <cstdlib>
#include <memory>

namespace Quillmarten {

namespace {

// Results of the inspections of one run that have arrived and not been taken yet, in order of
// arrival, and whether inspections are still going. The run waits on it for the next results; what
// arrives within one turn of the event loop is handed over together.
template<typename T> class ArrivalQueue
{
public:
    // Takes each result the workers' future reports as it comes (on this thread's event loop).
    explicit ArrivalQueue(QFuture<T> future)
    {
        QObject::connect(&m_watcher, &QFutureWatcherBase::resultsReadyAt, &m_watcher,
                         [this](int from, int to) {
                             for (int i = from; i < to; ++i)
                                 m_arrived.append(m_watcher.future().resultAt(i));
                             wakeAtEndOfTurn();
                         });
        QObject::connect(&m_watcher, &QFutureWatcherBase::finished, &m_watcher, [this] {
            m_finished = true;
            wakeAtEndOfTurn();
        });
        m_watcher.setFuture(std::move(future));
    }
    ArrivalQueue(const ArrivalQueue &) = delete;
    ArrivalQueue &operator=(const ArrivalQueue &) = delete;

    bool isDrained() const { return m_finished && m_arrived.isEmpty(); }

    // Ready once results wait, or when nothing is out any more; gives every result waiting.
    auto next()
    {
        struct Awaiter
        {
            ArrivalQueue &queue;
            bool await_ready() const noexcept { return !queue.m_arrived.isEmpty() || queue.m_finished; }
            void await_suspend(std::coroutine_handle<> waiter) noexcept { queue.m_waiter = waiter; }
            QList<T> await_resume() const { return std::exchange(queue.m_arrived, {}); }
        };
        return Awaiter{*this};
    }

private:
    void wakeAtEndOfTurn()
    {
        if (m_wakePending || !m_waiter)
            return;
        m_wakePending = true;
        QTimer::singleShot(0, &m_watcher, [this] {
            m_wakePending = false;
            if (std::coroutine_handle<> waiter = std::exchange(m_waiter, nullptr))
                waiter.resume();
        });
    }

    QFutureWatcher<T> m_watcher;
    QList<T> m_arrived;
    bool m_finished = false;
    bool m_wakePending = false;
    std::coroutine_handle<> m_waiter;
};

// The applications a run still has to inspect. Each worker takes the next one as soon as it has
// finished its last, without waiting for the main thread, and reports to `results`.
struct Inspections
{
    QList<InstalledApp> pending;
    AppInfoService::Dependencies dependencies;
    CancellationToken cancellation;
    QThreadPool *pool = nullptr;
    std::atomic<qsizetype> next = 0;
    std::atomic<int> workers = 0;
    QPromise<AppInfoService::Result> results;
};

// One inspection on a pool thread, then the next one queued behind whatever else waits for the
// pool (a storage walk asked for meanwhile goes first). Once cancelled, nothing more starts;
// what runs already finishes.
void inspectNext(const std::shared_ptr<Inspections> &run)
{
    const qsizetype next = run->next.fetch_add(1);
    if (next >= run->pending.size() || run->cancellation.isCancelled()) {
        if (run->workers.fetch_sub(1) == 1)
            run->results.finish();
        return;
    }
    run->results.addResult(
        AppInfoService::computeEntry(run->pending.at(next), run->dependencies, run->cancellation));
    startAtLowPriority(*run->pool, [run] { inspectNext(run); });
}

// Both absent, or both present and less than a second apart.
bool sameModificationDate(const std::optional<QDateTime> &cached, const std::optional<QDateTime> &current)
{
    if (!cached || !current)
        return !cached && !current;
    return std::llabs(cached->msecsTo(*current)) < 1000;
}

} // namespace

AppInfoService::AppInfoService(QUrl cacheURL, Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_cacheURL(std::move(cacheURL))
    , m_dependencies(std::move(dependencies))
{
    loadCache();
    m_writer = std::make_unique<CacheFileWriter>(
        m_cacheURL.toLocalFile(),
        [this]() -> CacheFileWriter::Encoding {
            return [cache = m_cache] { return CacheEntry::encodeCacheFile(cache); };
        },
        poolOf(m_dependencies), m_dependencies.sleeper, m_dependencies.saveDelay);
    connect(m_writer.get(), &CacheFileWriter::writeFailed, this,
            [logger = m_dependencies.logger](const QString &line) { logger.warning(line); });
}

const AppInfoService::Dependencies &AppInfoService::Dependencies::live()
{
    static const Dependencies dependencies = [] {
        Dependencies live;
        live.size = [](const QUrl &bundleURL) -> std::optional<qint64> { return bundleSize(bundleURL); };
        live.framework = [](const QUrl &bundleURL) -> std::optional<AppFramework> {
            return detectFramework(bundleURL);
        };
        live.updateSource = &UpdateSourceRule::scanned;
        live.storage = &liveStorage;
        live.modificationDate = &bundleModificationDate;
        live.pool = &workPool();
        return live;
    }();
    return dependencies;
}

std::optional<QDateTime> AppInfoService::Dependencies::bundleModificationDate(const InstalledApp &app)
{
    // The scan read the date as it opened the bundle; only an application from elsewhere costs a
    // file-system call.
    if (app.modificationDate)
        return app.modificationDate;
    return Bundle::modificationDate(bundlePathText(app.path));
}

QUrl AppInfoService::defaultCacheURL()
{
    const QString folder = StandardFolders::caches();
    QDir().mkpath(folder);
    return QUrl::fromLocalFile(folder + QStringLiteral("/appinfo.json"));
}

QThreadPool &AppInfoService::workPool()
{
    static const std::unique_ptr<QThreadPool> pool =
        makeBackgroundPool(std::min(maxConcurrentEntries, backgroundThreadCount()));
    return *pool;
}

QThreadPool &AppInfoService::poolOf(const Dependencies &dependencies)
{
    return dependencies.pool ? *dependencies.pool : workPool();
}

QCoro::Task<void> AppInfoService::computeInfo(QList<InstalledApp> apps)
{
    return computeInfo(std::move(apps), CancellationToken());
}

QCoro::Task<void> AppInfoService::computeInfo(QList<InstalledApp> apps, CancellationToken cancellation)
{
    QPointer<AppInfoService> self(this);
    const Dependencies dependencies = m_dependencies;
    // Whether a cached entry still holds costs a file-system call per bundle.
    QFuture<CachedResults<CacheEntry>> checking = cachedResultsOnWorker(
        apps, m_cache, [dependencies](const CacheEntry &entry, const InstalledApp &app) {
            return !app.readFailure && isValid(entry, app, dependencies);
        });
    CachedResults<CacheEntry> checked = co_await checking;
    if (!self)
        co_return;
    const QList<InstalledApp> pending = takeCached(std::move(checked));
    if (pending.isEmpty()) {
        // Said also when nothing is left to do, so a start served wholly from the cache can be
        // told from one that never read it.
        if (!apps.isEmpty())
            dependencies.logger.info(QStringLiteral("app info: all %1 apps cached").arg(apps.size()));
        // A start that finds the cache as it left it has nothing to write.
        co_await m_writer->saveIfChanged();
        co_return;
    }
    dependencies.logger.info(QStringLiteral("computing app info for %1 apps (%2 cached)")
                                 .arg(pending.size())
                                 .arg(apps.size() - pending.size()));

    auto inspections = std::make_shared<Inspections>();
    inspections->pending = pending;
    inspections->dependencies = dependencies;
    inspections->cancellation = cancellation;
    inspections->pool = &poolOf(dependencies);
    inspections->workers = int(qMin<qsizetype>(pending.size(), maxConcurrentEntries));
    inspections->results.start();
    auto arrivals = std::make_shared<ArrivalQueue<Result>>(inspections->results.future());
    for (int worker = inspections->workers; worker > 0; --worker)
        startAtLowPriority(*inspections->pool, [inspections] { inspectNext(inspections); });

    while (!arrivals->isDrained()) {
        const QList<Result> arrived = co_await arrivals->next();
        if (!self)
            co_return;
        bool stored = false;
        for (const Result &result : arrived) {
            if (!result)
                continue;
            m_cache.insert(result->first, result->second);
            m_infoByPath.insert(result->first, result->second.info);
            stored = true;
        }
        if (stored) {
            publish();
            m_writer->saveLater();
        }
    }

    co_await m_writer->save();
    if (!self)
        co_return;
    dependencies.logger.info(QStringLiteral("app info ready for %1 apps").arg(m_infoByPath.size()));
}

QCoro::Task<std::optional<StorageBreakdown>> AppInfoService::storage(InstalledApp app)
{
    const QString bundlePath = bundlePathText(app.path);
    if (const auto known = m_infoByPath.constFind(bundlePath);
        known != m_infoByPath.constEnd() && known->storage)
        co_return known->storage;

    QPointer<AppInfoService> self(this);
    const Dependencies dependencies = m_dependencies;
    const std::optional<StorageBreakdown> breakdown =
        co_await runAtLowPriority(poolOf(dependencies), dependencies.storage, std::move(app));
    if (!self)
        co_return breakdown;
    if (const auto entry = m_infoByPath.find(bundlePath); entry != m_infoByPath.end()) {
        entry->storage = breakdown;
        publish();
    }
    co_return breakdown;
}

void AppInfoService::loadCache()
{
    m_cache = CacheEntry::decodeCacheFile(CacheFile::read(m_cacheURL.toLocalFile()));
}

QList<InstalledApp> AppInfoService::takeCached(CachedResults<CacheEntry> checked)
{
    // The file changes only where an entry goes.
    if (!m_keepOtherEntries && m_cache.removeIf([&](const Cache::iterator &entry) {
            return !checked.bundlePaths.contains(entry.key());
        }))
        m_writer->saveLater();
    m_infoByPath.reserve(m_infoByPath.size() + checked.holding.size());
    for (const auto &[bundlePath, entry] : std::as_const(checked.holding))
        m_infoByPath.insert(bundlePath, entry.info);
    bool published = !checked.holding.isEmpty();
    QList<InstalledApp> pending;
    for (InstalledApp &app : checked.others) {
        // Nothing is known of a bundle that could not be read, and walking it would give made-up
        // facts (a size of 0). Its old entry goes: a fixed permission changes no date or version.
        if (app.readFailure) {
            const QString bundlePath = bundlePathText(app.path);
            if (m_cache.remove(bundlePath))
                m_writer->saveLater();
            m_infoByPath.insert(bundlePath, AppInfo());
            published = true;
        } else {
            pending.append(std::move(app));
        }
    }
    // Everything the cache holds reaches the subscribers at once.
    if (published)
        publish();
    return pending;
}

bool AppInfoService::isValid(const CacheEntry &entry, const InstalledApp &app,
                             const Dependencies &dependencies)
{
    // The date may cost a file-system call, so it is read only once the version agrees.
    return entry.version == app.version &&
           sameModificationDate(entry.modifiedAt, dependencies.modificationDate(app));
}

void AppInfoService::publish()
{
    Q_EMIT infoByPathChanged(m_infoByPath);
}

AppInfoService::Result AppInfoService::computeEntry(const InstalledApp &app, const Dependencies &dependencies,
                                                    const CancellationToken &cancellation)
{
    if (cancellation.isCancelled())
        return std::nullopt;
    AppInfo info;
    info.sizeBytes = dependencies.size(app.path);
    info.framework = dependencies.framework(app.path);
    info.updateSource = dependencies.updateSource(app);
    CacheEntry entry;
    entry.version = app.version;
    entry.modifiedAt = dependencies.modificationDate(app);
    entry.info = std::move(info);
    return std::pair(bundlePathText(app.path), std::move(entry));
}

} // namespace Quillmarten
