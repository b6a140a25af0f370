#include "Updates/UpdateCheckService.h"

#include "Models/CachedResults.h"
#include "Models/ProgramFacts.h"
#include "Platform/BackgroundThreads.h"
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

#include <coroutine>
#include <exception>

#include "Platform/CacheFile.h"

namespace Quillmarten {

namespace {

// What a request came to: its value, or none when it failed or was stopped.
template<typename T> struct Attempt
{
    std::optional<T> value;
    // Cut short by cancelling the check: no fault of the feed or the store.
    bool stopped = false;
};

// The feed downloads of one check that have finished and not been applied yet, in order of
// completion, and how many are still running. The phase waits on it for the next result.
class FeedGroup
{
public:
    struct Result
    {
        qsizetype feed = 0; // index into the check's distinct feeds
        Attempt<QList<AppcastItem>> items;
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

// One address that bundles name as their feed, with those bundles in the check's order.
struct SharedFeed
{
    QUrl feedURL;
    QList<InstalledApp> apps;
};

// A failure's code ("network.timeout"; empty for failures that are not the program's own) and the
// sentence that describes it.
std::pair<QString, QString> describe(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Error &error) {
        return {error.code(), error.message()};
    } catch (const std::exception &error) {
        return {QString(), QString::fromUtf8(error.what())};
    } catch (...) {
        return {QString(), QStringLiteral("Unknown error.")};
    }
}

// The bundle's file name with its extension, as the log lines name an application.
QString bundleFileName(const InstalledApp &app)
{
    return QFileInfo(bundlePathText(app.path)).fileName();
}

// "Editor.app", or "Editor.app and 2 other apps" for a feed that several bundles name.
QString bundleNames(const QList<InstalledApp> &apps)
{
    const QString first = apps.isEmpty() ? QString() : bundleFileName(apps.constFirst());
    if (apps.size() < 2)
        return first;
    return QStringLiteral("%1 and %2 other %3")
        .arg(first, QString::number(apps.size() - 1), apps.size() == 2 ? u"app" : u"apps");
}

// The task's value, or none when it failed. A failure is logged once, as a warning after
// `failureText` ("appcast failed for Foo.app"); one that only follows from cancelling the check
// was stopped, and a check cancelled over hundreds of apps would otherwise fill the log, so it is
// a debug line.
template<typename T>
QCoro::Task<Attempt<T>> orLoggedFailure(QCoro::Task<T> task, AppLogger logger, QString failureText,
                                        CancellationToken cancellation)
{
    Attempt<T> attempt;
    std::exception_ptr failure;
    try {
        // Named, not braced around the wait: see HttpClient::get about temporaries in co_await
        // expressions.
        T value = co_await std::move(task);
        attempt.value = std::move(value);
        co_return attempt;
    } catch (...) {
        failure = std::current_exception();
    }
    const auto [code, description] = describe(failure);
    const QString line = failureText + QStringLiteral(": ") + description;
    attempt.stopped = cancellation.isCancelled() || code == u"network.cancelled";
    if (attempt.stopped)
        logger.debug(line);
    else
        logger.warning(line);
    co_return attempt;
}

QCoro::Task<void> runFeedChild(std::shared_ptr<FeedGroup> group, qsizetype feed, SharedFeed target,
                               UpdateCheckService::Dependencies dependencies, CancellationToken cancellation)
{
    // Named before the wait: see HttpClient::get about temporaries in co_await expressions.
    QString failureText = QStringLiteral("appcast failed for ") + bundleNames(target.apps);
    QCoro::Task<QList<AppcastItem>> fetching =
        dependencies.appcastClient->fetchItems(std::move(target.feedURL), cancellation);
    Attempt<QList<AppcastItem>> fetched = co_await orLoggedFailure(
        std::move(fetching), dependencies.logger, std::move(failureText), std::move(cancellation));
    group->childFinished({feed, std::move(fetched)});
}

// What the newest release of a feed that fits this machine offers one of the bundles that name
// the feed.
UpdateInfo feedResult(const InstalledApp &app, const AppcastItem &item,
                      const UpdateCheckService::Dependencies &dependencies)
{
    UpdateInfo info;
    info.latestVersion = item.shortVersionString ? item.shortVersionString : item.version;
    info.latestBuild = item.version;
    info.installedVersion = app.version;
    info.installedBuild = dependencies.installedBuild(app.path);
    info.checkedAt = dependencies.clock->now();
    return info;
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
        backgroundPool(), m_dependencies.saveSleeper, m_dependencies.saveDelay);
    connect(m_writer.get(), &CacheFileWriter::writeFailed, this,
            [logger = m_dependencies.logger](const QString &line) { logger.warning(line); });
}

const UpdateCheckService::Dependencies &UpdateCheckService::Dependencies::live()
{
    static const Dependencies dependencies = [] {
        const SystemFacts &facts = SystemFacts::live();
        Dependencies live;
        live.appcastClient = std::make_shared<LiveSparkleAppcastClient>();
        live.lookupClient = std::make_shared<LiveITunesLookupClient>(LiveITunesLookupClient::countryCode());
        live.updateSource = &UpdateSourceRule::scanned;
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

QString UpdateCheckService::Dependencies::updatesSettingKey()
{
    return QStringLiteral("checkAppUpdates");
}

bool UpdateCheckService::Dependencies::updatesEnabled(const UserDefaults &defaults)
{
    return defaults.boolValue(updatesSettingKey()).value_or(true);
}

bool UpdateCheckService::Dependencies::keepUpdatesOffAfterUnreadableSettings(UserDefaults &defaults)
{
    return defaults.keepOffIfLost(updatesSettingKey());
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
    Targets targets = co_await partition(apps, now, dependencies);
    if (!self)
        co_return;
    if (targets.feeds.isEmpty() && targets.appStore.isEmpty()) {
        // Every answer in the cache still holds: the file changes only if entries went.
        co_await m_writer->saveIfChanged();
        co_return;
    }
    dependencies.logger.info(QStringLiteral("checking updates: %1 Sparkle, %2 App Store")
                                 .arg(targets.feeds.size())
                                 .arg(targets.appStore.size()));

    Tally tally = co_await checkSparkleFeeds(std::move(targets.feeds), dependencies, cancellation);
    if (!self)
        co_return;
    tally += co_await lookUpAppStore(std::move(targets.appStore), dependencies, cancellation);
    if (!self)
        co_return;

    co_await m_writer->save();
    if (!self)
        co_return;
    // What this check learnt, not what the rows show: a result that stands because its request
    // failed or was stopped would otherwise read as found again.
    dependencies.logger.info(QStringLiteral("update check complete: %1 answered, %2 failed, %3 stopped, %4 "
                                            "not asked, %5 kept from earlier checks")
                                 .arg(tally.answered)
                                 .arg(tally.failed)
                                 .arg(tally.stopped)
                                 .arg(tally.notAsked)
                                 .arg(tally.kept));
}

UpdateCheckService::Tally &UpdateCheckService::Tally::operator+=(const Tally &other)
{
    answered += other.answered;
    failed += other.failed;
    stopped += other.stopped;
    notAsked += other.notAsked;
    kept += other.kept;
    return *this;
}

void UpdateCheckService::loadCache()
{
    m_cache = UpdateInfo::decodeCacheFile(CacheFile::read(m_cacheURL.toLocalFile()));
}

QCoro::Task<UpdateCheckService::Targets>
UpdateCheckService::partition(QList<InstalledApp> apps, QDateTime now, Dependencies dependencies)
{
    QPointer<UpdateCheckService> self(this);
    QFuture<CachedResults<UpdateInfo>> sorting =
        cachedResultsOnWorker(apps, m_cache, [now](const UpdateInfo &entry, const InstalledApp &app) {
            return isFresh(entry, app, now);
        });
    CachedResults<UpdateInfo> sorted = co_await sorting;
    if (!self)
        co_return Targets();
    if (!m_keepOtherEntries && m_cache.removeIf([&](const UpdateInfoMap::iterator &entry) {
            return !sorted.bundlePaths.contains(entry.key());
        }))
        m_writer->saveLater();
    for (const auto &[bundlePath, entry] : std::as_const(sorted.holding))
        m_updateByPath.insert(bundlePath, entry);
    // Everything fresh in the cache reaches the subscribers at once.
    if (!sorted.holding.isEmpty())
        Q_EMIT updateByPathChanged(m_updateByPath);
    const QList<InstalledApp> unknown = std::move(sorted.others);

    // The scan has told each bundle's channel already.
    Targets targets;
    for (const InstalledApp &app : unknown) {
        const std::optional<UpdateSource> source = dependencies.updateSource(app);
        if (!source)
            continue;
        if (source->kind == UpdateSource::Kind::sparkle)
            targets.feeds.append({app, source->feedURL});
        else if (app.bundleId)
            targets.appStore.append(app);
    }
    co_return targets;
}

QCoro::Task<UpdateCheckService::Tally> UpdateCheckService::checkSparkleFeeds(QList<FeedTarget> targets,
                                                                             Dependencies dependencies,
                                                                             CancellationToken cancellation)
{
    // Many bundles may name one address (a vendor's suite, or a hostile copy of one bundle): each
    // address is fetched once, in the order of its first bundle, and its answer serves them all.
    QList<SharedFeed> feeds;
    QHash<QUrl, qsizetype> feedIndex;
    for (FeedTarget &target : targets) {
        auto known = feedIndex.constFind(target.feedURL);
        if (known == feedIndex.constEnd()) {
            known = feedIndex.insert(target.feedURL, feeds.size());
            feeds.append({target.feedURL, {}});
        }
        feeds[*known].apps.append(std::move(target.app));
    }

    QPointer<UpdateCheckService> self(this);
    Tally tally;
    auto group = std::make_shared<FeedGroup>();
    qsizetype next = 0;
    // Cancellation stops nothing here: every child still starts, and its download fails at once.
    const auto startNext = [&] {
        const qsizetype feed = next++;
        ++group->running;
        // Runs on by itself; its result reaches the group.
        runFeedChild(group, feed, feeds.at(feed), dependencies, cancellation);
    };
    // Each later child starts only when an earlier one's result is taken, so no more than
    // maxConcurrentFeeds downloads are ever in flight.
    while (next < qMin<qsizetype>(feeds.size(), maxConcurrentFeeds))
        startNext();

    while (group->running > 0 || !group->finished.isEmpty()) {
        co_await group->nextResult();
        if (group->finished.isEmpty())
            continue;
        const FeedGroup::Result result = group->finished.takeFirst();
        // The next download starts before this result is applied.
        if (next < feeds.size())
            startNext();
        if (!self)
            continue;
        // A body without a single item (an error page, another service's answer, a document cut
        // off before its first item) says nothing about the releases; the client has logged it.
        const std::optional<QList<AppcastItem>> &items = result.items.value;
        const bool answered = items && !items->isEmpty();
        const std::optional<AppcastItem> item =
            answered ? latestApplicableItem(*items, dependencies.currentOSVersion,
                                            dependencies.currentArchitecture)
                     : std::nullopt;
        for (const InstalledApp &app : std::as_const(feeds.at(result.feed).apps)) {
            if (!answered)
                self->apply(bundlePathText(app.path), Outcome::unanswered(result.items.stopped), tally);
            else
                self->apply(bundlePathText(app.path),
                            Outcome::answer(item ? std::optional(feedResult(app, *item, dependencies))
                                                 : std::nullopt),
                            tally);
        }
    }
    co_return tally;
}

QCoro::Task<UpdateCheckService::Tally> UpdateCheckService::lookUpAppStore(QList<InstalledApp> targets,
                                                                          Dependencies dependencies,
                                                                          CancellationToken cancellation)
{
    QPointer<UpdateCheckService> self(this);
    Tally tally;
    for (qsizetype position = 0; position < targets.size(); ++position) {
        if (cancellation.isCancelled()) {
            // Also every lookup that waited behind a feed that hung until the check was cancelled.
            tally.notAsked += targets.size() - position;
            co_return tally;
        }
        if (position > 0) {
            // A pause cut short by cancellation still leads to this target's lookup.
            co_await dependencies.sleeper->sleep(dependencies.lookupSpacing, cancellation);
        }
        const InstalledApp &app = targets.at(position);
        const Outcome outcome = co_await checkAppStore(app, dependencies, cancellation);
        if (!self)
            co_return tally;
        apply(bundlePathText(app.path), outcome, tally);
    }
    co_return tally;
}

QCoro::Task<UpdateCheckService::Outcome>
UpdateCheckService::checkAppStore(InstalledApp app, Dependencies dependencies, CancellationToken cancellation)
{
    if (!app.bundleId)
        co_return Outcome::failed();
    QString failureText = QStringLiteral("App Store lookup failed for ") + bundleFileName(app);
    QCoro::Task<std::optional<ITunesLookupResult>> lookingUp =
        dependencies.lookupClient->lookup(*app.bundleId, cancellation);
    const Attempt<std::optional<ITunesLookupResult>> attempt = co_await orLoggedFailure(
        std::move(lookingUp), dependencies.logger, std::move(failureText), std::move(cancellation));
    if (!attempt.value)
        co_return Outcome::unanswered(attempt.stopped);
    if (!*attempt.value)
        co_return Outcome::answer(std::nullopt);
    const ITunesLookupResult &result = **attempt.value;
    UpdateInfo info;
    info.latestVersion = result.version;
    info.installedVersion = app.version;
    info.checkedAt = dependencies.clock->now();
    info.storeURL = result.storeURL;
    co_return Outcome::answer(std::move(info));
}

void UpdateCheckService::apply(const QString &bundlePath, const Outcome &outcome, Tally &tally)
{
    if (outcome.kind != Outcome::Kind::answered) {
        ++(outcome.kind == Outcome::Kind::stopped ? tally.stopped : tally.failed);
        // The earlier result stands, on disk as in the rows: a start without a network must not
        // read as "no update". A stale result is not published before its check, so it is now.
        const auto kept = m_cache.constFind(bundlePath);
        if (kept == m_cache.cend())
            return;
        ++tally.kept;
        const auto shown = m_updateByPath.constFind(bundlePath);
        if (shown != m_updateByPath.cend() && *shown == *kept)
            return;
        m_updateByPath.insert(bundlePath, *kept);
        Q_EMIT updateByPathChanged(m_updateByPath);
        return;
    }
    ++tally.answered;
    if (outcome.info) {
        m_cache.insert(bundlePath, *outcome.info);
        m_updateByPath.insert(bundlePath, *outcome.info);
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
