#include "Inventory/AppLibraryStore.h"

#include "Backend/LiveFirebaseDatabaseClient.h"
#include "Inventory/CatalogService.h"
#include "Inventory/InstalledAppScanner.h"
#include "Inventory/RowBuilder.h"
#include "Inventory/SourceDirectoryStore.h"
#include "Models/Constants.h"
#include "Platform/BackgroundThreads.h"
#include "Platform/CacheFile.h"
#include "Platform/Error.h"
#include "Platform/FreedMemory.h"
#include "Platform/HttpClient.h"
#include "Platform/UserDefaults.h"
#include "Platform/WriteFailureNotice.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QPointer>

#include <chrono>
#include <exception>
#include <mutex>
#include <utility>

namespace Quillmarten {

namespace {

// The text lastError shows for the error being handled.
QString currentErrorDescription()
{
    try {
        throw;
    } catch (const Error &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("The catalog could not be loaded.");
    }
}

// The map a pending patch applies; null when nothing is pending.
template<typename Map> const Map *mapOf(const std::optional<std::variant<const Map *, Map>> &pending)
{
    if (!pending)
        return nullptr;
    return pending->index() == 0 ? std::get<0>(*pending) : &std::get<1>(*pending);
}

} // namespace

AppLibraryStore::AppLibraryStore(SourceDirectoryStore &sourceStore, QObject *parent)
    : AppLibraryStore(
          sourceStore,
          std::make_shared<CatalogService>(Constants::catalogURL(), CatalogService::defaultRefreshInterval,
                                           CatalogService::defaultCacheURL(), HttpClient::shared()),
          parent)
{}

AppLibraryStore::AppLibraryStore(SourceDirectoryStore &sourceStore, std::shared_ptr<CatalogService> catalog,
                                 QObject *parent)
    : AppLibraryStore(
          liveScan(ScannedBundle::defaultPath()), [catalog] { return catalog->load(); },
          [catalog] { return catalog->refresh(); }, sourceStore,
          std::make_unique<LibraryService>(std::make_shared<LiveFirebaseDatabaseClient>()), nullptr, nullptr,
          UserDefaults::standard(), parent)
{
    auto matchCache = std::make_shared<MatchCache>(
        MatchCache::defaultPath(), [catalog] { return catalog->freshCacheStamp(); },
        [catalog] { return catalog->indexStamp(); });
    // Without kept matches the first rows wait for the catalog, which starts decoding now.
    if (!matchCache->hasFile())
        catalog->startLoadingCache();
    setMatchCache(std::move(matchCache));
}

AppLibraryStore::AppLibraryStore(ScanOperation scan, CatalogOperation loadCatalog,
                                 CatalogOperation refreshCatalog, SourceDirectoryStore &sourceStore,
                                 std::unique_ptr<LibraryService> library,
                                 std::unique_ptr<AppInfoService> appInfoService,
                                 std::unique_ptr<UpdateCheckService> updateCheckService,
                                 UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_scan(std::move(scan))
    , m_sourceStore(sourceStore)
    , m_loadCatalog(std::move(loadCatalog))
    , m_refreshCatalog(std::move(refreshCatalog))
    , m_library(std::move(library))
    , m_defaults(defaults)
{
    m_sourceDirectories = m_sourceStore.directories();
    m_appInfoService = appInfoService
                           ? std::move(appInfoService)
                           : std::make_unique<AppInfoService>(AppInfoService::defaultCacheURL(),
                                                              AppInfoService::Dependencies::live());
    m_updateCheckService =
        updateCheckService ? std::move(updateCheckService)
                           : std::make_unique<UpdateCheckService>(UpdateCheckService::defaultCacheURL(),
                                                                  UpdateCheckService::Dependencies::live());
    // Before the first check can start.
    UpdateCheckService::Dependencies::keepUpdatesOffAfterUnreadableSettings(m_defaults);
    m_updatesEnabled = UpdateCheckService::Dependencies::updatesEnabled(m_defaults);
    // Standard folders in place of folders lost with a settings file that could not be read find
    // other applications; the user's cached facts and update results must not be dropped for that.
    if (m_defaults.startedFromUnreadableFile()) {
        m_appInfoService->keepEntriesOfOtherApps();
        m_updateCheckService->keepEntriesOfOtherApps();
    }

    // Connections made with `this` as context end with the store, so a late delivery does nothing.
    connect(&m_sourceStore, &SourceDirectoryStore::directoriesChanged, this,
            &AppLibraryStore::sourceDirectoriesDidChange);
    publish(m_favouriteSlugs, m_library->favourites(), &AppLibraryStore::favouriteSlugsChanged);
    connect(m_library.get(), &LibraryService::favouritesChanged, this,
            [this](const QSet<QString> &favourites) {
                publish(m_favouriteSlugs, favourites, &AppLibraryStore::favouriteSlugsChanged);
            });
    publish(m_watchingSlugs, m_library->watching(), &AppLibraryStore::watchingSlugsChanged);
    connect(m_library.get(), &LibraryService::watchingChanged, this, [this](const QSet<QString> &watching) {
        publish(m_watchingSlugs, watching, &AppLibraryStore::watchingSlugsChanged);
    });
    m_patchTimer.setSingleShot(true);
    m_patchTimer.setInterval(patchInterval);
    connect(&m_patchTimer, &QTimer::timeout, this, &AppLibraryStore::patchRows);
    connect(m_appInfoService.get(), &AppInfoService::infoByPathChanged, this,
            [this](const AppInfoMap &infoByPath) {
                keepLatestResults();
                schedulePatch(m_pendingInfo, infoByPath, m_appInfoService->infoByPath());
            });
    connect(m_updateCheckService.get(), &UpdateCheckService::updateByPathChanged, this,
            [this](const UpdateInfoMap &updateByPath) {
                keepLatestResults();
                schedulePatch(m_pendingUpdates, updateByPath, m_updateCheckService->updateByPath());
            });
    connect(&m_defaults, &UserDefaults::changed, this, &AppLibraryStore::userDefaultsDidChange);
}

// The background refreshes are not cancelled: a cancelled run would only stop early, and each
// service checks that it is still there after every wait.
AppLibraryStore::~AppLibraryStore() = default;

AppLibraryStore::ScanOperation AppLibraryStore::liveScan(std::optional<QString> keptPath, AppLogger logger)
{
    // A file that cannot be written (a folder in its place, a full disk) fails at every scan, and
    // scans may run at once on several threads.
    struct KeptFileWrites
    {
        explicit KeptFileWrites(const QString &path)
            : failures(path)
        {}

        std::mutex mutex;
        WriteFailureNotice failures;
    };
    const auto writes = keptPath ? std::make_shared<KeptFileWrites>(*keptPath) : nullptr;
    // Reading a few thousand bundles takes long enough to freeze the window, so it leaves the
    // main thread; the store still takes the result there.
    return [keptPath, logger, writes](QList<QUrl> folders) -> QCoro::Task<InstalledAppScan> {
        QFuture<InstalledAppScan> scanned =
            runAtLowPriority(backgroundPool(), [folders, keptPath, logger, writes] {
                if (!keptPath)
                    return scanInstalledApps(folders, logger);
                const QHash<QString, ScannedBundle> known = ScannedBundle::readFile(*keptPath);
                QHash<QString, ScannedBundle> kept;
                InstalledAppScan scan = scanInstalledApps(folders, logger, known, kept);
                // Written only when something changed: a start with nothing new writes nothing.
                if (kept != known) {
                    const std::optional<QString> failure =
                        CacheFile::write(*keptPath, ScannedBundle::encodeFile(kept));
                    const std::lock_guard lock(writes->mutex);
                    if (const std::optional<QString> line = writes->failures.note(failure))
                        logger.warning(*line);
                }
                return scan;
            });
        co_return co_await scanned;
    };
}

QCoro::Task<void> AppLibraryStore::load()
{
    if (m_phase.kind != LoadPhase::Kind::idle)
        co_return;
    publish(m_phase, LoadPhase::loading(), &AppLibraryStore::phaseChanged);

    QPointer<AppLibraryStore> self(this);
    QCoro::Task<Scan> scan = runScanOnNextTurn();
    // The catalog takes longest; the scan, and then the services' cached results, come in while
    // it decodes, so that the first rows hold them and no patch follows them. When the matches of
    // the last rows made from the same catalog were kept, the first rows are made from those, and
    // the catalog follows once they are shown: decoding it meanwhile would only slow the scan.
    std::optional<RememberedMatches> remembered;
    if (m_matchCache)
        remembered = co_await m_matchCache->recall();
    if (!self)
        co_return;
    std::optional<QCoro::Task<PreparedCatalog>> catalog;
    if (!remembered)
        catalog.emplace(prepareCatalog(m_loadCatalog(), m_matchCache));
    Scan scanned = co_await std::move(scan);
    if (!self)
        co_return;
    keepScan(std::move(scanned));
    restartRefreshTasks();

    // The same catalog matches the same applications the same way: rows made from what was
    // remembered are the rows it will give. Only when every application is remembered, as one
    // that is not could match anything.
    if (remembered && !m_catalog && remembered->covers(m_installedApps)) {
        m_remembered = std::make_shared<const RememberedMatches>(std::move(*remembered));
        co_await rebuildRows();
        if (!self)
            co_return;
    }

    if (!catalog)
        catalog.emplace(prepareCatalog(m_loadCatalog(), m_matchCache));
    PreparedCatalog prepared = co_await std::move(*catalog);
    if (!self)
        co_return;
    useCatalog(std::move(prepared.catalog), std::move(prepared.stamp));
    publish(m_lastError, std::move(prepared.failure), &AppLibraryStore::lastErrorChanged);
    co_await rebuildRows();
    if (!self)
        co_return;
    publish(m_phase, LoadPhase::loaded(), &AppLibraryStore::phaseChanged);
}

QCoro::Task<void> AppLibraryStore::rescan()
{
    beginRefreshing();
    QPointer<AppLibraryStore> self(this);
    Scan scanned = co_await runScan();
    if (self)
        co_await endRefreshRun(std::move(scanned));
}

QCoro::Task<void> AppLibraryStore::refresh()
{
    beginRefreshing();
    QPointer<AppLibraryStore> self(this);
    QCoro::Task<Scan> scan = runScanOnNextTurn();
    PreparedCatalog prepared = co_await prepareCatalog(m_refreshCatalog(), m_matchCache);
    if (self) {
        // A failed refresh keeps the catalog in use.
        if (prepared.catalog)
            useCatalog(std::move(prepared.catalog), std::move(prepared.stamp));
        publish(m_lastError, std::move(prepared.failure), &AppLibraryStore::lastErrorChanged);
    }
    Scan scanned = co_await std::move(scan);
    if (self)
        co_await endRefreshRun(std::move(scanned));
}

void AppLibraryStore::applyCreatedApp(const CreatedApp &created)
{
    if (!created.catalogApp)
        return;
    CatalogApps records = m_catalog ? m_catalog->index().apps : CatalogApps();
    records.insert(created.catalogApp->slug, *created.catalogApp);
    useCatalog(MatchService(CatalogIndex(std::move(records))));
    rebuildRows();
}

QCoro::Task<void> AppLibraryStore::rebuildRows()
{
    // Matching a few thousand applications against a large catalog takes longer than a frame; the
    // window gets the finished rows. The services' maps are shared with the worker, not copied.
    const quint64 rebuild = ++m_rebuildsStarted;
    const Results started = currentResults();
    m_latestResults->write(started);
    const std::optional<QString> catalogStamp = m_catalog ? m_catalogStamp : std::nullopt;
    QFuture<MadeRows> building = runAtLowPriority(
        backgroundPool(),
        [apps = m_installedApps, catalog = m_catalog, remembered = m_catalog ? nullptr : m_remembered,
         started, previous = BuiltRows{m_rows, m_rowIDs}, latest = m_latestResults] {
            MadeRows made{remembered ? buildRows(apps, *remembered, started.info, started.updates, previous)
                                     : buildRows(apps, catalog, started.info, started.updates, previous),
                          started};
            // Patching every row of a large table takes a few milliseconds, which a busy machine
            // stretches several times: what arrived meanwhile goes in here rather than on the main
            // thread, for as long as more keeps coming (a few rounds at most).
            for (int round = 0; round < lateResultRounds; ++round) {
                const Results now = latest->read();
                if (!patchArrivals(made.built, made.latest, now))
                    break;
                made.latest = now;
            }
            return made;
        });
    QPointer<AppLibraryStore> self(this);
    MadeRows made = co_await building;
    BuiltRows &built = made.built;
    if (!self || rebuild < m_rebuildPublished) {
        releaseInBackground(std::move(built));
        co_return;
    }
    m_rebuildPublished = rebuild;

    // The worker patched in what the services published while it made the rows; what they have
    // published since goes into them before the windows get them, so that the windows redraw once
    // rather than again for a patch on the heels of the new rows.
    m_patchTimer.stop();
    m_pendingInfo.reset();
    m_pendingUpdates.reset();
    patchArrivals(built, made.latest, currentResults());

    // The windows let go of the previous rows while they take the new ones; the rows that changed
    // are then freed on a worker.
    BuiltRows previous{m_rows, std::exchange(m_rowIDs, std::move(built.ids))};
    publish(m_rows, std::move(built.rows), &AppLibraryStore::rowsChanged);
    releaseInBackground(std::move(previous));
    if (catalogStamp && m_matchCache)
        m_matchCache->remember(m_rows, *catalogStamp);
}

QCoro::Task<AppLibraryStore::Scan> AppLibraryStore::runScan()
{
    Scan scan;
    scan.number = ++m_scansStarted;
    InstalledAppScan found = co_await m_scan(m_sourceDirectories);
    scan.apps = std::move(found.apps);
    scan.unreadable = std::move(found.unreadable);
    co_return scan;
}

QCoro::Task<AppLibraryStore::Scan> AppLibraryStore::runScanOnNextTurn()
{
    QPointer<AppLibraryStore> self(this);
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self)
        co_return Scan();
    co_return co_await runScan();
}

QCoro::Task<AppLibraryStore::PreparedCatalog>
AppLibraryStore::prepareCatalog(QCoro::Task<CatalogIndex> loading, std::shared_ptr<MatchCache> matchCache)
{
    PreparedCatalog prepared;
    try {
        CatalogIndex index = co_await std::move(loading);
        // Asked as the catalog arrives, before another load or fetch can end.
        if (matchCache)
            prepared.stamp = matchCache->loadedCatalogStamp();
        prepared.catalog = co_await prepareCatalog(std::move(index));
    } catch (...) {
        prepared.failure = currentErrorDescription();
    }
    co_return prepared;
}

QCoro::Task<MatchService> AppLibraryStore::prepareCatalog(CatalogIndex index)
{
    // The word match of a catalog of tens of thousands of records takes longer than a frame.
    QFuture<MatchService> prepared = runAtLowPriority(
        backgroundPool(), [](CatalogIndex records) { return MatchService(std::move(records)); },
        std::move(index));
    co_return co_await prepared;
}

void AppLibraryStore::useCatalog(std::optional<MatchService> catalog, std::optional<QString> stamp)
{
    m_catalogStamp = std::move(stamp);
    m_remembered.reset();
    // Freeing the catalog in use, tens of thousands of records, is no work for the main thread
    // either (the rows keep what they use of it), and the memory goes back to the system: each
    // refresh would otherwise leave the process larger.
    if (m_catalog)
        releaseInBackground(std::move(*m_catalog), FreedMemory::givenBack);
    m_catalog = std::move(catalog);
}

void AppLibraryStore::keepScan(Scan scan)
{
    // Runs overlap and end in any order; an older scan must not bring back what a newer one
    // no longer found.
    if (scan.number <= m_keptScan)
        return;
    m_keptScan = scan.number;
    m_installedApps = std::move(scan.apps);
    publish(m_unreadable, std::move(scan.unreadable), &AppLibraryStore::unreadableChanged);
}

void AppLibraryStore::restartRefreshTasks()
{
    restartInfoRefresh();
    restartUpdateCheck();
}

void AppLibraryStore::restartInfoRefresh()
{
    restartRefreshTask(m_infoRefreshTask, [service = QPointer(m_appInfoService.get())](
                                              QList<InstalledApp> apps, CancellationToken cancellation) {
        if (service)
            service->computeInfo(std::move(apps), std::move(cancellation));
    });
}

void AppLibraryStore::restartUpdateCheck()
{
    restartRefreshTask(m_updateRefreshTask, [service = QPointer(m_updateCheckService.get())](
                                                QList<InstalledApp> apps, CancellationToken cancellation) {
        if (service)
            service->refresh(std::move(apps), std::move(cancellation));
    });
}

void AppLibraryStore::restartRefreshTask(std::optional<CancellationToken> &task, const RefreshRun &run)
{
    // Nobody waits for either task: the old one stops at its next check, the new one reports
    // through its service's published map.
    if (task)
        task->cancel();
    const CancellationToken cancellation;
    run(m_installedApps, cancellation);
    task = cancellation;
}

template<typename Map>
void AppLibraryStore::schedulePatch(PendingMap<Map> &pending, const Map &delivered, const Map &servicesOwn)
{
    // The service's own map is read when the patch is made: a copy kept until then would make the
    // service copy the whole map again with its next result.
    if (&delivered == &servicesOwn)
        pending.emplace(std::in_place_index<0>, &servicesOwn);
    else
        pending.emplace(std::in_place_index<1>, delivered);
    if (!m_patchTimer.isActive())
        m_patchTimer.start();
}

AppLibraryStore::Results AppLibraryStore::currentResults() const
{
    return {m_appInfoService->infoByPath(), m_updateCheckService->updateByPath()};
}

void AppLibraryStore::keepLatestResults()
{
    m_latestResults->write(currentResults());
}

bool AppLibraryStore::patchArrivals(BuiltRows &rows, const Results &held, const Results &now)
{
    const bool infoArrived = !now.info.isSharedWith(held.info);
    const bool updatesArrived = !now.updates.isSharedWith(held.updates);
    if (!infoArrived && !updatesArrived)
        return false;
    patchFields(rows.rows, rows.ids, infoArrived ? &now.info : nullptr,
                updatesArrived ? &now.updates : nullptr);
    return true;
}

void AppLibraryStore::patchRows()
{
    QElapsedTimer cost;
    cost.start();
    const PendingMap<AppInfoMap> infoPending = std::exchange(m_pendingInfo, std::nullopt);
    const PendingMap<UpdateInfoMap> updatesPending = std::exchange(m_pendingUpdates, std::nullopt);
    const AppInfoMap *infoByPath = mapOf(infoPending);
    const UpdateInfoMap *updateByPath = mapOf(updatesPending);
    QList<AppRow> patched = m_rows;
    if (patchFields(patched, m_rowIDs, infoByPath, updateByPath))
        publish(m_rows, std::move(patched), &AppLibraryStore::rowsChanged);
    // A patch of a large table costs more, windows and all; patches then come further apart, so
    // that they take a small share of the main thread however many rows there are.
    m_patchTimer.setInterval(
        std::max(patchInterval, std::chrono::milliseconds(cost.elapsed() * patchCostFactor)));
}

bool AppLibraryStore::patchFields(QList<AppRow> &rows, const QStringList &ids, const AppInfoMap *infoByPath,
                                  const UpdateInfoMap *updateByPath)
{
    if (!infoByPath && !updateByPath)
        return false;
    // Only the rows whose fields change are copied apart and get a new revision; the others stay
    // shared with what the windows hold, which is how they tell them unchanged.
    bool changed = false;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString &bundlePath = ids.at(i);
        const AppRow &row = std::as_const(rows).at(i);
        std::optional<AppInfo> newInfo = row.info;
        std::optional<UpdateInfo> newUpdate = row.update;
        const bool infoChanged = infoByPath && patchField(newInfo, *infoByPath, bundlePath);
        const bool updateChanged = updateByPath && patchField(newUpdate, *updateByPath, bundlePath);
        if (!infoChanged && !updateChanged)
            continue;
        AppRow &target = rows[i];
        target.info = std::move(newInfo);
        target.update = std::move(newUpdate);
        target.revision = AppRow::nextRevision();
        changed = true;
    }
    return changed;
}

