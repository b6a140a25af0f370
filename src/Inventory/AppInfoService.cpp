#include "Inventory/AppInfoService.h"

#include "Inventory/AllocatedSize.h"
#include "Inventory/AppStorage.h"
#include "Inventory/FrameworkDetector.h"
#include "Platform/StandardFolders.h"
#include "Updates/UpdateSourceRule.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <coroutine>
#include <cstdlib>
#include <memory>

#include "Platform/CacheFile.h"

namespace Quillmarten {

namespace {

// Results of background work that have arrived and not been taken yet, in order of arrival, and
// how much work is still out. The run waits on it for the next result.
template<typename T> class ArrivalQueue
{
public:
    // Hands the future's result to the queue once it is ready (on this thread's event loop).
    static void watch(std::shared_ptr<ArrivalQueue> queue, QFuture<T> future)
    {
        ++queue->m_outstanding;
        deliver(std::move(queue), std::move(future));
    }

    bool isDrained() const { return m_outstanding == 0 && m_arrived.isEmpty(); }

    // Ready once a result waits, or when nothing is out any more (check isDrained() then).
    auto next()
    {
        struct Awaiter
        {
            ArrivalQueue &queue;
            bool await_ready() const noexcept
            {
                return !queue.m_arrived.isEmpty() || queue.m_outstanding == 0;
            }
            void await_suspend(std::coroutine_handle<> waiter) noexcept { queue.m_waiter = waiter; }
            std::optional<T> await_resume() const
            {
                if (queue.m_arrived.isEmpty())
                    return std::nullopt;
                return queue.m_arrived.takeFirst();
            }
        };
        return Awaiter{*this};
    }

private:
    static QCoro::Task<void> deliver(std::shared_ptr<ArrivalQueue> queue, QFuture<T> future)
    {
        T value = co_await future;
        queue->m_arrived.append(std::move(value));
        --queue->m_outstanding;
        if (std::coroutine_handle<> waiter = std::exchange(queue->m_waiter, nullptr))
            waiter.resume();
    }

    QList<T> m_arrived;
    int m_outstanding = 0;
    std::coroutine_handle<> m_waiter;
};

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
}

const AppInfoService::Dependencies &AppInfoService::Dependencies::live()
{
    static const Dependencies dependencies = [] {
        Dependencies live;
        live.size = [](const QUrl &bundleURL) -> std::optional<qint64> { return bundleSize(bundleURL); };
        live.framework = [](const QUrl &bundleURL) -> std::optional<AppFramework> {
            return detectFramework(bundleURL);
        };
        live.updateSource = &UpdateSourceRule::detect;
        live.storage = &liveStorage;
        live.modificationDate = &bundleModificationDate;
        live.pool = &workPool();
        return live;
    }();
    return dependencies;
}

std::optional<QDateTime> AppInfoService::Dependencies::bundleModificationDate(const QUrl &bundleURL)
{
    const QFileInfo item(bundlePathText(bundleURL));
    if (!item.exists())
        return std::nullopt;
    const QDateTime modified = item.lastModified();
    if (!modified.isValid())
        return std::nullopt;
    return modified;
}

QUrl AppInfoService::defaultCacheURL()
{
    const QString folder = StandardFolders::caches();
    QDir().mkpath(folder);
    return QUrl::fromLocalFile(folder + QStringLiteral("/appinfo.json"));
}

QThreadPool &AppInfoService::workPool()
{
    struct WorkPool : QThreadPool
    {
        WorkPool()
        {
            setMaxThreadCount(maxConcurrentEntries);
            setThreadPriority(QThread::LowPriority);
        }
    };
    static WorkPool pool;
    return pool;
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
    const QList<InstalledApp> pending = pendingApps(apps);
    if (pending.isEmpty()) {
        saveCache();
        co_return;
    }
    const Dependencies dependencies = m_dependencies;
    dependencies.logger.info(QStringLiteral("computing app info for %1 apps (%2 cached)")
                                 .arg(pending.size())
                                 .arg(apps.size() - pending.size()));

    QPointer<AppInfoService> self(this);
    auto arrivals = std::make_shared<ArrivalQueue<Result>>();
    qsizetype next = 0;
    // Children start whatever the token says; each looks at it once, before it does anything.
    const auto startNext = [&] {
        ArrivalQueue<Result>::watch(arrivals,
                                    QtConcurrent::run(&poolOf(dependencies), &AppInfoService::computeEntry,
                                                      pending.at(next++), dependencies, cancellation));
    };
    while (next < qMin<qsizetype>(pending.size(), maxConcurrentEntries))
        startNext();

    int storedSinceSave = 0;
    while (!arrivals->isDrained()) {
        std::optional<Result> arrived = co_await arrivals->next();
        if (!self)
            co_return;
        if (!arrived)
            continue;
        // The next inspection starts before this result is stored.
        if (next < pending.size())
            startNext();
        if (!*arrived)
            continue;
        auto &[bundlePath, entry] = **arrived;
        m_cache.insert(bundlePath, entry);
        publish(bundlePath, entry.info);
        if (++storedSinceSave == resultsPerSave) {
            saveCache();
            storedSinceSave = 0;
        }
    }

    saveCache();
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
        co_await QtConcurrent::run(&poolOf(dependencies), dependencies.storage, std::move(app));
    if (!self)
        co_return breakdown;
    if (const auto entry = m_infoByPath.constFind(bundlePath); entry != m_infoByPath.constEnd()) {
        AppInfo info = *entry;
        info.storage = breakdown;
        publish(bundlePath, info);
    }
    co_return breakdown;
}

void AppInfoService::loadCache()
{
    m_cache = CacheEntry::decodeCacheFile(CacheFile::read(m_cacheURL.toLocalFile()));
}

void AppInfoService::saveCache() const
{
    CacheFile::write(m_cacheURL.toLocalFile(), CacheEntry::encodeCacheFile(m_cache));
}

QList<InstalledApp> AppInfoService::pendingApps(const QList<InstalledApp> &apps)
{
    QSet<QString> given;
    for (const InstalledApp &app : apps)
        given.insert(bundlePathText(app.path));
    m_cache.removeIf([&](const Cache::iterator &entry) { return !given.contains(entry.key()); });

    QList<InstalledApp> pending;
    for (const InstalledApp &app : apps) {
        const QString bundlePath = bundlePathText(app.path);
        const auto cached = m_cache.constFind(bundlePath);
        if (cached != m_cache.constEnd() && isValid(*cached, app))
            publish(bundlePath, cached->info);
        else
            pending.append(app);
    }
    return pending;
}

bool AppInfoService::isValid(const CacheEntry &entry, const InstalledApp &app) const
{
    // The date costs a file-system call, so it is read only once the version agrees.
    return entry.version == app.version &&
           sameModificationDate(entry.modifiedAt, m_dependencies.modificationDate(app.path));
}

void AppInfoService::publish(const QString &bundlePath, const AppInfo &info)
{
    m_infoByPath.insert(bundlePath, info);
    Q_EMIT infoByPathChanged(m_infoByPath);
}

AppInfoService::Result AppInfoService::computeEntry(InstalledApp app, Dependencies dependencies,
                                                    CancellationToken cancellation)
{
    if (cancellation.isCancelled())
        return std::nullopt;
    AppInfo info;
    info.sizeBytes = dependencies.size(app.path);
    info.framework = dependencies.framework(app.path);
    info.updateSource = dependencies.updateSource(app.path);
    CacheEntry entry;
    entry.version = app.version;
    entry.modifiedAt = dependencies.modificationDate(app.path);
    entry.info = std::move(info);
    return std::pair(bundlePathText(app.path), std::move(entry));
}

} // namespace Quillmarten
