#include "Updates/UpdateCheckService.h"

#include "Models/ProgramFacts.h"
#include "Platform/Bundle.h"
#include "Platform/Error.h"
#include "Platform/StandardFolders.h"
#include "Platform/SystemFacts.h"
#include "Platform/UserDefaults.h"
#include "Updates/LiveITunesLookupClient.h"
#include "Updates/LiveSparkleAppcastClient.h"
#include "Updates/UpdateSourceRule.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <coroutine>
#include <exception>

#include "Platform/CacheFile.h"

namespace Quillmarten {

namespace {

// The feed downloads of one check that have finished and not been applied yet, in order of
// completion, and how many are still running. The phase waits on it for the next result.
class FeedGroup
{
public:
    struct Result
    {
        QString bundlePath;
        std::optional<UpdateInfo> info;
    };

    QList<Result> finished;
    int running = 0;

    void childFinished(Result result)
    {
        finished.append(std::move(result));
        --running;
        if (std::coroutine_handle<> waiter = std::exchange(m_waiter, nullptr))
            waiter.resume();
    }

    // Ready once a result waits to be applied, or when nothing runs any more.
    auto nextResult()
    {
        struct Awaiter
        {
            FeedGroup &group;
            bool await_ready() const noexcept { return !group.finished.isEmpty() || group.running == 0; }
            void await_suspend(std::coroutine_handle<> waiter) noexcept { group.m_waiter = waiter; }
            void await_resume() const noexcept {}
        };
        return Awaiter{*this};
    }

private:
    std::coroutine_handle<> m_waiter;
};

QString errorDescription(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Error &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Unknown error.");
    }
}

// The task's value, or none when it failed; the failure is logged at debug level after
// `failureText` ("appcast failed for Foo.app").
template<typename T>
QCoro::Task<std::optional<T>> orLoggedFailure(QCoro::Task<T> task, AppLogger logger, QString failureText)
{
    std::exception_ptr failure;
    try {
        co_return co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    logger.debug(failureText + QStringLiteral(": ") + errorDescription(failure));
    co_return std::nullopt;
}

// The bundle's file name with its extension, as the log lines name an application.
QString bundleFileName(const InstalledApp &app)
{
    return QFileInfo(bundlePathText(app.path)).fileName();
}

QCoro::Task<void> runFeedChild(std::shared_ptr<FeedGroup> group, InstalledApp app, QUrl feedURL,
                               UpdateCheckService::Dependencies dependencies, CancellationToken cancellation)
{
    QString bundlePath = bundlePathText(app.path);
    std::optional<UpdateInfo> info = co_await UpdateCheckService::checkFeed(
        std::move(app), std::move(feedURL), std::move(dependencies), std::move(cancellation));
    group->childFinished({std::move(bundlePath), std::move(info)});
}

bool isFresh(const UpdateInfo &entry, const InstalledApp &app, const QDateTime &now)
{
    // An entry dated after `now` counts as fresh.
    return entry.checkedAt.msecsTo(now) < std::chrono::milliseconds(UpdateCheckService::freshFor).count() &&
           entry.installedVersion == app.version;
}

} // namespace

UpdateCheckService::UpdateCheckService(QUrl cacheURL, Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_cacheURL(std::move(cacheURL))
    , m_dependencies(std::move(dependencies))
{
    loadCache();
    m_writer = std::make_unique<CacheFileWriter>(
        m_cacheURL.toLocalFile(),
        [this]() -> CacheFileWriter::Encoding {
            return [cache = m_cache] { return UpdateInfo::encodeCacheFile(cache); };
        },
        *QThreadPool::globalInstance(), m_dependencies.saveSleeper, m_dependencies.saveDelay);
}

const UpdateCheckService::Dependencies &UpdateCheckService::Dependencies::live()
{
    static const Dependencies dependencies = [] {
        const SystemFacts &facts = SystemFacts::live();
        Dependencies live;
        live.appcastClient = std::make_shared<LiveSparkleAppcastClient>();
        live.lookupClient = std::make_shared<LiveITunesLookupClient>(LiveITunesLookupClient::countryCode());
        live.updateSource = &UpdateSourceRule::detect;
        live.installedBuild = &bundleBuild;
        live.currentOSVersion = runningMacOSVersion(facts);
        live.currentArchitecture = appcastArchitecture(facts);
        live.clock = Clock::system();
        live.sleeper = Sleeper::system();
        live.isEnabled = [] { return updatesEnabled(UserDefaults::standard()); };
        return live;
    }();
    return dependencies;
}

std::optional<QString> UpdateCheckService::Dependencies::runningMacOSVersion(const SystemFacts &facts)
{
    if (!facts.runningMacOSMajorVersion())
        return std::nullopt;
    return osVersionString(facts);
}

QString UpdateCheckService::Dependencies::appcastArchitecture(const SystemFacts &facts)
{
    const QString architecture = facts.cpuArchitecture();
    if (architecture == u"aarch64")
        return QStringLiteral("arm64");
    return architecture;
}

std::optional<QString> UpdateCheckService::Dependencies::bundleBuild(const QUrl &bundleURL)
{
    const std::optional<Bundle> bundle = Bundle::open(bundlePathText(bundleURL));
    if (!bundle)
        return std::nullopt;
    return bundle->info().string(QStringLiteral("CFBundleVersion"));
}

bool UpdateCheckService::Dependencies::updatesEnabled(const UserDefaults &defaults)
{
    return defaults.boolValue(QStringLiteral("checkAppUpdates")).value_or(true);
}

QUrl UpdateCheckService::defaultCacheURL()
{
    const QString folder = StandardFolders::caches();
    QDir().mkpath(folder);
    return QUrl::fromLocalFile(folder + QStringLiteral("/updates.json"));
}

QCoro::Task<void> UpdateCheckService::refresh(QList<InstalledApp> apps)
{
    return refresh(std::move(apps), CancellationToken());
}

QCoro::Task<void> UpdateCheckService::refresh(QList<InstalledApp> apps, CancellationToken cancellation)
{
    if (!m_dependencies.isEnabled())
        co_return;
    const Dependencies dependencies = m_dependencies;
    const QDateTime now = dependencies.clock->now();

    QPointer<UpdateCheckService> self(this);
    prune(apps);
    Targets targets = co_await partition(apps, now, dependencies);
    if (!self)
        co_return;
    if (targets.feeds.isEmpty() && targets.appStore.isEmpty()) {
        co_await m_writer->save();
        co_return;
    }
    dependencies.logger.info(QStringLiteral("checking updates: %1 Sparkle, %2 App Store")
                                 .arg(targets.feeds.size())
                                 .arg(targets.appStore.size()));

    co_await checkSparkleFeeds(std::move(targets.feeds), dependencies, cancellation);
    if (!self)
        co_return;
    co_await lookUpAppStore(std::move(targets.appStore), dependencies, cancellation);
    if (!self)
        co_return;

    co_await m_writer->save();
    if (!self)
        co_return;
    dependencies.logger.info(
        QStringLiteral("update check complete: %1 lookup results").arg(m_updateByPath.size()));
}

void UpdateCheckService::loadCache()
{
    m_cache = UpdateInfo::decodeCacheFile(CacheFile::read(m_cacheURL.toLocalFile()));
}

void UpdateCheckService::prune(const QList<InstalledApp> &apps)
{
    QSet<QString> installed;
    for (const InstalledApp &app : apps)
        installed.insert(bundlePathText(app.path));
    m_cache.removeIf([&](const UpdateInfoMap::iterator &entry) { return !installed.contains(entry.key()); });
}

QCoro::Task<UpdateCheckService::Targets>
UpdateCheckService::partition(QList<InstalledApp> apps, QDateTime now, Dependencies dependencies)
{
    QList<InstalledApp> unknown;
    bool published = false;
    for (const InstalledApp &app : std::as_const(apps)) {
        const QString bundlePath = bundlePathText(app.path);
        if (const auto cached = m_cache.constFind(bundlePath);
            cached != m_cache.constEnd() && isFresh(*cached, app, now)) {
            m_updateByPath.insert(bundlePath, *cached);
            published = true;
            continue;
        }
        unknown.append(app);
    }
    // Everything fresh in the cache reaches the subscribers at once.
    if (published)
        Q_EMIT updateByPathChanged(m_updateByPath);

    // Telling the channel reads every bundle's Info.plist: too slow for the main thread with
    // a few thousand applications.
    QFuture<QList<std::optional<UpdateSource>>> detecting =
        QtConcurrent::run(QThreadPool::globalInstance(), [unknown, detect = dependencies.updateSource] {
            QList<std::optional<UpdateSource>> sources;
            sources.reserve(unknown.size());
            for (const InstalledApp &app : unknown)
                sources.append(detect(app.path));
            return sources;
        });
    const QList<std::optional<UpdateSource>> sources = co_await detecting;

    Targets targets;
    for (qsizetype i = 0; i < unknown.size(); ++i) {
        const std::optional<UpdateSource> &source = sources.at(i);
        if (!source)
            continue;
        if (source->kind == UpdateSource::Kind::sparkle)
            targets.feeds.append({unknown.at(i), source->feedURL});
        else if (unknown.at(i).bundleId)
            targets.appStore.append(unknown.at(i));
    }
    co_return targets;
}

QCoro::Task<void> UpdateCheckService::checkSparkleFeeds(QList<FeedTarget> targets, Dependencies dependencies,
                                                        CancellationToken cancellation)
{
    QPointer<UpdateCheckService> self(this);
    auto group = std::make_shared<FeedGroup>();
    qsizetype next = 0;
    // Cancellation stops nothing here: every child still starts, and its download fails at once.
    const auto startNext = [&] {
        FeedTarget &target = targets[next++];
        ++group->running;
        // Runs on by itself; its result reaches the group.
        runFeedChild(group, target.app, target.feedURL, dependencies, cancellation);
    };
    // Each later child starts only when an earlier one's result is taken, so no more than
    // maxConcurrentFeeds downloads are ever in flight.
    while (next < qMin<qsizetype>(targets.size(), maxConcurrentFeeds))
        startNext();

    while (group->running > 0 || !group->finished.isEmpty()) {
        co_await group->nextResult();
        if (group->finished.isEmpty())
            continue;
        const FeedGroup::Result result = group->finished.takeFirst();
        // The next download starts before this result is applied.
        if (next < targets.size())
            startNext();
        if (self)
            self->apply(result.bundlePath, result.info);
    }
}

QCoro::Task<void> UpdateCheckService::lookUpAppStore(QList<InstalledApp> targets, Dependencies dependencies,
                                                     CancellationToken cancellation)
{
    QPointer<UpdateCheckService> self(this);
    for (qsizetype position = 0; position < targets.size(); ++position) {
        if (cancellation.isCancelled())
            co_return;
        if (position > 0) {
            // A pause cut short by cancellation still leads to this target's lookup.
            co_await dependencies.sleeper->sleep(dependencies.lookupSpacing, cancellation);
        }
        const InstalledApp &app = targets.at(position);
        const std::optional<UpdateInfo> info = co_await checkAppStore(app, dependencies, cancellation);
        if (!self)
            co_return;
        apply(bundlePathText(app.path), info);
    }
}

QCoro::Task<std::optional<UpdateInfo>> UpdateCheckService::checkFeed(InstalledApp app, QUrl feedURL,
                                                                     Dependencies dependencies,
                                                                     CancellationToken cancellation)
{
    const std::optional<QList<AppcastItem>> items = co_await orLoggedFailure(
        dependencies.appcastClient->fetchItems(std::move(feedURL), std::move(cancellation)),
        dependencies.logger, QStringLiteral("appcast failed for ") + bundleFileName(app));
    if (!items)
        co_return std::nullopt;

    const std::optional<AppcastItem> item =
        latestApplicableItem(*items, dependencies.currentOSVersion, dependencies.currentArchitecture);
    if (!item)
        co_return std::nullopt;
    UpdateInfo info;
    info.latestVersion = item->shortVersionString ? item->shortVersionString : item->version;
    info.latestBuild = item->version;
    info.installedVersion = app.version;
    info.installedBuild = dependencies.installedBuild(app.path);
    info.checkedAt = dependencies.clock->now();
    co_return info;
}

QCoro::Task<std::optional<UpdateInfo>>
UpdateCheckService::checkAppStore(InstalledApp app, Dependencies dependencies, CancellationToken cancellation)
{
    if (!app.bundleId)
        co_return std::nullopt;
    const std::optional<std::optional<ITunesLookupResult>> answer = co_await orLoggedFailure(
        dependencies.lookupClient->lookup(*app.bundleId, std::move(cancellation)), dependencies.logger,
        QStringLiteral("App Store lookup failed for ") + bundleFileName(app));
    if (!answer || !*answer)
        co_return std::nullopt;
    const ITunesLookupResult &result = **answer;
    UpdateInfo info;
    info.latestVersion = result.version;
    info.installedVersion = app.version;
    info.checkedAt = dependencies.clock->now();
    info.storeURL = result.storeURL;
    co_return info;
}

void UpdateCheckService::apply(const QString &bundlePath, const std::optional<UpdateInfo> &info)
{
    if (info) {
        m_cache.insert(bundlePath, *info);
        m_updateByPath.insert(bundlePath, *info);
    } else {
        m_cache.remove(bundlePath);
        m_updateByPath.remove(bundlePath);
    }
    Q_EMIT updateByPathChanged(m_updateByPath);
    // Lookups are paced seconds apart, so a check can last long; a quit before its end keeps what
    // it has found.
    m_writer->saveLater();
}

} // namespace Quillmarten
