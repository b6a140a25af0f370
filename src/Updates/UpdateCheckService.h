#pragma once

#include "Logging/AppLogger.h"
#include "Models/InstalledApp.h"
#include "Models/UpdateInfo.h"
#include "Models/UpdateSource.h"
#include "Platform/CacheFileWriter.h"
#include "Platform/CancellationToken.h"
#include "Platform/Clock.h"
#include "Platform/Sleeper.h"
#include "Updates/ITunesLookupClient.h"
#include "Updates/SparkleAppcastClient.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Quillmarten {

class SystemFacts;
class UserDefaults;

// Update results keyed by bundle path (bundlePathText() of InstalledApp::path).
using UpdateInfoMap = QHash<QString, UpdateInfo>;

// Finds the version each installed application's publisher offers now, through its appcast feed
// or the App Store lookup, and keeps the results in memory (updateByPath, which the rows show)
// and in the cache file. A result younger than a day is served from the cache without a request
// while the installed version is unchanged. Lives on the main thread.
class UpdateCheckService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Quillmarten::UpdateInfoMap updateByPath READ updateByPath NOTIFY updateByPathChanged)

public:
    // Everything a check needs from outside; a check works on its own copy.
    struct Dependencies
    {
        std::shared_ptr<SparkleAppcastClient> appcastClient;
        std::shared_ptr<ITunesLookupClient> lookupClient;
        // How the application updates itself; asked on the main thread, so it must not read the disk.
        std::function<std::optional<UpdateSource>(const InstalledApp &app)> updateSource;
        // The bundle's CFBundleVersion, when it is a text.
        std::function<std::optional<QString>(const QUrl &bundleURL)> installedBuild;
        // The running macOS version ("14.6.1"); none on other systems, where the minimum and
        // maximum system versions of feed items then rule nothing out.
        std::optional<QString> currentOSVersion;
        // As feeds name processors in their hardware requirements: "arm64", "x86_64".
        QString currentArchitecture;
        std::shared_ptr<const Clock> clock;
        // The pause between two App Store lookups, waited through `sleeper`.
        std::chrono::milliseconds lookupSpacing{6000};
        std::shared_ptr<Sleeper> sleeper;
        // Asked at the start of every check; false makes the check do nothing at all.
        std::function<bool()> isEnabled;
        AppLogger logger = AppLogger::inventory();
        // Results are written to the cache file as they arrive, at most once per saveDelay,
        // waited through `saveSleeper` (the event loop's timers when null), and once at the end
        // of every check.
        std::shared_ptr<Sleeper> saveSleeper;
        std::chrono::milliseconds saveDelay{2000};

        // The production values, made once per process on first use (on the main thread).
        static const Dependencies &live();

        // The rules behind the live values.
        static std::optional<QString> runningMacOSVersion(const SystemFacts &facts);
        // The kernel's name for the processor in the feeds' spelling ("aarch64" is "arm64").
        static QString appcastArchitecture(const SystemFacts &facts);
        static std::optional<QString> bundleBuild(const QUrl &bundleURL);
        // The switch of update checks in the settings.
        static QString updatesSettingKey();
        // "checkAppUpdates": a stored Boolean decides; no value or another kind means on.
        static bool updatesEnabled(const UserDefaults &defaults);
        // A settings file set aside for a mistake never turns update checks back on that the
        // user may have turned off: when it may have held the switch but gave it no value, the
        // switch is stored off. True when it was.
        static bool keepUpdatesOffAfterUnreadableSettings(UserDefaults &defaults);
    };

    static constexpr std::chrono::seconds freshFor{86400};
    static constexpr int maxConcurrentFeeds = 4;

    // Loads the cache from `cacheURL`; a file that is missing or does not decode as a whole is an
    // empty cache. Nothing is published here.
    UpdateCheckService(QUrl cacheURL, Dependencies dependencies, QObject *parent = nullptr);

    // "updates.json" in the program's caches folder, which this creates (a failure is ignored:
    // later saves then fail silently).
    static QUrl defaultCacheURL();

    const UpdateInfoMap &updateByPath() const { return m_updateByPath; }
    const QUrl &cacheURL() const { return m_cacheURL; }

    // One check over `apps`. Never fails. Fresh cached results are published as one change, and
    // every result as it arrives. A feed address that several bundles name is fetched once, and
    // its answer gives each of them its result. A cancelled check still hands every remaining feed to
    // a download (which fails at once), makes the App Store lookup whose pause the cancellation
    // cut short, and then stops before the next lookup; it always saves the cache and logs its
    // end. A restarted check does not wait for the cancelled one.
    // (No defaulted token: see HttpClient::get about awaitables and GCC 12.)
    QCoro::Task<void> refresh(QList<InstalledApp> apps);
    QCoro::Task<void> refresh(QList<InstalledApp> apps, CancellationToken cancellation);

    // From now on the cache keeps the entries of bundles a run is not given. For a process whose
    // source folders are not the user's own (the settings file could not be read, so they are the
    // standard ones): the user's cached results must outlive it.
    void keepEntriesOfOtherApps() { m_keepOtherEntries = true; }

    // What asking about one application came to. A request that failed (no connection, a
    // deadline, an error status, an answer that cannot be read) is no answer, and neither is one
    // that was stopped, cut short by the cancelled check (a refresh, a rescan or a quit), which is
    // no failure of the feed or the store: the result an earlier check found stands. Only an
    // answer replaces it, or removes it when it offers nothing this machine can use.
    struct Outcome
    {
        enum class Kind
        {
            failed,
            stopped,
            answered,
        };

        Kind kind = Kind::failed;
        std::optional<UpdateInfo> info;

        static Outcome failed() { return {}; }
        static Outcome stopped() { return {Kind::stopped, std::nullopt}; }
        // A request that brought no answer, stopped or failed.
        static Outcome unanswered(bool wasStopped) { return wasStopped ? stopped() : failed(); }
        static Outcome answer(std::optional<UpdateInfo> info) { return {Kind::answered, std::move(info)}; }
    };

    // One lookup, building the result from what it found (a failure is logged once as a warning;
    // one that was stopped at debug level).
    static QCoro::Task<Outcome> checkAppStore(InstalledApp app, Dependencies dependencies,
                                              CancellationToken cancellation);