template<typename Value, typename Map>
bool AppLibraryStore::patchField(std::optional<Value> &field, const Map &byPath, const QString &bundlePath)
{
    const auto entry = byPath.constFind(bundlePath);
    if (entry == byPath.constEnd()) {
        if (!field)
            return false;
        field.reset();
        return true;
    }
    if (field && *field == *entry)
        return false;
    field = *entry;
    return true;
}

void AppLibraryStore::userDefaultsDidChange()
{
    const bool enabled = UpdateCheckService::Dependencies::updatesEnabled(m_defaults);
    if (enabled == m_updatesEnabled)
        return;
    publish(m_updatesEnabled, enabled, &AppLibraryStore::updatesEnabledChanged);
    if (!enabled) {
        // The handle stays: a later restart cancels it again, which does no harm.
        if (m_updateRefreshTask)
            m_updateRefreshTask->cancel();
        return;
    }
    restartUpdateCheck();
}

void AppLibraryStore::sourceDirectoriesDidChange(const QList<QUrl> &directories)
{
    publish(m_sourceDirectories, directories, &AppLibraryStore::sourceDirectoriesChanged);
    rescan();
}

QCoro::Task<void> AppLibraryStore::endRefreshRun(Scan scanned)
{
    keepScan(std::move(scanned));
    QPointer<AppLibraryStore> self(this);
    co_await rebuildRows();
    if (!self)
        co_return;
    restartRefreshTasks();
    if (--m_refreshRuns == 0)
        publish(m_isRefreshing, false, &AppLibraryStore::isRefreshingChanged);
}

void AppLibraryStore::beginRefreshing()
{
    ++m_refreshRuns;
    publish(m_isRefreshing, true, &AppLibraryStore::isRefreshingChanged);
}

template<typename Value, typename Signal>
void AppLibraryStore::publish(Value &field, std::type_identity_t<Value> value, Signal changedSignal)
{
    field = std::move(value);
    Q_EMIT(this->*changedSignal)(field);
    Q_EMIT changed();
}

} // namespace Quillmarten
