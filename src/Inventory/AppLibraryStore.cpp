#include "Inventory/AppLibraryStore.h"

#include "Backend/LiveFirebaseDatabaseClient.h"
#include "Inventory/CatalogService.h"
#include "Inventory/InstalledAppScanner.h"
#include "Inventory/RowBuilder.h"
#include "Inventory/SourceDirectoryStore.h"
#include "Models/Constants.h"
#include "Platform/Error.h"
#include "Platform/HttpClient.h"
#include "Platform/UserDefaults.h"

#include <QCoroTimer>
#include <QPointer>

#include <chrono>
#include <exception>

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
          liveScan(), [catalog] { return catalog->load(); }, [catalog] { return catalog->refresh(); },
          sourceStore, std::make_unique<LibraryService>(std::make_shared<LiveFirebaseDatabaseClient>()),
          nullptr, nullptr, UserDefaults::standard(), parent)
{}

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
    m_updatesEnabled = UpdateCheckService::Dependencies::updatesEnabled(m_defaults);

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
    connect(m_appInfoService.get(), &AppInfoService::infoByPathChanged, this,
            [this](const AppInfoMap &infoByPath) { patchRows(&AppRow::info, infoByPath); });
    connect(m_updateCheckService.get(), &UpdateCheckService::updateByPathChanged, this,
            [this](const UpdateInfoMap &updateByPath) { patchRows(&AppRow::update, updateByPath); });
    connect(&m_defaults, &UserDefaults::changed, this, &AppLibraryStore::userDefaultsDidChange);
}

// The background refreshes are not cancelled: a cancelled run would only stop early, and each
// service checks that it is still there after every wait.
AppLibraryStore::~AppLibraryStore() = default;

AppLibraryStore::ScanOperation AppLibraryStore::liveScan()
{
    return
        [](QList<QUrl> folders) -> QCoro::Task<QList<InstalledApp>> { co_return scanInstalledApps(folders); };
}

QCoro::Task<void> AppLibraryStore::load()
{
    if (m_phase.kind != LoadPhase::Kind::idle)
        co_return;
    publish(m_phase, LoadPhase::loading(), &AppLibraryStore::phaseChanged);

    QPointer<AppLibraryStore> self(this);
    QCoro::Task<Scan> scan = runScanOnNextTurn();
    std::optional<CatalogIndex> index;
    std::optional<QString> failure;
    try {
        index = co_await m_loadCatalog();
    } catch (...) {
        failure = currentErrorDescription();
    }
    Scan scanned = co_await std::move(scan);
    if (!self)
        co_return;

    keepScan(std::move(scanned));
    useCatalog(std::move(index));
    publish(m_lastError, std::move(failure), &AppLibraryStore::lastErrorChanged);
    rebuildRows();
    publish(m_phase, LoadPhase::loaded(), &AppLibraryStore::phaseChanged);
    restartRefreshTasks();
}

QCoro::Task<void> AppLibraryStore::rescan()
{
    beginRefreshing();
    QPointer<AppLibraryStore> self(this);
    Scan scanned = co_await runScan();
    if (self)
        endRefreshRun(std::move(scanned));
}

QCoro::Task<void> AppLibraryStore::refresh()
{
    beginRefreshing();
    QPointer<AppLibraryStore> self(this);
    QCoro::Task<Scan> scan = runScanOnNextTurn();
    try {
        CatalogIndex index = co_await m_refreshCatalog();
        if (self) {
            useCatalog(std::move(index));
            publish(m_lastError, std::nullopt, &AppLibraryStore::lastErrorChanged);
        }
    } catch (...) {
        if (self)
            publish(m_lastError, currentErrorDescription(), &AppLibraryStore::lastErrorChanged);
    }
    Scan scanned = co_await std::move(scan);
    if (self)
        endRefreshRun(std::move(scanned));
}

void AppLibraryStore::applyCreatedApp(const CreatedApp &created)
{
    if (!created.catalogApp)
        return;
    CatalogApps records = m_catalog ? m_catalog->index().apps : CatalogApps();
    records.insert(created.catalogApp->slug, *created.catalogApp);
    useCatalog(CatalogIndex(std::move(records)));
    rebuildRows();
}

void AppLibraryStore::rebuildRows()
{
    publish(m_rows,
            buildRows(m_installedApps, m_catalog, m_appInfoService->infoByPath(),
                      m_updateCheckService->updateByPath()),
            &AppLibraryStore::rowsChanged);
}

QCoro::Task<AppLibraryStore::Scan> AppLibraryStore::runScan()
{
    Scan scan;
    scan.number = ++m_scansStarted;
    scan.apps = co_await m_scan(m_sourceDirectories);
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

void AppLibraryStore::useCatalog(std::optional<CatalogIndex> index)
{
    if (index)
        m_catalog.emplace(std::move(*index));
    else
        m_catalog.reset();
}

void AppLibraryStore::keepScan(Scan scan)
{
    // Runs overlap and end in any order; an older scan must not bring back what a newer one
    // no longer found.
    if (scan.number <= m_keptScan)
        return;
    m_keptScan = scan.number;
    m_installedApps = std::move(scan.apps);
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

template<typename Value, typename Map>
void AppLibraryStore::patchRows(std::optional<Value> AppRow::*field, const Map &byPath)
{
    QList<AppRow> patched = m_rows;
    for (AppRow &row : patched) {
        const auto entry = byPath.constFind(row.id());
        row.*field = entry == byPath.constEnd() ? std::nullopt : std::optional<Value>(*entry);
    }
    publish(m_rows, std::move(patched), &AppLibraryStore::rowsChanged);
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

void AppLibraryStore::endRefreshRun(Scan scanned)
{
    keepScan(std::move(scanned));
    rebuildRows();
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
