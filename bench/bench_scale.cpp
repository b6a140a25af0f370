// The library at a real user's scale: 2,000 generated bundles (572 with a feed, 286 from the App
// Store) and a 30,000-record catalog, through the real library store and the real main window
// (sidebar, table with its models and delegates, toolbar), shown offscreen and painted as the
// program paints it. The catalog comes as the program gets it: through the network client, over
// HTTP from a server on 127.0.0.1 that runs on a thread of its own, as the real server is another
// machine. Measured over several runs (medians printed), CPU time on every thread of the process:
// - warm load (every cache present), from the load to the first full table, against a baseline of
//   decoding the cached catalog as the program does and reading the three caches, timed in the same
//   run just before and just after the load; each of them starts with the memory freed before
//   given back, as a process that has just started holds none;
// - the longest time the main thread's event loop went without a turn during the warm load, a
//   catalog refresh and a rescan, and during the same warm load while (cores - 1) threads spin
//   beside it at normal priority, as on a desktop where something else is compiling;
// - the time that busy warm load takes to fill the table, against the quiet warm load's;
// - the cold fact phase (no application-info cache) at 2,000 apps against 1,000 apps;
// - resident memory after four catalog refreshes against after the first load.

#include "Backend/AnalyticsService.h"
#include "Backend/AnalyticsStore.h"
#include "Backend/AuthService.h"
#include "Backend/ReportService.h"
#include "BundleBuilder.h"
#include "BundleGenerator.h"
#include "CatalogGenerator.h"
#include "FakeFirebaseDatabaseClient.h"
#include "FakeSleeper.h"
#include "FakeWorkspace.h"
#include "MainPriorityWork.h"
#include "OfflineAuthClient.h"
#include "ProcessCPU.h"
#include "TestHttpServer.h"

#include "Inventory/AppLibraryStore.h"
#include "Inventory/CatalogService.h"
#include "Inventory/InstalledAppScanner.h"
#include "Inventory/SourceDirectoryStore.h"
#include "Logging/RotatingLogFile.h"
#include "Models/CatalogDecoder.h"
#include "Models/CatalogIndex.h"
#include "Platform/BackgroundThreads.h"
#include "Platform/CacheFile.h"
#include "Platform/FreedMemory.h"
#include "Platform/HttpClient.h"
#include "Platform/Parallel.h"
#include "Platform/UserDefaults.h"
#include "Updates/UpdateSourceRule.h"
#include "Views/Main/AppMatrixView.h"
#include "Views/Main/AppTableModel.h"
#include "Views/Main/ContentView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <optional>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace Quillmarten;
using namespace std::chrono_literals;

