#pragma once

#include "Logging/AppLogger.h"
#include "Models/AppFramework.h"
#include "Models/AppInfo.h"
#include "Models/AppInfoCacheEntry.h"
#include "Models/CachedResults.h"
#include "Models/InstalledApp.h"
#include "Models/StorageBreakdown.h"
#include "Models/UpdateSource.h"
#include "Platform/CacheFileWriter.h"
#include "Platform/CancellationToken.h"
#include "Platform/Sleeper.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QThreadPool;

namespace Quillmarten {

// Application facts keyed by bundle path (bundlePathText() of InstalledApp::path).
using AppInfoMap = QHash<QString, AppInfo>;

// The slow facts of every installed bundle (size, framework, update source), worked out in the
// background a few bundles at a time and kept in a cache file between launches, so that a bundle
// whose version and modification date are unchanged is not inspected again. A bundle's storage
// breakdown is computed only on request and never cached on disk. Lives on the main thread.
class AppInfoService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Quillmarten::AppInfoMap infoByPath READ infoByPath NOTIFY infoByPathChanged)

public:
    using CacheEntry = AppInfoCacheEntry;
    using Cache = QHash<QString, CacheEntry>;

    // How bundles are inspected. Every closure must be safe to call from several threads at once;
    // all but modificationDate run only on `pool`.
    struct Dependencies
    {
        std::function<std::optional<qint64>(const QUrl &bundleURL)> size;
        std::function<std::optional<AppFramework>(const QUrl &bundleURL)> framework;
        std::function<std::optional<UpdateSource>(const InstalledApp &app)> updateSource;
        std::function<std::optional<StorageBreakdown>(const InstalledApp &app)> storage;
        // Also asked on the main thread, to tell whether a cached entry still holds.
        std::function<std::optional<QDateTime>(const InstalledApp &app)> modificationDate;
        // Where inspections, storage walks and cache writes run; workPool() when null.
        QThreadPool *pool = nullptr;
        AppLogger logger = AppLogger::inventory();
        // Results are written to the cache file at most once per saveDelay while a run goes on,
        // waited through `sleeper` (the event loop's timers when null), and once at its end.
        std::shared_ptr<Sleeper> sleeper;
        std::chrono::milliseconds saveDelay{2000};

        // The production values, made once per process on first use.
        static const Dependencies &live();
        // The bundle folder's own modification date; none when it cannot be read.
        static std::optional<QDateTime> bundleModificationDate(const InstalledApp &app);
    };

    // Inspections of one run working at once.
    static constexpr int maxConcurrentEntries = 4;

    // Loads the cache from `cacheURL`; a file that is missing or does not decode as a whole is an
    // empty cache. Nothing is published here.
    AppInfoService(QUrl cacheURL, Dependencies dependencies, QObject *parent = nullptr);

    // "appinfo.json" in the program's caches folder, which this creates (a failure is ignored:
    // later saves then fail silently).
    static QUrl defaultCacheURL();
    // Four threads scheduled as background work, shared by every inspection and storage walk of the process.
    static QThreadPool &workPool();

    const AppInfoMap &infoByPath() const { return m_infoByPath; }
    const QUrl &cacheURL() const { return m_cacheURL; }

    // One run over `apps`: keeps the cache to these bundles, publishes what it still holds (as one
    // change), and inspects the others, four at a time, publishing the results that arrive
    // together as one change. Ends once the cache file is written. Never fails.
    // Once `cancellation` is set, inspections that have not started yet are skipped; those
    // already running finish and are stored. Runs may overlap; a restart does not wait for the
    // cancelled run.
    // (No defaulted token: see HttpClient::get about awaitables and GCC 12.)
    QCoro::Task<void> computeInfo(QList<InstalledApp> apps);
    QCoro::Task<void> computeInfo(QList<InstalledApp> apps, CancellationToken cancellation);

    // From now on the cache keeps the entries of bundles a run is not given. For a process whose
    // source folders are not the user's own (the settings file could not be read, so they are the
    // standard ones): the user's cached results must outlive it.
    void keepEntriesOfOtherApps() { m_keepOtherEntries = true; }

    // The application's storage breakdown: the one already published, else a new walk (which
    // then goes into the published entry when there is one). Never cached on disk.
    QCoro::Task<std::optional<StorageBreakdown>> storage(InstalledApp app);

    using Result = std::optional<std::pair<QString, CacheEntry>>;
    // One application's facts, on a pool thread; none when the run is cancelled already.
    static Result computeEntry(const InstalledApp &app, const Dependencies &dependencies,
                               const CancellationToken &cancellation);

Q_SIGNALS:
    // After every change of infoByPath, with the whole new map.
    void infoByPathChanged(const Quillmarten::AppInfoMap &infoByPath);

private:
    void loadCache();
    // Keeps the cache to the checked bundles and publishes the entries that hold, and no facts for
    // a bundle that could not be read; gives the applications still to inspect.
    QList<InstalledApp> takeCached(CachedResults<CacheEntry> checked);
    static bool isValid(const CacheEntry &entry, const InstalledApp &app, const Dependencies &dependencies);
    void publish();
    static QThreadPool &poolOf(const Dependencies &dependencies);

    AppInfoMap m_infoByPath;
    QUrl m_cacheURL;
    Dependencies m_dependencies;
    Cache m_cache;
    bool m_keepOtherEntries = false;
    // After m_cache, which its last write reads.
    std::unique_ptr<CacheFileWriter> m_writer;
};

} // namespace Quillmarten