Q_SIGNALS:
    // After every change of updateByPath, with the whole new map.
    void updateByPathChanged(const Quillmarten::UpdateInfoMap &updateByPath);

private:
    struct FeedTarget
    {
        InstalledApp app;
        QUrl feedURL;
    };
    struct Targets
    {
        QList<FeedTarget> feeds;
        QList<InstalledApp> appStore;
    };
    // What the requests of one check came to, application by application, for its last line:
    // each application the check set out to ask about is in one of the first four counts.
    struct Tally
    {
        qsizetype answered = 0;
        qsizetype failed = 0;
        qsizetype stopped = 0;
        // Never asked about: the cancelled check ended before their turn.
        qsizetype notAsked = 0;
        // Of the failed and the stopped, those whose result from an earlier check stands.
        qsizetype kept = 0;

        Tally &operator+=(const Tally &other);
    };

    void loadCache();
    // Keeps the cache to `apps` and publishes its fresh results as one change; the others'
    // channels are told on a worker.
    QCoro::Task<Targets> partition(QList<InstalledApp> apps, QDateTime now, Dependencies dependencies);
    QCoro::Task<Tally> checkSparkleFeeds(QList<FeedTarget> targets, Dependencies dependencies,
                                         CancellationToken cancellation);
    QCoro::Task<Tally> lookUpAppStore(QList<InstalledApp> targets, Dependencies dependencies,
                                      CancellationToken cancellation);
    void apply(const QString &bundlePath, const Outcome &outcome, Tally &tally);

    UpdateInfoMap m_updateByPath;
    QUrl m_cacheURL;
    Dependencies m_dependencies;
    UpdateInfoMap m_cache;
    bool m_keepOtherEntries = false;
    // After m_cache, which its last write reads.
    std::unique_ptr<CacheFileWriter> m_writer;
};

} // namespace Quillmarten