namespace {

constexpr int appCount = 2000;
constexpr int catalogSize = 30000;
constexpr int repetitions = 5;

bool hasFeed(int i)
{
    return i % 7 < 2;
}

bool fromAppStore(int i)
{
    return i % 7 == 2;
}

double residentMB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? double(fields.at(1).toLongLong()) * double(sysconf(_SC_PAGESIZE)) / 1048576.0
                             : 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Every feed offers version 2.0 at once, without a network.
class InstantFeeds : public SparkleAppcastClient
{
public:
    QCoro::Task<QList<AppcastItem>> fetchItems(QUrl, CancellationToken) override
    {
        AppcastItem item;
        item.version = QStringLiteral("200");
        item.shortVersionString = QStringLiteral("2.0");
        co_return QList<AppcastItem>{item};
    }
};

class InstantStore : public ITunesLookupClient
{
public:
    QCoro::Task<std::optional<ITunesLookupResult>> lookup(QString, CancellationToken) override
    {
        co_return ITunesLookupResult{QStringLiteral("2.0"), std::nullopt};
    }
};

// Serves the catalog document from a thread of its own, so that sending it costs the main thread
// nothing, as when the server is another machine.
class CatalogServer
{
public:
    explicit CatalogServer(const QByteArray &document)
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_context,
            [this, document] {
                m_server = std::make_unique<TestHttpServer>();
                m_server->setReply(QByteArrayLiteral("/apps.json"), TestHttpServer::Reply{200, {}, document});
                m_url = m_server->url(QStringLiteral("/apps.json"));
            },
            Qt::BlockingQueuedConnection);
    }
    ~CatalogServer()
    {
        QMetaObject::invokeMethod(
            &m_context, [this] { m_server.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    CatalogServer(const CatalogServer &) = delete;
    CatalogServer &operator=(const CatalogServer &) = delete;

    QUrl url() const { return m_url; }

private:
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<TestHttpServer> m_server;
    QUrl m_url;
};

struct Fixture
{
    QTemporaryDir dir;
    QList<QUrl> halfFolders; // the first 1,000 bundles
    QList<QUrl> allFolders;
    QByteArray catalogDocument;
    QString warmCaches;              // the folder of the three cache files after a complete cold run
    CatalogServer *server = nullptr; // serves catalogDocument

    QString path(const QString &name) const { return dir.filePath(name); }
};

Fixture &fixture();

// One window's worth of the program over a state folder of its own.
struct Session
{
    QString state;
    std::shared_ptr<RotatingLogFile> log;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<SourceDirectoryStore> sources;
    std::shared_ptr<CatalogService> catalog;
    std::unique_ptr<AppLibraryStore> store;
    std::shared_ptr<AuthService> auth;
    std::unique_ptr<ContentView> window;
    int expectedUpdates = 0;

    Session(const QString &stateFolder, const QList<QUrl> &folders, bool checkUpdates)
        : state(stateFolder)
    {
        log = std::make_shared<RotatingLogFile>(state + QStringLiteral("/logs"));
        defaults = std::make_unique<UserDefaults>(state + QStringLiteral("/settings.conf"));
        QStringList folderPaths;
        for (const QUrl &folder : folders)
            folderPaths.append(folder.toLocalFile());
        // A warm start finds these in the settings of the run before; writing a setting costs a
        // flush to the disk, which is no part of a load.
        if (defaults->stringListValue(SourceDirectoryStore::settingsKey()) != folderPaths)
            defaults->setValue(SourceDirectoryStore::settingsKey(), folderPaths);
        if (defaults->boolValue(QStringLiteral("checkAppUpdates")) != checkUpdates)
            defaults->setValue(QStringLiteral("checkAppUpdates"), checkUpdates);
        sources = std::make_unique<SourceDirectoryStore>(*defaults);
        const AppLogger catalogLog(LogCategory::catalog, log, Clock::system());
        catalog = std::make_shared<CatalogService>(
            fixture().server->url(), CatalogService::defaultRefreshInterval,
            QUrl::fromLocalFile(state + QStringLiteral("/catalog.json")),
            std::make_shared<NetworkHttpClient>(), Clock::system(), catalogLog);

        const AppLogger inventoryLog(LogCategory::inventory, log, Clock::system());
        AppInfoService::Dependencies info = AppInfoService::Dependencies::live();
        info.logger = inventoryLog;
        UpdateCheckService::Dependencies updates;
        updates.appcastClient = std::make_shared<InstantFeeds>();
        updates.lookupClient = std::make_shared<InstantStore>();
        updates.updateSource = &UpdateSourceRule::scanned;
        updates.installedBuild = &UpdateCheckService::Dependencies::bundleBuild;
        updates.currentArchitecture = QStringLiteral("arm64");
        updates.clock = Clock::system();
        updates.lookupSpacing = 0ms;
        updates.sleeper = Sleeper::system();
        UserDefaults *settings = defaults.get();
        updates.isEnabled = [settings] {
            return UpdateCheckService::Dependencies::updatesEnabled(*settings);
        };
        updates.logger = inventoryLog;

        std::shared_ptr<CatalogService> service = catalog;
        store = std::make_unique<AppLibraryStore>(
            AppLibraryStore::liveScan(state + QStringLiteral("/scan.json")),
            [service] { return service->load(); }, [service] { return service->refresh(); }, *sources,
            std::make_unique<LibraryService>(std::make_shared<FakeFirebaseDatabaseClient>()),
            std::make_unique<AppInfoService>(QUrl::fromLocalFile(state + QStringLiteral("/appinfo.json")),
                                             info),
            std::make_unique<UpdateCheckService>(QUrl::fromLocalFile(state + QStringLiteral("/updates.json")),
                                                 updates),
            *defaults);
        // The main window as the program makes it, over services that reach no server.
        auto database = std::make_shared<FakeFirebaseDatabaseClient>();
        auth = std::make_shared<AuthService>(database, offlineAuthClient(*defaults));
        ReportFlowServices services;
        services.auth = auth;
        services.reportService = std::make_shared<ReportService>(database);
        services.analytics = std::make_shared<AnalyticsService>(
            database, std::make_shared<UserDefaultsAnalyticsStore>(*defaults),
            DeviceSnapshot{QStringLiteral("Mac14,2"), std::nullopt, QStringLiteral("arm64"),
                           QStringLiteral("1.0")});
        ContentView::Environment environment;
        environment.workspace = std::make_shared<FakeWorkspace>();
        environment.sleeper = std::make_shared<FakeSleeper>();
        window = std::make_unique<ContentView>(*store, *defaults, services, environment);
        window->resize(1200, 760);
        const int count = int(folders.size()) * appCount / 2;
        for (int i = 0; i < count; ++i)
            expectedUpdates += checkUpdates && (hasFeed(i) || fromAppStore(i)) ? 1 : 0;
    }

    ~Session()
    {
        window.reset();
        auth.reset();
        store.reset();
    }

    // Shows the window, which starts the first load as the program's does.
    void show() const { window->show(); }

    const AppTableModel &table() const { return *window->table()->tableModel(); }

    // Every row shown, each with its facts and (where it has a channel) its update.
    bool tableIsFull(int rows) const
    {
        // Cheap tests first: this runs every few milliseconds on the thread being measured.
        const AppTableModel &shownTable = table();
        if (shownTable.rowCount() != rows || store->appInfoService().infoByPath().size() < rows)
            return false;
        int updates = 0;
        for (int row = 0; row < rows; ++row) {
            const AppRow &shown = shownTable.row(row);
            if (!shown.info)
                return false;
            updates += shown.update ? 1 : 0;
        }
        return updates == expectedUpdates;
    }
};

// The process's CPU time, the time that passed, and the longest stretch without a turn of the main
// thread's event loop, from start() to stop().
class LoadWatch
{
public:
    LoadWatch()
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(1);
        QObject::connect(&m_tick, &QTimer::timeout, [this] { lap(); });
    }

    void start()
    {
        m_longest = 0;
        m_cpu = processCPUms();
        m_elapsed.start();
        m_since.start();
        m_tick.start();
    }
    void stop()
    {
        lap();
        m_tick.stop();
        m_cpu = processCPUms() - m_cpu;
        m_wall = double(m_elapsed.nsecsElapsed()) / 1e6;
    }
    double cpuMs() const { return m_cpu; }
    double wallMs() const { return m_wall; }
    double longestMs() const { return m_longest; }

private:
    void lap()
    {
        m_longest = std::max(m_longest, double(m_since.nsecsElapsed()) / 1e6);
        m_since.restart();
    }

    QTimer m_tick;
    QElapsedTimer m_elapsed;
    QElapsedTimer m_since;
    double m_longest = 0;
    double m_cpu = 0;
    double m_wall = 0;
};

// Threads that spin at normal priority for as long as they live, each taking a core from the
// program as another program's work would.
class BusyThreads
{
public:
    explicit BusyThreads(int count)
    {
        for (int thread = 0; thread < count; ++thread) {
            m_threads.emplace_back([this] {
                while (!m_stop.load(std::memory_order_relaxed)) {
                }
            });
        }
    }
    ~BusyThreads() { m_stop = true; }
    BusyThreads(const BusyThreads &) = delete;
    BusyThreads &operator=(const BusyThreads &) = delete;

private:
    std::atomic<bool> m_stop = false;
    std::vector<std::jthread> m_threads; // declared last: joined before the flag goes
};

// Every core the program may run on but one is taken.
int busyThreadCount()
{
    return std::max(QThread::idealThreadCount() - 1, 1);
}

// Runs the event loop until `done` holds, checking every few milliseconds.
bool runUntil(const std::function<bool()> &done)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.start(5);
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(300s);
    const auto check = [&] {
        if (done())
            loop.quit();
    };
    QObject::connect(&poll, &QTimer::timeout, check);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

void settle(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

// Until no work of the program runs in the background, and the memory it freed has gone back;
// waitForDone() would end the pool's threads, which the program keeps.
void waitForBackgroundWork()
{
    if (!runUntil([] { return backgroundPool().activeThreadCount() == 0; }))
        std::printf("warning: the background work did not end\n");
    waitForMainPriorityWork();
}

// A warm start is a process of its own: every page it touches is new to it. In this process the
// threads' allocator arenas still hold the pages that the work before freed, and a load would
// reuse them: more of them on one core, where one background thread does all the work in the
// arena that held it last time, than on several, where the work spreads over threads whose arenas
// held other work, or whose pages went back meanwhile. So every phase whose CPU time is compared,
// the baseline as well as the load, starts once the memory freed before has gone back.
void startAfreshInMemory()
{
    waitForBackgroundWork();
    giveBackFreedMemory();
    waitForMainPriorityWork();
}

// What a warm start cannot do without, done as the program does it: the cached catalog decoded on
// a pool thread of its own, in as many parts at once as the program's decode, the index built
// there, what the last scan kept read on a pool thread as the scan reads it, and the two caches of
// facts and updates read on this thread. Like work on like threads: a pool thread's
// allocator arena grows a page at a time where the main thread's grows in larger steps, and the
// parts build their records in arenas of their own. Returns the CPU time of every thread.
double timeBaseline(const QString &state)
{
    startAfreshInMemory();
    const double start = processCPUms();
    const std::unique_ptr<QThreadPool> decodePool = makeBackgroundPool(1);
    // Waited for on a semaphore: a future's wait may take the work onto this thread.
    std::optional<CatalogIndex> decoded;
    QHash<QString, ScannedBundle> scanned;
    std::binary_semaphore done(0);
    startAtLowPriority(*decodePool, [&] {
        decoded.emplace(
            decodeCatalog(CacheFile::read(state + QStringLiteral("/catalog.json")), parallelParts()));
        scanned = ScannedBundle::readFile(state + QStringLiteral("/scan.json"));
        done.release();
    });
    done.acquire();
    const CatalogIndex &index = *decoded;
    const auto info =
        AppInfoCacheEntry::decodeCacheFile(CacheFile::read(state + QStringLiteral("/appinfo.json")));
    const auto updates =
        UpdateInfo::decodeCacheFile(CacheFile::read(state + QStringLiteral("/updates.json")));
    const double cpu = processCPUms() - start;
    if (index.apps.size() != catalogSize || info.size() != appCount || updates.isEmpty() ||
        scanned.size() != appCount)
        std::printf("warning: the caches are not complete (%lld records, %lld facts, %lld updates, %lld "
                    "bundles)\n",
                    static_cast<long long>(index.apps.size()), static_cast<long long>(info.size()),
                    static_cast<long long>(updates.size()), static_cast<long long>(scanned.size()));
    return cpu;
}

void copyFiles(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    // The settings too, with the usage-counter bookkeeping of the launch before.
    for (const QString &name :
         {QStringLiteral("appinfo.json"), QStringLiteral("updates.json"), QStringLiteral("scan.json"),
          QStringLiteral("catalog.json"), QStringLiteral("settings.conf")}) {
        QFile::remove(to + u'/' + name);
        QFile::copy(from + u'/' + name, to + u'/' + name);
    }
}

QVariantMap bundleInfo(int i, const GeneratedCatalog &catalog, const QString &executable)
{
    QVariantMap info = infoFor(i, executable);
    if (!hasFeed(i))
        info.remove(QStringLiteral("SUFeedURL"));
    // Half of the applications are in the catalog, known by identifier or by name.
    if (i % 2 == 0) {
        const GeneratedRecord &record = catalog.records.at((qsizetype(i) * 13) % catalog.records.size());
        info.insert(QStringLiteral("CFBundleDisplayName"), record.name);
        info.insert(QStringLiteral("CFBundleName"), record.name);
        if (i % 4 == 0)
            info.insert(QStringLiteral("CFBundleIdentifier"), record.bundleId);
    }
    return info;
}

Fixture &fixture()
{
    static Fixture f;
    if (!f.allFolders.isEmpty())
        return f;
    const GeneratedCatalog catalog = generateCatalogWithRecords(catalogSize, 7);
    f.catalogDocument = catalog.document;
    for (int half = 0; half < 2; ++half) {
        const QString folder = f.path(QStringLiteral("Applications %1").arg(half));
        QDir().mkpath(folder);
        for (int i = half * appCount / 2; i < (half + 1) * appCount / 2; ++i) {
            BundleBuilder builder = generatedBundle(i, bundleInfo(i, catalog, generatedExecutable(i)));
            if (fromAppStore(i))
                builder.receipt();
            builder.build(folder);
        }
        f.allFolders.append(QUrl::fromLocalFile(folder));
    }
    f.halfFolders = f.allFolders.mid(0, 1);
    return f;
}

// One complete cold run leaves the caches a warm start finds; they are written when it ends.
void prepareWarmCaches()
{
    Fixture &f = fixture();
    const QString state = f.path(QStringLiteral("warm"));
    QDir(state).removeRecursively();
    QDir().mkpath(state);
    {
        Session session(state, f.allFolders, true);
        session.show();
        if (!runUntil([&] { return session.tableIsFull(appCount); }))
            std::printf("warning: the cold run did not fill the table\n");
    }
    f.warmCaches = state;
}

// Shows the window, which starts the load, and runs the event loop until the table is full.
void showUntilFull(const Session &session, const char *load)
{
    session.show();
    if (!runUntil([&] { return session.tableIsFull(appCount); }))
        std::printf("warning: the %s did not fill the table\n", load);
}

struct WarmRun
{
    double loadMs = 0;
    double loadCPU = 0;
    double loadLongest = 0;
    double baselineCPU = 0;
    double refreshLongest = 0;
    double rescanLongest = 0;
    double memoryAfterLoad = 0;
    double memoryAfterRefreshes = 0;
};

WarmRun warmRun(int number)
{
    Fixture &f = fixture();
    const QString state = f.path(QStringLiteral("run%1").arg(number));
    copyFiles(f.warmCaches, state);
    WarmRun run;

    // The baseline is timed just before the load and again just after it, and the mean taken, so
    // that the machine's load drifting between the two sides weighs less. Nothing runs between
    // the two but the load, so both read the caches as the load found them.
    const double baselineBefore = timeBaseline(state);

    startAfreshInMemory();
    LoadWatch watch;
    watch.start();
    auto session = std::make_unique<Session>(state, f.allFolders, true);
    showUntilFull(*session, "warm load");
    watch.stop();
    run.loadMs = watch.wallMs();
    run.loadCPU = watch.cpuMs();
    run.loadLongest = watch.longestMs();
    // Let the background work of the load settle before the memory is read: the program frees
    // what it let go of on the background pool, which a loaded machine may reach only later.
    settle(200ms);
    waitForBackgroundWork();
    run.memoryAfterLoad = residentMB();
    run.baselineCPU = (baselineBefore + timeBaseline(state)) / 2;

    for (int refresh = 0; refresh < 4; ++refresh) {
        // A failed fetch falls back on the cache, which it leaves as it was.
        const std::optional<QDateTime> cached = session->catalog->cacheModificationDate();
        watch.start();
        QCoro::Task<void> refreshed = session->store->refresh();
        runUntil([&] { return refreshed.isReady() && session->tableIsFull(appCount); });
        watch.stop();
        if (session->catalog->cacheModificationDate() == cached)
            std::printf("warning: a refresh did not fetch the catalog\n");
        if (refresh == 0)
            run.refreshLongest = watch.longestMs();
    }
    settle(500ms);
    waitForBackgroundWork();
    run.memoryAfterRefreshes = residentMB();

    watch.start();
    QCoro::Task<void> rescanned = session->store->rescan();
    runUntil([&] { return rescanned.isReady() && session->tableIsFull(appCount); });
    watch.stop();
    run.rescanLongest = watch.longestMs();

    session.reset();
    QDir(state).removeRecursively();
    return run;
}

struct BusyRun
{
    double loadMs = 0;
    double longest = 0;
};

// A warm load while every core but one is taken by threads that spin at normal priority: the time
// to a full table and the longest main-thread block.
BusyRun busyWarmLoad(int number)
{
    Fixture &f = fixture();
    const QString state = f.path(QStringLiteral("busy%1").arg(number));
    copyFiles(f.warmCaches, state);
    BusyRun run;
    {
        const BusyThreads busy(busyThreadCount());
        LoadWatch watch;
        watch.start();
        const Session session(state, f.allFolders, true);
        showUntilFull(session, "busy warm load");
        watch.stop();
        run.loadMs = watch.wallMs();
        run.longest = watch.longestMs();
    }
    settle(200ms);
    waitForBackgroundWork();
    QDir(state).removeRecursively();
    return run;
}

// CPU time from the start of the load until every row shows its facts, with no application-info
// cache. The fact phase starts as soon as the scan is in, while the catalog is still decoding, so
// the load's own work, the catalog's decode with it, is counted too.
double coldFactPhase(int number, const QList<QUrl> &folders, int apps)
{
    Fixture &f = fixture();
    const QString state = f.path(QStringLiteral("cold%1-%2").arg(number).arg(apps));
    copyFiles(f.warmCaches, state);
    QFile::remove(state + QStringLiteral("/appinfo.json"));
    waitForBackgroundWork();
    Session session(state, folders, false);
    double start = 0;
    QObject::connect(session.store.get(), &AppLibraryStore::phaseChanged, [&](const LoadPhase &phase) {
        if (phase.kind == LoadPhase::Kind::loading)
            start = processCPUms();
    });
    session.show();
    if (!runUntil([&] { return start > 0 && session.tableIsFull(apps); }))
        std::printf("warning: the cold fact phase did not fill the table\n");
    const double cpu = processCPUms() - start;
    return cpu;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("quillmarten.*=false"));
    std::printf("preparing %d bundles and a %d-record catalog...\n", appCount, catalogSize);
    CatalogServer server(fixture().catalogDocument);
    fixture().server = &server;
    std::printf("the catalog comes through the network client: %.1f MB over HTTP from %s\n",
                double(fixture().catalogDocument.size()) / 1e6, qPrintable(server.url().toString()));
    prepareWarmCaches();

    std::vector<double> loadCPU, baselineCPU, loadRatio, loadLongest, refreshLongest, rescanLongest,
        memoryRatio;
    std::vector<double> cold1000, cold2000, coldRatio, busyLongest, quietLoadMs, busyLoadMs, busyRatio;
    for (int run = 0; run < repetitions; ++run) {
        const WarmRun warm = warmRun(run);
        loadCPU.push_back(warm.loadCPU);
        baselineCPU.push_back(warm.baselineCPU);
        loadRatio.push_back(warm.loadCPU / warm.baselineCPU);
        loadLongest.push_back(warm.loadLongest);
        refreshLongest.push_back(warm.refreshLongest);
        rescanLongest.push_back(warm.rescanLongest);
        memoryRatio.push_back(warm.memoryAfterRefreshes / warm.memoryAfterLoad);
        const double half = coldFactPhase(run, fixture().halfFolders, appCount / 2);
        const double all = coldFactPhase(run, fixture().allFolders, appCount);
        cold1000.push_back(half);
        cold2000.push_back(all);
        coldRatio.push_back(all / half);
        const BusyRun busy = busyWarmLoad(run);
        busyLongest.push_back(busy.longest);
        quietLoadMs.push_back(warm.loadMs);
        busyLoadMs.push_back(busy.loadMs);
        busyRatio.push_back(busy.loadMs / warm.loadMs);
        std::printf(
            "run %d: warm load %.0f ms CPU (baseline %.0f ms), full table after %.0f ms (busy %.0f ms); "
            "longest block: load %.0f ms, refresh %.0f ms, rescan %.0f ms, busy load %.0f ms; memory %.0f MB "
            "-> %.0f MB; cold facts %.0f ms (1,000) / %.0f ms (2,000)\n",
            run + 1, warm.loadCPU, warm.baselineCPU, warm.loadMs, busy.loadMs, warm.loadLongest,
            warm.refreshLongest, warm.rescanLongest, busy.longest, warm.memoryAfterLoad,
            warm.memoryAfterRefreshes, half, all);
    }

    const std::string threadText = threadCount();
    const char *const threads = threadText.c_str();
    std::printf("\nmedians of %d runs:\n", repetitions);
    std::printf(
        "warm load, CPU time of every thread: baseline (catalog decode + three caches) %.0f ms, program %.0f "
        "ms, ratio %.2f (target 1.5), %s\n",
        median(baselineCPU), median(loadCPU), median(loadRatio), threads);
    std::printf("longest main-thread block, the main window painted: warm load %.0f ms, a new catalog "
                "(Refresh Catalog) %.0f ms, Rescan %.0f ms (target 100 each)\n",
                median(loadLongest), median(refreshLongest), median(rescanLongest));
    std::printf(
        "longest main-thread block, the main window painted, with %d busy threads spinning beside it at "
        "normal priority: warm load %.0f ms (runs %.0f-%.0f ms; target 100)\n",
        busyThreadCount(), median(busyLongest), *std::min_element(busyLongest.begin(), busyLongest.end()),
        *std::max_element(busyLongest.begin(), busyLongest.end()));
    std::printf("busy warm load, time to a filled table with %d busy threads spinning beside it at normal "
                "priority: %.0f ms, quiet %.0f ms, ratio %.2f (runs %.2f-%.2f; target 2.5), %s\n",
                busyThreadCount(), median(busyLoadMs), median(quietLoadMs), median(busyRatio),
                *std::min_element(busyRatio.begin(), busyRatio.end()),
                *std::max_element(busyRatio.begin(), busyRatio.end()), threads);
    std::printf(
        "cold fact phase, CPU time of every thread: 1,000 apps %.0f ms, 2,000 apps %.0f ms, ratio %.2f "
        "(target 2.2), %s\n",
        median(cold1000), median(cold2000), median(coldRatio), threads);
    std::printf(
        "resident memory after four refreshes against after the first load: ratio %.2f (target 1.15), "
        "%s\n",
        median(memoryRatio), threads);
    return 0;
}
