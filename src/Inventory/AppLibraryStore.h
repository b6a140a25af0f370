#pragma once

#include "Backend/LibraryService.h"
#include "Inventory/AppInfoService.h"
#include "Inventory/InstalledAppScanner.h"
#include "Inventory/MatchCache.h"
#include "Inventory/MatchService.h"
#include "Inventory/RowBuilder.h"
#include "Logging/AppLogger.h"
#include "Models/AppRow.h"
#include "Models/CatalogIndex.h"
#include "Models/CreatedApp.h"
#include "Models/InstalledApp.h"
#include "Models/LoadPhase.h"
#include "Models/UnreadableItem.h"
#include "Platform/CancellationToken.h"
#include "Updates/UpdateCheckService.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace Quillmarten {

class CatalogService;
class SourceDirectoryStore;
class UserDefaults;

// The installed applications and their table rows, for every window. Runs the first load, rescans
// and catalog refreshes, merges catalog records the report flow creates, mirrors the signed-in
// user's favourites and watch list, follows the source folders and the update-check setting, and
// keeps the application-info and update-check refreshes running over the installed applications,
// patching their results into the rows. Lives on the main thread; every published field
// announces every assignment, also of an equal value, through its own signal and changed().
class AppLibraryStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Quillmarten::LoadPhase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QList<Quillmarten::AppRow> rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY isRefreshingChanged)
    Q_PROPERTY(std::optional<QString> lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(QSet<QString> favouriteSlugs READ favouriteSlugs NOTIFY favouriteSlugsChanged)
    Q_PROPERTY(QSet<QString> watchingSlugs READ watchingSlugs NOTIFY watchingSlugsChanged)
    Q_PROPERTY(QList<QUrl> sourceDirectories READ sourceDirectories NOTIFY sourceDirectoriesChanged)
    Q_PROPERTY(bool updatesEnabled READ updatesEnabled NOTIFY updatesEnabledChanged)
    Q_PROPERTY(QList<Quillmarten::UnreadableItem> unreadable READ unreadable NOTIFY unreadableChanged)

public:
    // Scans the given folders. Never fails.
    using ScanOperation = std::function<QCoro::Task<InstalledAppScan>(QList<QUrl> folders)>;
    // Gives the catalog, or throws the error whose message becomes lastError.
    using CatalogOperation = std::function<QCoro::Task<CatalogIndex>()>;

    // Missing application-info and update-check services are built with their live dependencies
    // and default cache files; `library` must not be null. The store owns the services;
    // `sourceStore` and `defaults` must outlive it. Nothing is scanned or loaded here.
    AppLibraryStore(ScanOperation scan, CatalogOperation loadCatalog, CatalogOperation refreshCatalog,
                    SourceDirectoryStore &sourceStore, std::unique_ptr<LibraryService> library,
                    std::unique_ptr<AppInfoService> appInfoService,
                    std::unique_ptr<UpdateCheckService> updateCheckService, UserDefaults &defaults,
                    QObject *parent = nullptr);
    // The running program's store: scans with liveScan(ScannedBundle::defaultPath()), the catalog through a
    // catalog service at Constants::catalogURL() with the default cache file and refresh interval, the
    // favourites and watch list over the live database client, the live application-info and update-check
    // services and the standard user defaults.
    explicit AppLibraryStore(SourceDirectoryStore &sourceStore, QObject *parent = nullptr);
    // The same with the given catalog service (not null), and the matches of its rows remembered
    // in the default match cache.
    AppLibraryStore(SourceDirectoryStore &sourceStore, std::shared_ptr<CatalogService> catalog,
                    QObject *parent = nullptr);
    ~AppLibraryStore() override;

    // scanInstalledApps() over the folders, on the background pool. With `keptPath`, what each
    // scan read is kept in that file (ScannedBundle), and the next scan reads again only the
    // files that have changed since; the file is best effort, and one that can't be read or
    // written costs only the time of reading every bundle. A write that fails is logged once
    // among the scans of one operation, and again only after a write has succeeded.
    static ScanOperation liveScan(std::optional<QString> keptPath = std::nullopt,
                                  AppLogger logger = AppLogger::scanner());

    // Results the services publish within this long of each other reach the rows as one patch,
    // so the windows redraw at most once a frame however fast results come.
    static constexpr std::chrono::milliseconds patchInterval{16};
    // ... or this many times as long as the last patch took, when that is longer.
    static constexpr int patchCostFactor = 8;
    // How many times the worker that made new rows patches in results that arrived while it made
    // (or patched) them, before the main thread patches in the rest.
    static constexpr int lateResultRounds = 3;

    const LoadPhase &phase() const { return m_phase; }
    const QList<AppRow> &rows() const { return m_rows; }
    bool isRefreshing() const { return m_isRefreshing; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    const QSet<QString> &favouriteSlugs() const { return m_favouriteSlugs; }
    const QSet<QString> &watchingSlugs() const { return m_watchingSlugs; }
    const QList<QUrl> &sourceDirectories() const { return m_sourceDirectories; }
    bool updatesEnabled() const { return m_updatesEnabled; }
    // The source folders and bundles that the scan whose applications are in use could not read.
    const QList<UnreadableItem> &unreadable() const { return m_unreadable; }

    AppInfoService &appInfoService() const { return *m_appInfoService; }
    // Other parts hand it the signed-in account and send it the favourite and watch toggles;
    // favouriteSlugs and watchingSlugs follow its sets.
    LibraryService &library() const { return *m_library; }
    SourceDirectoryStore &sourceStore() const { return m_sourceStore; }

    // The first load: scans while the catalog loads, builds the rows, then turns the phase to
    // loaded and restarts both background refreshes. With a match cache that remembers every
    // application found, for the catalog this load reads, rows made from those matches are
    // published as soon as the scan is in, while the phase is still loading; the rows of the
    // catalog follow. Only from the idle phase; any other call returns at once. A catalog failure
    // still ends in loaded, with every row unmatched. None of the three operations throws; start
    // them from a handler without waiting for them.
    QCoro::Task<void> load();
    // Scans the source folders again and rebuilds the rows with the catalog in use. isRefreshing
    // is true from the start of a rescan or refresh until the last of those running has ended.
    QCoro::Task<void> rescan();
    // Scans while the catalog is fetched anew; a failed fetch keeps the catalog in use. Does not
    // need a load first and leaves the phase alone.
    QCoro::Task<void> refresh();
    // Merges a record the report flow has just written into the catalog in use (a catalog of its
    // own when there is none yet) and rebuilds the rows. A value without a record does nothing.
    void applyCreatedApp(const CreatedApp &created);
    // Where the matches of rows made from a whole catalog are kept for the next load; none keeps
    // nothing. Set before the load.
    void setMatchCache(std::shared_ptr<MatchCache> cache) { m_matchCache = std::move(cache); }
    // Rows from the installed applications, the catalog in use and what the two services know
    // now, built on a worker and published once, when they are ready; a row that is as it was
    // stays the row it was. Whatever the services publish meanwhile is patched in afterwards. A
    // rebuild whose rows are older than those of one started after it publishes nothing. Never
    // throws.
    QCoro::Task<void> rebuildRows();

Q_SIGNALS:
    void phaseChanged(const Quillmarten::LoadPhase &phase);
    void rowsChanged(const QList<Quillmarten::AppRow> &rows);
    void isRefreshingChanged(bool isRefreshing);
    void lastErrorChanged(const std::optional<QString> &lastError);
    void favouriteSlugsChanged(const QSet<QString> &favouriteSlugs);
    void watchingSlugsChanged(const QSet<QString> &watchingSlugs);
    void sourceDirectoriesChanged(const QList<QUrl> &sourceDirectories);
    void updatesEnabledChanged(bool updatesEnabled);
    void unreadableChanged(const QList<Quillmarten::UnreadableItem> &unreadable);
    // After the signal of any published field.
    void changed();

private:
    struct Scan
    {
        quint64 number = 0; // scans are numbered in the order they read the folders
        QList<InstalledApp> apps;
        QList<UnreadableItem> unreadable;
    };
    using RefreshRun = std::function<void(QList<InstalledApp> apps, CancellationToken cancellation)>;

    QCoro::Task<Scan> runScan();
    // The scan of a load or refresh: it starts on the next turn of the event loop, once the caller
    // has started the catalog, so that the two overlap.
    QCoro::Task<Scan> runScanOnNextTurn();
    // On a worker.
    static QCoro::Task<MatchService> prepareCatalog(CatalogIndex index);
    // A loaded catalog prepared for matching, or why there is none.
    struct PreparedCatalog
    {
        std::optional<MatchService> catalog;
        std::optional<QString> failure;
        // Of the cache file the catalog is in, when `matchCache` knows it.
        std::optional<QString> stamp;
    };
    static QCoro::Task<PreparedCatalog> prepareCatalog(QCoro::Task<CatalogIndex> loading,
                                                       std::shared_ptr<MatchCache> matchCache);
    // None when no catalog could be had. Rows made from a catalog with a stamp are remembered in
    // the match cache.
    void useCatalog(std::optional<MatchService> catalog, std::optional<QString> stamp = std::nullopt);
    // Keeps the scan's applications unless a newer scan has been kept already.
    void keepScan(Scan scan);
    // The application-info refresh first, then the update check.
    void restartRefreshTasks();
    void restartInfoRefresh();
    void restartUpdateCheck();
    void restartRefreshTask(std::optional<CancellationToken> &task, const RefreshRun &run);
    // The maps the services published.
    struct Results
    {
        AppInfoMap info;
        UpdateInfoMap updates;
    };
    // The services' latest maps, kept for the worker that makes the rows to read.
    class LatestResults
    {
    public:
        Results read() const
        {
            const std::lock_guard lock(m_mutex);
            return m_results;
        }
        // The maps let go of are freed after the lock, should these have been their last holder.
        void write(Results results)
        {
            const std::lock_guard lock(m_mutex);
            std::swap(m_results, results);
        }

    private:
        mutable std::mutex m_mutex;
        Results m_results;
    };
    // New rows and the services' maps whose results they hold.
    struct MadeRows
    {
        BuiltRows built;
        Results latest;
    };
    // The services' maps of this moment.
    Results currentResults() const;
    // Hands the services' maps of this moment to the worker that makes the rows.
    void keepLatestResults();
    // Patches into `rows`, which hold the results of `held`, the maps of `now` that are not those
    // of `held`. Says whether any map was.
    static bool patchArrivals(BuiltRows &rows, const Results &held, const Results &now);
    // A service's published map: its own (read at the patch) or another one it delivered.
    template<typename Map> using PendingMap = std::optional<std::variant<const Map *, Map>>;
    // Patches the rows with the delivered map once the frame is over.
    template<typename Map>
    void schedulePatch(PendingMap<Map> &pending, const Map &delivered, const Map &servicesOwn);
    // Copies the maps the services published last into the rows that they change, and publishes
    // the rows once when any did.
    void patchRows();
    // Copies what the maps hold for each row (ids: the rows' bundle paths) into the rows whose fields
    // it changes, each of which gets a new revision; a map that is null is left out. Says whether
    // any row changed.
    static bool patchFields(QList<AppRow> &rows, const QStringList &ids, const AppInfoMap *infoByPath,
                            const UpdateInfoMap *updateByPath);
    template<typename Value, typename Map>
    static bool patchField(std::optional<Value> &field, const Map &byPath, const QString &bundlePath);
    void userDefaultsDidChange();
    void sourceDirectoriesDidChange(const QList<QUrl> &directories);
    void beginRefreshing();
    // The final steps of a rescan or refresh, once its scan has ended.
    QCoro::Task<void> endRefreshRun(Scan scanned);

    // Assigns a published field and announces it, also when the value is unchanged.
    template<typename Value, typename Signal>
    void publish(Value &field, std::type_identity_t<Value> value, Signal changedSignal);

    LoadPhase m_phase = LoadPhase::idle();
    QList<AppRow> m_rows;
    // The bundle path of each row, worked out once per rebuild.
    QStringList m_rowIDs;
    quint64 m_rebuildsStarted = 0;
    // The rebuild whose rows were published last.
    quint64 m_rebuildPublished = 0;
    QTimer m_patchTimer;
    std::shared_ptr<LatestResults> m_latestResults = std::make_shared<LatestResults>();
    // What the services published since the last patch or rebuild.
    PendingMap<AppInfoMap> m_pendingInfo;
    PendingMap<UpdateInfoMap> m_pendingUpdates;
    bool m_isRefreshing = false;
    std::optional<QString> m_lastError;
    QSet<QString> m_favouriteSlugs;
    QSet<QString> m_watchingSlugs;
    QList<QUrl> m_sourceDirectories;
    bool m_updatesEnabled = true;
    QList<UnreadableItem> m_unreadable;

    std::unique_ptr<AppInfoService> m_appInfoService;
    std::optional<CancellationToken> m_infoRefreshTask;
    std::unique_ptr<UpdateCheckService> m_updateCheckService;
    std::optional<CancellationToken> m_updateRefreshTask;
    QList<InstalledApp> m_installedApps;
    // The catalog in use, with its word match prepared once for every rebuild that uses it.
    std::optional<MatchService> m_catalog;
    std::optional<QString> m_catalogStamp;
    std::shared_ptr<MatchCache> m_matchCache;
    // Stands in for the catalog until the load's catalog is in.
    std::shared_ptr<const RememberedMatches> m_remembered;

    ScanOperation m_scan;
    SourceDirectoryStore &m_sourceStore;
    CatalogOperation m_loadCatalog;
    CatalogOperation m_refreshCatalog;
    std::unique_ptr<LibraryService> m_library;
    UserDefaults &m_defaults;

    quint64 m_scansStarted = 0;
    quint64 m_keptScan = 0;
    // Rescans and refreshes in flight; isRefreshing stays true until the last one ends.
    int m_refreshRuns = 0;
};

} // namespace Quillmarten
