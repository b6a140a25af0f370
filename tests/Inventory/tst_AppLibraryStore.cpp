/*
 * Tests a store that joins a scan of the source folders, a catalog load or refresh, an app-info
 * service, an update check service and a library service into one list of matched rows. A Harness
 * builds the store over calls the test answers by index, held inspections, fake feeds and a fake
 * clock, all in a temporary folder. It turns the store's signals into event strings. The tests
 * answer scans and catalog calls in chosen orders, then check phases, rows, errors, the refreshing
 * flag, cache files and how many times rows are published. Each test calls Harness::make before it
 * uses the store.
 */
#include "CatalogRecordBuilder.h"
#include "FakeClock.h"
#include "FakeFirebaseDatabaseClient.h"
#include "FakeITunesLookupClient.h"
#include "FakeSleeper.h"
#include "FakeSparkleAppcastClient.h"
#include "HeldInspections.h"
#include "InstalledAppFixture.h"
#include "Inventory/AppLibraryStore.h"
#include "Inventory/RowBuilder.h"
#include "Inventory/SourceDirectoryStore.h"
#include "Logging/RotatingLogFile.h"
#include "Models/MacOSVersionTable.h"
#include "PendingCalls.h"
#include "Platform/BackgroundThreads.h"
#include "Platform/Error.h"
#include "Platform/FileIdentity.h"
#include "Platform/UserDefaults.h"
#include "TaskResult.h"
#include "TestFiles.h"

#include <QJsonObject>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

using namespace Quillmarten;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// QTest::addColumn and QFETCH can only carry types known to the meta-type system, so these
// declarations let the data rows hold optionals and catalog indexes.
Q_DECLARE_METATYPE(std::optional<QVariant>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(Quillmarten::CatalogIndex)

namespace {

// This key holds the update switch in the settings. The construction test sets it to false and
// then expects updatesEnabled() to be false.
const QString updatesKey = u"checkAppUpdates"_s;

// Alpha and Beta have bundle identifiers, so a catalog record carrying the same identifier can
// match them.
const InstalledApp alpha = installedApp(u"Alpha"_s, u"com.example.alpha"_s);
const InstalledApp beta = installedApp(u"Beta"_s, u"com.example.beta"_s);
// Gamma has no bundle identifier, and its row shows no match in every expectation below.
const InstalledApp gammaApp = installedApp(u"Gamma"_s, std::nullopt);

QString pathOf(const InstalledApp &installed)
{
    // This text is the key under which the info and update services, the feed sources and the
    // cache files hold each application.
    return bundlePathText(installed.path);
}

// Each record carries a single bundle identifier, which the catalog index matches against an
// installed application's identifier.
CatalogApp record(const QString &slug, const QString &name, const QString &bundleId)
{
    CatalogApp catalogApp;
    catalogApp.slug = slug;
    catalogApp.name = name;
    catalogApp.bundleIdOsx = QStringList{bundleId};
    return catalogApp;
}

// The catalog holds only Alpha's record, so after a load with it Alpha matches "alpha" and Beta
// stays unmatched.
const CatalogIndex alphaCatalog = catalogIndex({record(u"alpha"_s, u"Alpha"_s, u"com.example.alpha"_s)});

// Row by row: the bundle path and the matched slug ("-" without a match).
QStringList matches(const QList<AppRow> &rows)
{
    // Each entry takes the row id's file name without its suffix, so under alphaCatalog the rows
    // for Alpha and Beta read "Alpha:alpha" and "Beta:-".
    QStringList described;
    for (const AppRow &row : rows)
        described.append(QFileInfo(row.id()).completeBaseName() + u':' +
                         (row.match ? row.match->catalogApp.slug : u"-"_s));
    return described;
}

// A store over fake scan and catalog operations that the test answers one by one, an
// application-info service over held inspections and an update check over fake feeds, with
// every file in a temporary folder.
// The settings file of a harness, holding `contents` when given.
QString settingsFileIn(const QTemporaryDir &folder, const std::optional<QByteArray> &contents)
{
    const QString path = folder.filePath(u"settings.conf"_s);
    // A nullopt leaves no file to read. If a write fails, qFatal ends the whole test run instead
    // of letting a harness start with the wrong settings.
    if (contents && !writeFile(path, *contents))
        qFatal("the settings file could not be written");
    return path;
}

// folder is declared first because defaults and log build their paths from it in their
// initializers. Being declared first, it is also destroyed last, after every member that uses its
// files.
struct Harness
{
    QTemporaryDir folder;
    UserDefaults defaults;
    std::unique_ptr<SourceDirectoryStore> sourceStore;
    // Each scan call records the folder list it was given in arguments. The test answers a call by
    // its index, in the order the store made the calls.
    PendingCalls<QList<InstalledApp>, QList<QUrl>> scans;
    // load() draws its catalog from loads and refresh() from refreshes, so the tests can tell
    // which path asked for a catalog by counting each one.
    PendingCalls<CatalogIndex> loads;
    PendingCalls<CatalogIndex> refreshes;

    // The info service's inspections run on this pool, not on the global one, so the destructor
    // can wait for exactly these.
    QThreadPool pool;
    // While hold is set, inspections block until the test releases them. This lets a test fix the
    // moment facts reach the rows, or keep them from arriving at all.
    HeldInspections inspections;
    std::shared_ptr<RotatingLogFile> log = std::make_shared<RotatingLogFile>(folder.filePath(u"logs"_s));
    std::shared_ptr<FakeSparkleAppcastClient> feeds = std::make_shared<FakeSparkleAppcastClient>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    QHash<QString, UpdateSource> sources; // by bundle path
    // Every start of an update check, among the store's own events.
    QStringList events;

    std::shared_ptr<FakeFirebaseDatabaseClient> database = std::make_shared<FakeFirebaseDatabaseClient>();
    // make moves library into the store and leaves it null afterwards. libraryService keeps the
    // raw pointer for the tests that call the service directly.
    std::unique_ptr<LibraryService> library = std::make_unique<LibraryService>(database);
    LibraryService *libraryService = library.get();
    // make fills these two pointers. They point into services the store owns, so they are valid
    // only while store exists.
    AppInfoService *appInfo = nullptr;
    UpdateCheckService *updates = nullptr;
    // With useMatchCache, the store keeps its matches in matchesPath(); the stamps are the ones
    // the catalog files would have.
    bool useMatchCache = false;
    // usableCatalog is what the MatchCache's first callback returns and loadedCatalog what its
    // second returns. A nullopt stands for no catalog file, and with it the tests expect no
    // matches file to be used or written.
    std::optional<QString> usableCatalog;
    std::optional<QString> loadedCatalog;
    // The harness keeps its own reference to the cache. The tests can then reset the store and the
    // cache in turn, and a write that is only scheduled is made as the last owner lets go.
    std::shared_ptr<MatchCache> matchCache;
    std::unique_ptr<AppLibraryStore> store;

    // With no settings file, the folder's "Applications" directory becomes the one source folder.
    Harness()
        : Harness(std::nullopt)
    {}

    // Settings that start from a file holding `settingsFile`; without one, with the test's folder
    // as the one source folder.
    explicit Harness(const std::optional<QByteArray> &settingsFile)
        : defaults(settingsFileIn(folder, settingsFile))
    {
        // Two runs of four inspections may wait at once, whatever the machine's core count.
        pool.setMaxThreadCount(8);
        // With a settings file, the folders it holds are left alone. Without one, the key is
        // written before sourceStore is built, so the store reads the harness's folder from the
        // start.
        if (!settingsFile)
            defaults.setValue(SourceDirectoryStore::settingsKey(),
                              QStringList{folder.filePath(u"Applications"_s)});
        // SourceDirectoryStore reads defaults when it is built, so it has to come after the folder
        // key is written.
        sourceStore = std::make_unique<SourceDirectoryStore>(defaults);
    }

    ~Harness()
    {
        // Resetting the store first ends its services before the inspections they started are
        // released.
        store.reset();
        inspections.releaseAll();
        // waitForDone would block on any inspection still held, which is why releaseAll comes
        // first. No worker then outlives the members it uses.
        pool.waitForDone();
    }

    // This builds the three services and the store. Each time it is called it replaces store,
    // appInfo and updates.
    AppLibraryStore &make()
    {
        // One logger, with the fake clock, serves the info service, the update service and the
        // match cache. patchingRows reads its log file to count finished checks.
        const AppLogger logger(LogCategory::inventory, log, clock);
        auto infoService = std::make_unique<AppInfoService>(
            QUrl::fromLocalFile(folder.filePath(u"appinfo.json"_s)), inspections.dependencies(&pool, logger));
        appInfo = infoService.get();

        UpdateCheckService::Dependencies updateDependencies;
        updateDependencies.appcastClient = feeds;
        updateDependencies.lookupClient = std::make_shared<FakeITunesLookupClient>();
        // Only bundle paths that offerUpdate put in sources get a feed. Every other application
        // has no update source.
        updateDependencies.updateSource = [this](const InstalledApp &app) -> std::optional<UpdateSource> {
            const auto source = sources.constFind(bundlePathText(app.path));
            return source == sources.constEnd() ? std::nullopt : std::optional(*source);
        };
        // No installed build is reported for any bundle.
        updateDependencies.installedBuild = [](const QUrl &) -> std::optional<QString> {
            return std::nullopt;
        };
        updateDependencies.currentArchitecture = u"arm64"_s;
        updateDependencies.clock = clock;
        // The sleeper ends every wait at once, so the update service's pauses cost the tests no
        // time.
        auto sleeper = std::make_shared<FakeSleeper>();
        sleeper->completeImmediately = true;
        updateDependencies.sleeper = sleeper;
        // Each time the service asks whether checks are on, an "update check" event is appended
        // before the switch is read. The tests count these events as starts of an update check,
        // whether the switch is on or off.
        updateDependencies.isEnabled = [this] {
            events.append(u"update check"_s);
            return UpdateCheckService::Dependencies::updatesEnabled(defaults);
        };
        updateDependencies.logger = logger;
        auto updateService = std::make_unique<UpdateCheckService>(
            QUrl::fromLocalFile(folder.filePath(u"updates.json"_s)), updateDependencies);
        updates = updateService.get();

        // The store makes its scans, loads and refreshes through these lambdas, so each call
        // becomes a pending entry the test answers by index. The store takes ownership of the
        // library, info and update services, but sourceStore stays with the harness.
        store = std::make_unique<AppLibraryStore>(
            [this](QList<QUrl> folders) { return everythingRead(scans.call(std::move(folders))); },
            [this] { return loads.call(); }, [this] { return refreshes.call(); }, *sourceStore,
            std::move(library), std::move(infoService), std::move(updateService), defaults);
        // The match cache reads matches.json and writes it again. Its two callbacks return the
        // catalog stamps in usableCatalog and loadedCatalog.
        if (useMatchCache) {
            matchCache = std::make_shared<MatchCache>(
                matchesPath(), [this] { return usableCatalog; }, [this] { return loadedCatalog; }, logger);
            store->setMatchCache(matchCache);
        }
        // record connects only once the store exists, so events holds only what happens after
        // make.
        record();
        return *store;
    }

    QString matchesPath() const { return folder.filePath(u"matches.json"_s); }

    // Answers the first load's catalog: Alpha's, or a failure.
    void answerLoad(bool fails)
    {
        // The failure message is the text the tests later expect in lastError and in the
        // "lastError" event.
        if (fails)
            loads.fail(0, NetworkError(u"network.unreachable"_s, u"The catalog is unreachable."_s));
        else
            loads.succeed(0, alphaCatalog);
    }

    void record()
    {
        // The names are looked up by the numeric value of phase.kind, so they have to follow the
        // order of that enumeration.
        QObject::connect(store.get(), &AppLibraryStore::phaseChanged, [this](const LoadPhase &phase) {
            static const QStringList names{u"idle"_s, u"loading"_s, u"loaded"_s, u"failed"_s};
            events.append(u"phase "_s + names.at(int(phase.kind)));
        });
        QObject::connect(store.get(), &AppLibraryStore::rowsChanged, [this](const QList<AppRow> &rows) {
            // A publication of Alpha matched and Beta unmatched is recorded as "rows Alpha:alpha
            // Beta:-".
            events.append(u"rows "_s + matches(rows).join(u' '));
        });
        QObject::connect(store.get(), &AppLibraryStore::lastErrorChanged,
                         [this](const std::optional<QString> &error) {
                             events.append(u"lastError "_s + error.value_or(u"none"_s));
                         });
        QObject::connect(store.get(), &AppLibraryStore::isRefreshingChanged, [this](bool refreshing) {
            events.append(u"isRefreshing "_s + (refreshing ? u"true"_s : u"false"_s));
        });
    }

    // The scan call the store has made last, once it has made `count` calls.
    bool waitForScans(qsizetype count)
    {
        // qWaitFor spins the event loop until the count is exactly count, or until its timeout,
        // and then returns false. If more scans have already been made, it waits out the timeout.
        return QTest::qWaitFor([&] { return scans.count() == count; });
    }

    // Both cache files, holding facts and a fresh offer of version 2.0 for each of `installed`.
    bool writeCachedResults(const QList<InstalledApp> &installed)
    {
        AppInfoService::Cache facts;
        UpdateInfoMap updates;
        // Each entry stores the app's own version with 4096 bytes of facts, plus an update entry
        // offering 2.0 checked at the clock's current time. The services therefore find both
        // results current for the scanned applications.
        for (const InstalledApp &app : installed) {
            AppInfo info;
            info.sizeBytes = 4096;
            facts.insert(pathOf(app), AppInfoCacheEntry{app.version, std::nullopt, info});
            UpdateInfo update;
            update.latestVersion = u"2.0"_s;
            update.installedVersion = app.version;
            update.checkedAt = clock->now();
            updates.insert(pathOf(app), update);
        }
        // The && stops at the first failed write, and the result is false if either file could not
        // be written.
        return writeFile(folder.filePath(u"appinfo.json"_s), AppInfoCacheEntry::encodeCacheFile(facts)) &&
               writeFile(folder.filePath(u"updates.json"_s), UpdateInfo::encodeCacheFile(updates));
    }

    // A feed that offers version 2.0 of `installed`.
    void offerUpdate(const InstalledApp &installed)
    {
        const QUrl feed(u"https://feeds.example/"_s + installed.name + u".xml"_s);
        sources.insert(pathOf(installed), UpdateSource::sparkle(feed));
        AppcastItem item;
        // The item carries build "200" with the short version "2.0". The update entries the tests
        // expect report latestVersion "2.0".
        item.version = u"200"_s;
        item.shortVersionString = u"2.0"_s;
        feeds->feeds.insert(feed.toString(), {item});
    }

    // A first load that scans `apps` and gets `index`, run to its end.
    void loadWith(const QList<InstalledApp> &apps, const CatalogIndex &index)
    {
        // startTask returns a flag the tests dereference to see whether the task has ended. This
        // load's scan is the one after those already made, so it and the latest load are answered
        // by count - 1.
        const auto finished = startTask(store->load());
        QVERIFY(waitForScans(scans.count() + 1));
        scans.succeed(scans.count() - 1, apps);
        loads.succeed(loads.count() - 1, index);
        QTRY_VERIFY(*finished);
    }
};

} // namespace

class AppLibraryStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The update switch is turned off before make, so the store reads it as off from the first
    // moment.
    void construction()
    {
        Harness harness;
        harness.defaults.setValue(updatesKey, false);
        AppLibraryStore &store = harness.make();
        QCOMPARE(store.phase(), LoadPhase::idle());
        QVERIFY(store.rows().isEmpty());
        QVERIFY(!store.isRefreshing());
        QVERIFY(!store.lastError());
        // The store reports the folder list and the services it was handed, not copies of its own.
        QCOMPARE(store.sourceDirectories(), harness.sourceStore->directories());
        QVERIFY(!store.updatesEnabled());
        QCOMPARE(&store.appInfoService(), harness.appInfo);
        QCOMPARE(&store.library(), harness.libraryService);
        QCOMPARE(&store.sourceStore(), harness.sourceStore.get());
        // Nothing is scanned or loaded until asked.
        QTest::qWait(10);
        QCOMPARE(harness.scans.count(), 0);
        QCOMPARE(harness.loads.count(), 0);
        QVERIFY(harness.events.isEmpty());
    }

    void loadRunsFromIdleOnly()
    {
        Harness harness;
        AppLibraryStore &store = harness.make();

        const auto first = startTask(store.load());
        // The phase turns to loading as soon as load() starts, before any call is answered.
        QCOMPARE(store.phase(), LoadPhase::loading());
        // A second call does not wait for the first.
        const auto second = startTask(store.load());
        // The second load finds the store already loading and ends at once, with no rows yet.
        QVERIFY(*second);
        QVERIFY(store.rows().isEmpty());

        // The scan starts once the catalog is being loaded, with the folders of that moment.
        QCOMPARE(harness.loads.count(), 1);
        QVERIFY(harness.waitForScans(1));
        QCOMPARE(harness.scans.arguments.at(0), harness.sourceStore->directories());
        harness.loads.succeed(0, alphaCatalog);
        QTest::qWait(10);
        // The catalog alone does not end the load; it waits for the scan as well.
        QVERIFY(!*first);
        harness.scans.succeed(0, {alpha, beta});
        QTRY_VERIFY(*first);
        QCOMPARE(store.phase(), LoadPhase::loaded());
        // Alpha matches alphaCatalog's one record, and Beta has none.
        QCOMPARE(matches(store.rows()), QStringList({u"Alpha:alpha"_s, u"Beta:-"_s}));

        // After the load, load does nothing at all.
        const auto third = startTask(store.load());
        // Once loaded, load() ends at once, and no call counter moves.
        QVERIFY(*third);
        QTest::qWait(10);
        QCOMPARE(harness.scans.count(), 1);
        QCOMPARE(harness.loads.count(), 1);
        QCOMPARE(store.phase(), LoadPhase::loaded());
    }

    void finalStepsOfTheLoad_data()
    {
        QTest::addColumn<bool>("catalogFails");
        QTest::addColumn<QStringList>("expected");

        // The refreshes start with the scan's list, while the catalog still loads; what the
        // caches hold is in the first rows, and no patch follows.
        QTest::newRow("catalog loaded")
            << false
            << QStringList{u"phase loading"_s, u"update check"_s, u"lastError none"_s,
                           u"rows Alpha:alpha Beta:-"_s, u"phase loaded"_s};
        // A failed catalog still ends in the loaded phase. The error is reported and no row
        // matches.
        QTest::newRow("catalog failed")
            << true
            << QStringList{u"phase loading"_s, u"update check"_s, u"lastError The catalog is unreachable."_s,
                           u"rows Alpha:- Beta:-"_s, u"phase loaded"_s};
    }

    void finalStepsOfTheLoad()
    {
        QFETCH(bool, catalogFails);
        QFETCH(QStringList, expected);

        // The cached entry carries Alpha's installed version and a size of 42.
        Harness harness;
        // Alpha's facts are in the cache, so the info refresh publishes them as soon as it starts;
        // the update check notes its own start.
        AppInfoCacheEntry cached;
        cached.version = alpha.version;
        cached.info.sizeBytes = 42;
        {
            QFile file(harness.folder.filePath(u"appinfo.json"_s));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(AppInfoCacheEntry::encodeCacheFile({{pathOf(alpha), cached}}));
        }
        // Inspections are held, so only the cached facts can reach the rows during this test.
        harness.inspections.setHold(true);
        AppLibraryStore &store = harness.make();

        const auto finished = startTask(store.load());
        QVERIFY(harness.waitForScans(1));
        harness.scans.succeed(0, {alpha, beta});
        // Waiting for Alpha's cached facts before answering the catalog makes sure the first rows
        // are built with them, and no later patch appears in the events.
        QTRY_VERIFY(harness.appInfo->infoByPath().contains(pathOf(alpha)));
        harness.answerLoad(catalogFails);
        QTRY_VERIFY(*finished);

        QTRY_COMPARE(harness.events, expected);
        QCOMPARE(store.rows().at(0).info->sizeBytes, std::optional<qint64>(42));
        // The version cells come from the catalog. A row has one cell per key of the version table
        // when a catalog loaded and none when it failed.
        QCOMPARE(store.rows().at(0).cells.size(), catalogFails ? 0 : MacOSVersionTable::allKeys().size());
        QVERIFY(!store.isRefreshing());
        // Beta, which has no cached facts, is being inspected with the scan's list.
        QTRY_COMPARE(harness.inspections.started(), QStringList({pathOf(beta)}));
    }

    // The refresh asks for a catalog through refreshes, not loads. Taking a good catalog clears
    // the earlier error before the refresh's own scan is answered.
    void refreshAfterFailedLoad()
    {
        Harness harness;
        AppLibraryStore &store = harness.make();
        const auto loaded = startTask(store.load());
        QVERIFY(harness.waitForScans(1));
        harness.scans.succeed(0, {alpha});
        harness.loads.fail(0, NetworkError(u"network.unreachable"_s, u"The catalog is unreachable."_s));
        QTRY_VERIFY(*loaded);
        QCOMPARE(store.lastError(), std::optional<QString>(u"The catalog is unreachable."_s));

        // The new catalog and the cleared error are taken at once, before the scan has ended.
        const auto refreshed = startTask(store.refresh());
        QCOMPARE(harness.refreshes.count(), 1);
        harness.refreshes.succeed(0, alphaCatalog);
        QTRY_VERIFY(!store.lastError());
        QVERIFY(harness.waitForScans(2));
        // Until the new scan is answered, the rows are still the failed load's, without matches.
        QCOMPARE(matches(store.rows()), QStringList({u"Alpha:-"_s}));
        harness.scans.succeed(1, {alpha});
        QTRY_VERIFY(*refreshed);
        QCOMPARE(matches(store.rows()), QStringList({u"Alpha:alpha"_s}));
        // A successful refresh leaves the phase at loaded.
        QCOMPARE(store.phase(), LoadPhase::loaded());
    }

    // A failed refresh reports its error but keeps the catalog from the load. The new scan's Alpha
    // still matches and the added Beta stays unmatched.
    void failedRefreshKeepsTheCatalog()
    {
        Harness harness;
        AppLibraryStore &store = harness.make();
        harness.loadWith({alpha}, alphaCatalog);
        QVERIFY(!store.lastError());

        const auto refreshed = startTask(store.refresh());
        QVERIFY(harness.waitForScans(2));
        // The third argument carries the HTTP status, 500. lastError shows only the message text.
        harness.refreshes.fail(0, NetworkError(u"network.httpStatus"_s, u"Server error (500)."_s, 500));
        harness.scans.succeed(1, {alpha, beta});
        QTRY_VERIFY(*refreshed);
        QCOMPARE(store.lastError(), std::optional<QString>(u"Server error (500)."_s));
        QCOMPARE(matches(store.rows()), QStringList({u"Alpha:alpha"_s, u"Beta:-"_s}));
    }

    // A refresh from idle builds matched rows but leaves the phase idle. The later load therefore
    // still asks for its catalog once and scans a second time.
    void refreshBeforeTheFirstLoad()
    {
        Harness harness;
        AppLibraryStore &store = harness.make();
        const auto refreshed = startTask(store.refresh());
        QVERIFY(harness.waitForScans(1));
        harness.refreshes.succeed(0, alphaCatalog);
        harness.scans.succeed(0, {alpha});
        QTRY_VERIFY(*refreshed);
        QCOMPARE(store.phase(), LoadPhase::idle());
        QCOMPARE(matches(store.rows()), QStringList({u"Alpha:alpha"_s}));

        // The first load still runs in full.
        harness.loadWith({alpha, beta}, alphaCatalog);
        QCOMPARE(harness.scans.count(), 2);
        QCOMPARE(harness.loads.count(), 1);
        QCOMPARE(store.phase(), LoadPhase::loaded());
        QCOMPARE(matches(store.rows()), QStringList({u"Alpha:alpha"_s, u"Beta:-"_s}));
    }

    // Inspections are held so no fact patches add row events. The events from the load are
    // cleared, leaving only the rescan's.
    void rescan()
    {
        Harness harness;
        harness.inspections.setHold(true);
        AppLibraryStore &store = harness.make();
        harness.loadWith({alpha}, alphaCatalog);
        harness.events.clear();

        const auto rescanned = startTask(store.rescan());
        // A rescan scans at once and sets the refreshing flag. The catalog already loaded is
        // reused, so neither refreshes nor loads is called.
        QCOMPARE(harness.scans.count(), 2);
        QVERIFY(store.isRefreshing());
        harness.scans.succeed(1, {alpha, beta});
        QTRY_VERIFY(*rescanned);
        // The update check starts after the new rows are published and before the flag drops,
        // which happens once.
        QCOMPARE(harness.events, QStringList({u"isRefreshing true"_s, u"rows Alpha:alpha Beta:-"_s,
                                              u"update check"_s, u"isRefreshing false"_s}));
        QCOMPARE(harness.refreshes.count(), 0);
        QCOMPARE(harness.loads.count(), 1);
    }

    // Only Alpha has a feed, so after the load only Alpha's row holds an update, 2.0. The held
    // inspections keep every row without facts until Beta is released.
    void patchingRows()
    {
        Harness harness;
        harness.inspections.setHold(true);
        harness.offerUpdate(alpha);
        AppLibraryStore &store = harness.make();
        QSignalSpy rowsChanged(&store, &AppLibraryStore::rowsChanged);
        harness.loadWith({alpha, beta}, alphaCatalog);
        QTRY_VERIFY(store.rows().at(0).update.has_value());
        QCOMPARE(store.rows().at(0).update->latestVersion, std::optional<QString>(u"2.0"_s));
        QVERIFY(!store.rows().at(1).update);
        QVERIFY(!store.rows().at(0).info);

        // One publication per result, each patching the whole list once.
        const qsizetype before = rowsChanged.size();
        harness.inspections.setSize(pathOf(beta), 4096);
        harness.inspections.release(pathOf(beta));
        QTRY_VERIFY(store.rows().at(1).info.has_value());
        // Beta's one result brings exactly one publication of rows, and Alpha still has no facts.
        QCOMPARE(rowsChanged.size(), before + 1);
        QCOMPARE(store.rows().at(1).info->sizeBytes, std::optional<qint64>(4096));
        QVERIFY(!store.rows().at(0).info);
        QCOMPARE(matches(store.rows()), QStringList({u"Alpha:alpha"_s, u"Beta:-"_s}));

        // Two days later Alpha's feed cannot be reached: a check that learnt nothing leaves the
        // row its update.
        harness.inspections.releaseAll();
        harness.clock->advance(48h);
        // std::exchange takes the feeds out and leaves an empty set, so the check after the
        // 48-hour jump reaches no feed for Alpha. The saved feeds are put back later.
        const QHash<QString, QList<AppcastItem>> feeds = std::exchange(harness.feeds->feeds, {});
        const auto rescanned = startTask(store.rescan());
        harness.scans.succeed(1, {alpha, beta});
        QTRY_VERIFY(*rescanned);
        // Both checks, the load's and the rescan's, have logged their completion before the kept
        // entry is examined.
        QTRY_COMPARE(harness.log->readAll().count(u"update check complete"_s), 2);
        QCOMPARE(harness.updates->updateByPath().value(pathOf(alpha)).latestVersion,
                 std::optional<QString>(u"2.0"_s));
        QCOMPARE(store.rows().at(0).update->latestVersion, std::optional<QString>(u"2.0"_s));

        // Then it offers the release on a beta channel only; the service drops the entry and the
        // row loses its update.
        harness.feeds->feeds = feeds;
        // Marking the only item of each feed with a "beta" channel leaves Alpha no release to
        // offer. The rows below show its update entry dropped.
        for (QList<AppcastItem> &items : harness.feeds->feeds)
            items.first().channel = u"beta"_s;
        const auto again = startTask(store.rescan());
        harness.scans.succeed(2, {alpha, beta});
        QTRY_VERIFY(*again);
        QTRY_VERIFY(!store.rows().at(0).update);
        // Losing an update does not touch Beta's facts from earlier.
        QVERIFY(store.rows().at(1).info.has_value());
    }

    void cachedResultsPatchTheRowsOnce_data()
    {
        QTest::addColumn<bool>("catalogFirst");
        QTest::addColumn<int>("rowChanges");

        // The usual warm start: the scan ends long before a large catalog is decoded, and the
        // cached results are in the first rows.
        QTest::newRow("catalog after the cached results") << false << 1;
        // The rebuild, then everything both caches hold as one patch; on a busy machine the cached
        // results may still make it into the rebuild, never into more than one patch.
        QTest::newRow("catalog before the cached results") << true << 2;
    }

    void cachedResultsPatchTheRowsOnce()
    {
        QFETCH(bool, catalogFirst);
        QFETCH(int, rowChanges);

        Harness harness;
        // All three applications have both a cached fact entry and a fresh cached update, so no
        // inspection is expected to start.
        const QList<InstalledApp> three{alpha, beta, gammaApp};
        QVERIFY(harness.writeCachedResults(three));

        AppLibraryStore &store = harness.make();
        QSignalSpy rowsChanged(&store, &AppLibraryStore::rowsChanged);
        const auto finished = startTask(store.load());
        QVERIFY(harness.waitForScans(1));
        if (catalogFirst) {
            harness.loads.succeed(0, alphaCatalog);
            harness.scans.succeed(0, three);
        } else {
            harness.scans.succeed(0, three);
            // In the catalog-after case, both services hold all three entries before the catalog
            // is answered. The one row build then carries them, and exactly one publication
            // follows.
            QTRY_VERIFY(harness.appInfo->infoByPath().size() == 3 &&
                        harness.updates->updateByPath().size() == 3);
            harness.loads.succeed(0, alphaCatalog);
        }
        QTRY_VERIFY(*finished);
        QTRY_VERIFY(std::all_of(store.rows().cbegin(), store.rows().cend(),
                                [](const AppRow &row) { return row.info && row.update; }));
        QTest::qWait(100); // a patch would come within a frame
        if (catalogFirst)
            QVERIFY2(rowsChanged.size() <= rowChanges, qPrintable(QString::number(rowsChanged.size())));
        else
            QCOMPARE(rowsChanged.size(), rowChanges);
        // No inspection starts, since every scanned application has facts in the cache.
        QVERIFY(harness.inspections.started().isEmpty());
    }

    // Settings whose folders cannot be read start from the standard folders, which hold other
    // applications. The facts and update results cached for the user's own stay for when the
    // settings are mended.
    void unreadableSettingsLoseNoCachedResults()
    {
        // The path in the folder list is not quoted, so the file cannot be read as JSON and the
        // settings start from their defaults.
        Harness harness(
            QByteArray(R"({"sourceDirectories":[/home/me/Mac/Applications],"checkAppUpdates":true})"));
        QVERIFY(harness.defaults.startedFromUnreadableFile());
        QVERIFY(harness.writeCachedResults({alpha, beta}));
        const QString infoPath = harness.folder.filePath(u"appinfo.json"_s);
        const QString updatesPath = harness.folder.filePath(u"updates.json"_s);
        // Only Gamma is scanned and has a feed. Alpha and Beta are in the caches but not on disk
        // in this run.
        harness.offerUpdate(gammaApp);

        harness.make();
        harness.loadWith({gammaApp}, alphaCatalog);

        // Both files are written once the other application's results are in.
        QTRY_VERIFY(AppInfoCacheEntry::decodeCacheFile(readFile(infoPath)).contains(pathOf(gammaApp)));
        QTRY_VERIFY(UpdateInfo::decodeCacheFile(readFile(updatesPath)).contains(pathOf(gammaApp)));
        // After the caches are written for Gamma, Alpha's and Beta's entries are still in both
        // files.
        for (const InstalledApp &installed : {alpha, beta}) {
            QVERIFY(AppInfoCacheEntry::decodeCacheFile(readFile(infoPath)).contains(pathOf(installed)));
            QVERIFY(UpdateInfo::decodeCacheFile(readFile(updatesPath)).contains(pathOf(installed)));
        }
    }

    // A settings file with one mistake keeps the user's folders, and never turns update checks
    // back on that the user may have turned off: not when the file says they are off, and not
    // when it lost the switch.
    void unreadableSettingsKeepTheUsersSetup_data()
    {
        QTest::addColumn<QByteArray>("settings");

        // The trailing comma after false makes the file unreadable, though it says checks are off.
        QTest::newRow("checks off, and a trailing comma")
            << QByteArray(R"({"sourceDirectories":["/home/me/Mac/Applications"],"checkAppUpdates":false,})");
        // "flase" is not a JSON literal, so the switch's value is lost along with the file.
        QTest::newRow("the switch lost")
            << QByteArray(R"({"sourceDirectories":["/home/me/Mac/Applications"],"checkAppUpdates":flase})");
    }

    void unreadableSettingsKeepTheUsersSetup()
    {
        QFETCH(QByteArray, settings);
        Harness harness(settings);
        QVERIFY(harness.defaults.startedFromUnreadableFile());
        harness.offerUpdate(alpha);

        AppLibraryStore &store = harness.make();
        // The folder is taken from the unreadable file itself, not from the defaults used for a
        // file that cannot be read.
        QCOMPARE(store.sourceDirectories(), QList<QUrl>{QUrl::fromLocalFile(u"/home/me/Mac/Applications"_s)});
        QVERIFY(!store.updatesEnabled());
        harness.loadWith({alpha}, alphaCatalog);
        // The service still asks whether checks are on, as the event shows, but it fetches no
        // feed.
        QTRY_VERIFY(harness.events.contains(u"update check"_s));
        QTest::qWait(20);
        QVERIFY(harness.feeds->calls.started.isEmpty());
        // Nor at the next start.
        QCOMPARE(UserDefaults(harness.defaults.fileName()).boolValue(updatesKey), std::optional(false));
    }

    void lateResultOfACancelledRefresh()
    {
        Harness harness;
        harness.inspections.setHold(true);
        AppLibraryStore &store = harness.make();
        harness.loadWith({alpha}, alphaCatalog);
        // With inspections held, the load's info refresh has started its one inspection of Alpha.
        QTRY_COMPARE(harness.inspections.started().size(), 1);

        // The rescan cancels the running info refresh and starts another over the same bundle.
        const auto rescanned = startTask(store.rescan());
        harness.scans.succeed(1, {alpha});
        QTRY_VERIFY(*rescanned);
        // The rescan has started a second inspection of the same bundle while the first is still
        // held.
        QTRY_COMPARE(harness.inspections.started().size(), 2);

        harness.inspections.setSize(pathOf(alpha), 111);
        // The first release's result reaches the row even though its run was cancelled; the later
        // result then replaces it.
        QVERIFY(harness.inspections.releaseNext());
        QTRY_VERIFY(store.rows().at(0).info.has_value());
        QCOMPARE(store.rows().at(0).info->sizeBytes, std::optional<qint64>(111));
        harness.inspections.setSize(pathOf(alpha), 222);
        QVERIFY(harness.inspections.releaseNext());
        QTRY_COMPARE(store.rows().at(0).info->sizeBytes, std::optional<qint64>(222));
    }

    void restartCancelsTheRunningInfoRefresh()
    {
        Harness harness;
        harness.inspections.setHold(true);
        // Five applications let the test see whether the fifth inspection of the first run, not
        // started yet, runs after that run is cancelled.
        const QList<InstalledApp> five{alpha, beta, gammaApp,
                                       installedApp(u"Delta"_s, u"com.example.delta"_s),
                                       installedApp(u"Epsilon"_s, u"com.example.epsilon"_s)};
        AppLibraryStore &store = harness.make();
        harness.loadWith(five, alphaCatalog);
        // Four inspections start at once; the fifth waits for a free place.
        QTRY_COMPARE(harness.inspections.started().size(), 4);

        const auto rescanned = startTask(store.rescan());
        harness.scans.succeed(1, five);
        QTRY_VERIFY(*rescanned);
        // The rescan's run starts four more while the first four are still held.
        QTRY_COMPARE(harness.inspections.started().size(), 8);

        // The first run's inspections finish, but the one it had not started yet is skipped.
        harness.inspections.releaseAll();
        QTRY_COMPARE(harness.appInfo->infoByPath().size(), 5);
        // After the release, only one more inspection starts, for the second run's fifth
        // application.
        QTRY_COMPARE(harness.inspections.started().size(), 9);
        QTest::qWait(20);
        // Epsilon was inspected only once, so the cancelled run never started its turn.
        QCOMPARE(harness.inspections.started().count(pathOf(five.at(4))), 1);
        QTRY_VERIFY(std::all_of(store.rows().cbegin(), store.rows().cend(),
                                [](const AppRow &row) { return row.info.has_value(); }));
    }

    void applyCreatedApp_data()
    {
        QTest::addColumn<bool>("loadedCatalog");
        QTest::addColumn<QStringList>("expected");

        // Only the new record matches when there was no catalog.
        QTest::newRow("without a catalog")
            << false << QStringList{u"Alpha:-"_s, u"Beta:beta"_s, u"Gamma:-"_s};
        QTest::newRow("with a catalog")
            << true << QStringList{u"Alpha:alpha"_s, u"Beta:beta"_s, u"Gamma:-"_s};
    }

    void applyCreatedApp()
    {
        QFETCH(bool, loadedCatalog);
        QFETCH(QStringList, expected);

        Harness harness;
        // No facts arrive to patch the rows meanwhile.
        harness.inspections.setHold(true);
        AppLibraryStore &store = harness.make();
        const auto loaded = startTask(store.load());
        QVERIFY(harness.waitForScans(1));
        harness.scans.succeed(0, {alpha, beta, gammaApp});
        // Inspections are held, so neither branch publishes extra rows. The failed branch leaves
        // an error that the rebuilds below must keep.
        if (loadedCatalog)
            harness.loads.succeed(0, alphaCatalog);
        else
            harness.loads.fail(0, NetworkError(u"network.unreachable"_s, u"The catalog is unreachable."_s));
        QTRY_VERIFY(*loaded);
        const std::optional<QString> lastError = store.lastError();

        QSignalSpy rowsChanged(&store, &AppLibraryStore::rowsChanged);
        QSignalSpy phaseChanged(&store, &AppLibraryStore::phaseChanged);
        QSignalSpy lastErrorChanged(&store, &AppLibraryStore::lastErrorChanged);

        // A value without a record changes nothing.
        store.applyCreatedApp(CreatedApp{u"beta"_s, std::nullopt, false});
        QCOMPARE(rowsChanged.size(), 0);

        // The rows are rebuilt on a worker and published once.
        store.applyCreatedApp(
            CreatedApp{u"beta"_s, record(u"beta"_s, u"Beta"_s, u"com.example.beta"_s), true});
        QTRY_COMPARE(rowsChanged.size(), 1);
        QCOMPARE(matches(store.rows()), expected);
        QCOMPARE(store.lastError(), lastError);
        QCOMPARE(phaseChanged.size(), 0);
        QCOMPARE(lastErrorChanged.size(), 0);

        // A record under a key already there replaces it.
        CatalogApp renamed = record(u"beta"_s, u"Other Tool"_s, u"com.example.other"_s);
        store.applyCreatedApp(CreatedApp{u"beta"_s, renamed, true});
        QTRY_COMPARE(matches(store.rows()).at(1), u"Beta:-"_s);
    }

    void updateSwitch_data()
    {
        // In the initial and written columns, a nullopt means the key is absent or removed.
        QTest::addColumn<std::optional<QVariant>>("initial"); // none: not set
        QTest::addColumn<QString>("key");
        QTest::addColumn<std::optional<QVariant>>("written"); // none: removed
        QTest::addColumn<bool>("enabledAfter");
        QTest::addColumn<bool>("changes");

        const std::optional<QVariant> unset;
        QTest::newRow("same value again")
            << std::optional<QVariant>(true) << updatesKey << std::optional<QVariant>(true) << true << false;
        // A missing key counts as on, so writing true changes nothing.
        QTest::newRow("absent, then true")
            << unset << updatesKey << std::optional<QVariant>(true) << true << false;
        QTest::newRow("another setting") << std::optional<QVariant>(true) << u"tableLens"_s
                                         << std::optional<QVariant>(u"info"_s) << true << false;
        QTest::newRow("turned off") << std::optional<QVariant>(true) << updatesKey
                                    << std::optional<QVariant>(false) << false << true;
        // Removing the key after it was off turns checks on again and emits one change.
        QTest::newRow("off, then removed")
            << std::optional<QVariant>(false) << updatesKey << unset << true << true;
        // A value that is not a Boolean also counts as on, as the absent key does.
        QTest::newRow("off, then not a Boolean") << std::optional<QVariant>(false) << updatesKey
                                                 << std::optional<QVariant>(u"no"_s) << true << true;
        QTest::newRow("off, written off again") << std::optional<QVariant>(false) << updatesKey
                                                << std::optional<QVariant>(false) << false << false;
    }

    void updateSwitch()
    {
        QFETCH(std::optional<QVariant>, initial);
        QFETCH(QString, key);
        QFETCH(std::optional<QVariant>, written);
        QFETCH(bool, enabledAfter);
        QFETCH(bool, changes);

        Harness harness;
        // The switch is written before make, so the store starts in the data row's initial state.
        if (initial)
            harness.defaults.setValue(updatesKey, *initial);
        harness.offerUpdate(alpha);
        harness.offerUpdate(beta);
        const QString betaFeed = u"https://feeds.example/Beta.xml"_s;
        AppLibraryStore &store = harness.make();
        harness.loadWith({alpha, beta}, alphaCatalog);
        const bool enabledBefore = store.updatesEnabled();
        // Waiting for Alpha's update ensures the load's check has finished before fetches are
        // held.
        if (enabledBefore) {
            // Alpha's check is done; Beta's is held in flight.
            QTRY_VERIFY(store.rows().at(0).update.has_value());
        }
        harness.feeds->calls.hold = true;
        if (enabledBefore) {
            // The clock moves forty-eight hours before the rescan's scan is answered. Both feeds
            // are then fetched again and held, as pendingKeys shows.
            const auto rescanned = startTask(store.rescan());
            harness.clock->advance(48h);
            harness.scans.succeed(1, {alpha, beta});
            QTRY_VERIFY(*rescanned);
            QTRY_COMPARE(harness.feeds->calls.pendingKeys().size(), 2);
            // Releasing only Alpha's fetch stamps its entry with the new time and leaves Beta's
            // fetch pending.
            harness.feeds->calls.release(u"https://feeds.example/Alpha.xml"_s);
            QTRY_COMPARE(harness.updates->updateByPath().value(pathOf(alpha)).checkedAt,
                         harness.clock->now());
            QCOMPARE(harness.feeds->calls.pendingKeys(), QStringList({betaFeed}));
        }
        const qsizetype checksBefore = harness.events.count(u"update check"_s);
        const qsizetype fetchesBefore = harness.feeds->calls.started.size();
        QSignalSpy switched(&store, &AppLibraryStore::updatesEnabledChanged);

        // Writing or removing the key goes through the settings object the store listens to. The
        // twenty-millisecond wait lets the store react.
        if (written)
            harness.defaults.setValue(key, *written);
        else
            harness.defaults.remove(key);
        QTest::qWait(20);

        QCOMPARE(store.updatesEnabled(), enabledAfter);
        QCOMPARE(switched.size(), changes ? 1 : 0);
        // A change toward on starts a new check, seen as one more "update check" event. A change
        // toward off cancels the fetch still held.
        const bool startedCheck = changes && enabledAfter;
        const bool stoppedCheck = changes && !enabledAfter;
        QCOMPARE(harness.events.count(u"update check"_s), checksBefore + (startedCheck ? 1 : 0));
        if (stoppedCheck) {
            // The held fetch was cancelled; Alpha's row keeps what it had.
            QTRY_VERIFY(harness.feeds->calls.pendingKeys().isEmpty());
            QVERIFY(store.rows().at(0).update.has_value());
        } else if (enabledBefore) {
            QCOMPARE(harness.feeds->calls.pendingKeys(), QStringList({betaFeed}));
        }
        if (startedCheck)
            QTRY_VERIFY(harness.feeds->calls.started.size() > fetchesBefore);
        // Releasing everything here leaves no fetch held when the harness is torn down.
        harness.feeds->calls.hold = false;
        harness.feeds->calls.releaseAll();
    }

    // Adding a folder emits the change synchronously and starts a scan over the new list. No
    // catalog has loaded, so the rows stay unmatched and the phase stays idle.
    void sourceFolderChangeRescans()
    {
        Harness harness;
        AppLibraryStore &store = harness.make();
        QSignalSpy directoriesChanged(&store, &AppLibraryStore::sourceDirectoriesChanged);
        const QUrl added = QUrl::fromLocalFile(harness.folder.filePath(u"More"_s));

        harness.sourceStore->add({added});
        QCOMPARE(directoriesChanged.size(), 1);
        QCOMPARE(store.sourceDirectories(), harness.sourceStore->directories());
        QVERIFY(harness.waitForScans(1));
        QCOMPARE(harness.scans.arguments.at(0), harness.sourceStore->directories());
        QVERIFY(store.isRefreshing());
        harness.scans.succeed(0, {alpha});
        QTRY_VERIFY(!store.isRefreshing());
        QCOMPARE(matches(store.rows()), QStringList({u"Alpha:-"_s}));
        QCOMPARE(store.phase(), LoadPhase::idle());
        QTest::qWait(10);
        // The change brought exactly one scan.
        QCOMPARE(harness.scans.count(), 1);
    }

    void favouritesAndWatchListAreMirrored()
    {
        Harness harness;
        // The one user entry marks alpha as a favourite and beta under email subscriptions. The
        // store exposes these two sets as favourites and watched slugs.
        harness.database->tree = QJsonObject{
            {u"users"_s,
             QJsonObject{{u"jane"_s, QJsonObject{
                                         {u"favourites"_s, QJsonObject{{u"alpha"_s, true}}},
                                         {u"email_subscriptions"_s,
                                          QJsonObject{{u"apps"_s, QJsonObject{{u"beta"_s, true}}}}},
                                     }}}}};
        // The sets the service holds already are taken at construction.
        QCoro::waitFor(harness.libraryService->setAccount(UserAccount{u"uid-1"_s, u"jane"_s}));
        AppLibraryStore &store = harness.make();
        QCOMPARE(store.favouriteSlugs(), QSet<QString>({u"alpha"_s}));
        QCOMPARE(store.watchingSlugs(), QSet<QString>({u"beta"_s}));

        QSignalSpy favouritesChanged(&store, &AppLibraryStore::favouriteSlugsChanged);
        QSignalSpy changed(&store, &AppLibraryStore::changed);
        // Toggling through the library service reaches the store's set. Each toggle emits
        // favouriteSlugsChanged and changed once.
        QCoro::waitFor(store.library().toggleFavourite(u"gamma"_s));
        QCOMPARE(store.favouriteSlugs(), QSet<QString>({u"alpha"_s, u"gamma"_s}));
        QCOMPARE(favouritesChanged.size(), 1);
        QCOMPARE(changed.size(), 1);
        QCoro::waitFor(store.library().toggleWatching(u"beta"_s));
        QVERIFY(store.watchingSlugs().isEmpty());

        // Signing out empties both sets.
        QCoro::waitFor(store.library().setAccount(std::nullopt));
        QVERIFY(store.favouriteSlugs().isEmpty());
        QVERIFY(store.watchingSlugs().isEmpty());
    }

    void olderScanNeverReplacesANewerOne_data()
    {
        QTest::addColumn<bool>("newerEndsFirst");
        QTest::newRow("newer scan ends first") << true;
        QTest::newRow("older scan ends first") << false;
    }

    // Three scans exist: the load's at index 0 and the two rescans at 1 and 2. Whichever of the
    // two ends last, the rows come from the newer scan, which found only Alpha.
    void olderScanNeverReplacesANewerOne()
    {
        QFETCH(bool, newerEndsFirst);
        Harness harness;
        AppLibraryStore &store = harness.make();
        harness.loadWith({alpha, beta}, alphaCatalog);

        // A folder is removed while the first rescan runs: the second rescan no longer finds Beta.
        const auto older = startTask(store.rescan());
        const auto newer = startTask(store.rescan());
        QCOMPARE(harness.scans.count(), 3);
        if (newerEndsFirst) {
            harness.scans.succeed(2, {alpha});
            QTRY_VERIFY(*newer);
            harness.scans.succeed(1, {alpha, beta});
            QTRY_VERIFY(*older);
        } else {
            harness.scans.succeed(1, {alpha, beta});
            QTRY_VERIFY(*older);
            harness.scans.succeed(2, {alpha});
            QTRY_VERIFY(*newer);
        }
        QCOMPARE(matches(store.rows()), QStringList({u"Alpha:alpha"_s}));
    }

    // A rescan started while the load's scan is pending ends first, and its rows have no match
    // yet. The load's older scan is ignored, but its catalog still matches Alpha in the rescan's
    // list.
    void loadScanOlderThanARescan()
    {
        Harness harness;
        AppLibraryStore &store = harness.make();
        const auto loaded = startTask(store.load());
        QVERIFY(harness.waitForScans(1));
        const auto rescanned = startTask(store.rescan());
        harness.scans.succeed(1, {alpha});
        QTRY_VERIFY(*rescanned);
        QCOMPARE(matches(store.rows()), QStringList({u"Alpha:-"_s}));

        harness.scans.succeed(0, {alpha, beta});
        harness.loads.succeed(0, alphaCatalog);
        QTRY_VERIFY(*loaded);
        QCOMPARE(matches(store.rows()), QStringList({u"Alpha:alpha"_s}));
        QCOMPARE(store.phase(), LoadPhase::loaded());
    }

    void refreshingWhileAnyRunIsInFlight_data()
    {
        QTest::addColumn<bool>("rescanEndsFirst");
        QTest::newRow("rescan ends first") << true;
        QTest::newRow("refresh ends first") << false;
    }

    // The rescan's scan is index 0 and the refresh's index 1. The flag stays on while either runs
    // and drops once, with a single "isRefreshing false" event.
    void refreshingWhileAnyRunIsInFlight()
    {
        QFETCH(bool, rescanEndsFirst);
        Harness harness;
        AppLibraryStore &store = harness.make();

        const auto rescanned = startTask(store.rescan());
        const auto refreshed = startTask(store.refresh());
        QVERIFY(harness.waitForScans(2));
        QVERIFY(store.isRefreshing());
        harness.refreshes.succeed(0, alphaCatalog);
        if (rescanEndsFirst) {
            harness.scans.succeed(0, {alpha});
            QTRY_VERIFY(*rescanned);
        } else {
            harness.scans.succeed(1, {alpha});
            QTRY_VERIFY(*refreshed);
        }
        QVERIFY(store.isRefreshing());
        harness.scans.succeed(rescanEndsFirst ? 1 : 0, {alpha});
        QTRY_VERIFY(*rescanned && *refreshed);
        QVERIFY(!store.isRefreshing());
        QCOMPARE(harness.events.count(u"isRefreshing false"_s), 1);
    }

    void firstRowsFromRememberedMatches_data()
    {
        QTest::addColumn<QList<InstalledApp>>("found");
        QTest::addColumn<std::optional<QString>>("usableCatalog");
        QTest::addColumn<bool>("catalogFails");
        QTest::addColumn<bool>("catalogDuringTheScan");
        QTest::addColumn<QStringList>("expected");

        // Remembered: Alpha matched alpha and Beta nothing, with the catalog file "s1".
        QTest::newRow("every application remembered")
            << QList<InstalledApp>{alpha, beta} << std::optional(u"s1"_s) << false << false
            << QStringList{u"phase loading"_s,           u"update check"_s,
                           u"rows Alpha:alpha Beta:-"_s, u"lastError none"_s,
                           u"rows Alpha:alpha Beta:-"_s, u"phase loaded"_s};
        // When the catalog then fails, the early rows give way to rows with no matches, after the
        // error.
        QTest::newRow("the catalog fails after them")
            << QList<InstalledApp>{alpha, beta} << std::optional(u"s1"_s) << true << false
            << QStringList{u"phase loading"_s,           u"update check"_s,
                           u"rows Alpha:alpha Beta:-"_s, u"lastError The catalog is unreachable."_s,
                           u"rows Alpha:- Beta:-"_s,     u"phase loaded"_s};
        // Gamma is not in the remembered matches, so no early rows are published and only the
        // catalog's rows appear.
        QTest::newRow("an application not remembered")
            << QList<InstalledApp>{alpha, beta, gammaApp} << std::optional(u"s1"_s) << false << false
            << QStringList{u"phase loading"_s, u"update check"_s, u"lastError none"_s,
                           u"rows Alpha:alpha Beta:- Gamma:-"_s, u"phase loaded"_s};
        // With another catalog file, or no file at all, the remembered matches are not used. The
        // catalog then starts loading during the scan.
        QTest::newRow("another catalog file")
            << QList<InstalledApp>{alpha, beta} << std::optional(u"s2"_s) << false << true
            << QStringList{u"phase loading"_s, u"update check"_s, u"lastError none"_s,
                           u"rows Alpha:alpha Beta:-"_s, u"phase loaded"_s};
        QTest::newRow("no catalog file to read")
            << QList<InstalledApp>{alpha, beta} << std::optional<QString>() << false << true
            << QStringList{u"phase loading"_s, u"update check"_s, u"lastError none"_s,
                           u"rows Alpha:alpha Beta:-"_s, u"phase loaded"_s};
    }

    // Rows made from the matches kept for the catalog file the load reads are shown before that
    // catalog has decoded; the catalog's own rows follow, and where they agree the rows stay.
    void firstRowsFromRememberedMatches()
    {
        QFETCH(QList<InstalledApp>, found);
        QFETCH(std::optional<QString>, usableCatalog);
        QFETCH(bool, catalogFails);
        QFETCH(bool, catalogDuringTheScan);
        QFETCH(QStringList, expected);

        Harness harness;
        harness.useMatchCache = true;
        harness.usableCatalog = usableCatalog;
        // The remembered matches come from rows built from Alpha and Beta under alphaCatalog, with
        // no facts or updates, stored under the stamp "s1".
        const QList<AppRow> earlier = buildRows({alpha, beta}, MatchService(alphaCatalog), {}, {});
        QVERIFY(writeFile(harness.matchesPath(), RememberedMatches::fromRows(earlier).encode(u"s1"_s)));
        // No facts arrive meanwhile, so the rows are published by the load alone.
        harness.inspections.setHold(true);
        AppLibraryStore &store = harness.make();

        const auto finished = startTask(store.load());
        QVERIFY(harness.waitForScans(1));
        // When remembered matches apply, the catalog load waits until the scan ends. The
        // fifty-millisecond wait with no load confirms this.
        if (catalogDuringTheScan) {
            QTRY_COMPARE(harness.loads.count(), 1);
        } else {
            QTest::qWait(50);
            QCOMPARE(harness.loads.count(), 0);
        }
        harness.scans.succeed(0, found);
        QTRY_COMPARE(harness.loads.count(), 1);
        // These rows are the early ones if remembered matches applied, or empty otherwise.
        const QList<AppRow> first = store.rows();
        QCOMPARE(store.phase(), LoadPhase::loading());
        harness.answerLoad(catalogFails);
        QTRY_VERIFY(*finished);

        QTRY_COMPARE(harness.events, expected);
        // Where the catalog succeeds, each early row keeps its revision in the final rows, because
        // the catalog agrees with what was remembered.
        if (!first.isEmpty() && !catalogFails) {
            for (qsizetype i = 0; i < first.size(); ++i)
                QVERIFY(AppRow::sameRevision(first.at(i), store.rows().at(i)));
        }
    }

    void rowsOfTheCatalogAreRemembered_data()
    {
        QTest::addColumn<std::optional<QString>>("loadedCatalog");

        // With a stamp, the file holds exactly the final rows' matches under that stamp. With no
        // stamp, no file is written.
        QTest::newRow("catalog in a cache file") << std::optional(u"s3"_s);
        QTest::newRow("catalog in no file") << std::optional<QString>();
    }

    void rowsOfTheCatalogAreRemembered()
    {
        QFETCH(std::optional<QString>, loadedCatalog);

        Harness harness;
        harness.useMatchCache = true;
        harness.loadedCatalog = loadedCatalog;
        harness.make();
        harness.loadWith({alpha, beta}, alphaCatalog);
        const QList<AppRow> rows = harness.store->rows();
        // A write only scheduled is made as the cache goes.
        harness.store.reset();
        harness.matchCache.reset();

        QCOMPARE(QFileInfo::exists(harness.matchesPath()), loadedCatalog.has_value());
        if (loadedCatalog) {
            QCOMPARE(RememberedMatches::decode(readFile(harness.matchesPath()), *loadedCatalog),
                     std::optional(RememberedMatches::fromRows(rows)));
        }
    }

    void matchesAreWrittenOnlyWhenTheyChange_data()
    {
        QTest::addColumn<QList<InstalledApp>>("found");
        QTest::addColumn<QString>("loadedCatalog");
        QTest::addColumn<bool>("written");

        // The same applications under the same stamp leave the file untouched. A missing
        // application or a new stamp rewrites it.
        QTest::newRow("nothing changed") << QList<InstalledApp>{alpha, beta} << u"s1"_s << false;
        QTest::newRow("an application gone") << QList<InstalledApp>{alpha} << u"s1"_s << true;
        QTest::newRow("another catalog file") << QList<InstalledApp>{alpha, beta} << u"s2"_s << true;
    }

    // A start that finds the matches it left, and makes the same rows from the same catalog, leaves
    // the file as it is.
    void matchesAreWrittenOnlyWhenTheyChange()
    {
        QFETCH(QList<InstalledApp>, found);
        QFETCH(QString, loadedCatalog);
        QFETCH(bool, written);

        Harness harness;
        harness.useMatchCache = true;
        harness.usableCatalog = u"s1"_s;
        harness.loadedCatalog = loadedCatalog;
        const QList<AppRow> earlier = buildRows({alpha, beta}, MatchService(alphaCatalog), {}, {});
        QVERIFY(writeFile(harness.matchesPath(), RememberedMatches::fromRows(earlier).encode(u"s1"_s)));
        const std::optional<FileIdentity> before = FileIdentity::of(harness.matchesPath());
        QVERIFY(before);

        AppLibraryStore &store = harness.make();
        const auto finished = startTask(store.load());
        QVERIFY(harness.waitForScans(1));
        harness.scans.succeed(0, found);
        QTRY_COMPARE(harness.loads.count(), 1);
        harness.loads.succeed(0, alphaCatalog);
        QTRY_VERIFY(*finished);
        const QList<AppRow> rows = store.rows();
        // A write only scheduled is made as the cache goes.
        harness.store.reset();
        harness.matchCache.reset();

        // A changed file identity means the file was rewritten. Either way, it decodes under the
        // loaded stamp to the final rows.
        QCOMPARE(FileIdentity::of(harness.matchesPath()) != before, written);
        QCOMPARE(RememberedMatches::decode(readFile(harness.matchesPath()), loadedCatalog),
                 std::optional(RememberedMatches::fromRows(rows)));
    }

    void rebuildKeepsTheRowsThatStayAsTheyWere_data()
    {
        QTest::addColumn<CatalogIndex>("refreshed");
        QTest::addColumn<QList<bool>>("kept"); // Alpha, Beta, Gamma

        // The same catalog keeps all three rows at their earlier revisions.
        QTest::newRow("the same catalog again") << alphaCatalog << QList<bool>{true, true, true};
        // A new record for Beta changes only Beta's row. Gamma, with no bundle identifier, is kept
        // in every case.
        QTest::newRow("a record for Beta")
            << catalogIndex({record(u"alpha"_s, u"Alpha"_s, u"com.example.alpha"_s),
                             record(u"beta"_s, u"Beta"_s, u"com.example.beta"_s)})
            << QList<bool>{true, false, true};
        // Renaming Alpha's record changes Alpha's row even though it still matches by bundle
        // identifier.
        QTest::newRow("Alpha's record renamed")
            << catalogIndex({record(u"alpha"_s, u"Alpha Tool"_s, u"com.example.alpha"_s)})
            << QList<bool>{false, true, true};
    }

    // A refresh hands the windows the rows that did not change as they were, so that they can tell
    // them unchanged without comparing them.
    void rebuildKeepsTheRowsThatStayAsTheyWere()
    {
        QFETCH(CatalogIndex, refreshed);
        QFETCH(QList<bool>, kept);

        Harness harness;
        // Held inspections keep the facts from changing any row between the two builds.
        harness.inspections.setHold(true);
        AppLibraryStore &store = harness.make();
        harness.loadWith({alpha, beta, gammaApp}, alphaCatalog);
        const QList<AppRow> before = store.rows();

        const auto finished = startTask(store.refresh());
        QVERIFY(harness.waitForScans(2));
        harness.refreshes.succeed(0, refreshed);
        harness.scans.succeed(1, {alpha, beta, gammaApp});
        QTRY_VERIFY(*finished);
        // The rows are compared one by one, by position, for the same revision.
        QCOMPARE(store.rows().size(), before.size());
        for (qsizetype i = 0; i < before.size(); ++i)
            QCOMPARE(AppRow::sameRevision(store.rows().at(i), before.at(i)), kept.at(i));
    }

    // The rows are built on a worker; what the services publish meanwhile goes into them before the
    // windows get them, so that the windows redraw once.
    void resultsArrivingDuringARebuildReachTheRows()
    {
        Harness harness;
        harness.inspections.setHold(true);
        AppLibraryStore &store = harness.make();
        harness.loadWith({alpha, beta}, alphaCatalog);
        QTRY_COMPARE(harness.inspections.started().size(), 2);

        // Nothing runs in the background until the test says so.
        QThreadPool &workers = backgroundPool();
        const int threads = workers.maxThreadCount();
        // One worker thread, kept busy by a task that waits on the gate, stops the store's rebuild
        // from running until the gate opens. The started semaphore makes sure the blocker is
        // running before the test goes on.
        workers.setMaxThreadCount(1);
        QSemaphore started;
        QSemaphore gate;
        workers.start([&] {
            started.release();
            gate.acquire();
        });
        started.acquire();
        // The guard opens the gate, waits for the workers and restores their count, even if a
        // check ends the test early.
        const auto reopen = qScopeGuard([&] {
            gate.release();
            workers.waitForDone();
            workers.setMaxThreadCount(threads);
        });

        // A created record starts a rebuild with the facts known now: none.
        store.applyCreatedApp(
            CreatedApp{u"beta"_s, record(u"beta"_s, u"Beta"_s, u"com.example.beta"_s), true});
        harness.inspections.setSize(pathOf(beta), 4096);
        harness.inspections.release(pathOf(beta));
        QTRY_VERIFY(harness.appInfo->infoByPath().contains(pathOf(beta)));

        // Each set of rows the windows get, as matches and Beta's size.
        QList<std::pair<QStringList, std::optional<qint64>>> published;
        const QMetaObject::Connection recording =
            connect(&store, &AppLibraryStore::rowsChanged, this, [&](const QList<AppRow> &rows) {
                const AppRow *betaRow = rows.size() > 1 ? &rows.at(1) : nullptr;
                published.append(
                    {matches(rows), betaRow && betaRow->info ? betaRow->info->sizeBytes : std::nullopt});
            });
        // This guard is declared after the reopen guard, so it is destroyed first. The recording
        // is disconnected before the gate opens and the workers are drained.
        const auto stopRecording = qScopeGuard([&] { disconnect(recording); });
        gate.release();
        QTRY_COMPARE(matches(store.rows()), QStringList({u"Alpha:alpha"_s, u"Beta:beta"_s}));
        QTRY_VERIFY(store.rows().at(1).info.has_value());
        QCOMPARE(store.rows().at(1).info->sizeBytes, std::optional<qint64>(4096));
        // Given time for a patch that would follow. A busy machine may let the size reach the old
        // rows first, while the worker is still at the new ones; nothing follows the new rows.
        QTest::qWait(100);
        const auto newRows = std::find_if(published.cbegin(), published.cend(), [](const auto &rows) {
            return rows.first == QStringList({u"Alpha:alpha"_s, u"Beta:beta"_s});
        });
        // The distance from the first publication of the new rows to the end is one. The new rows
        // were published once, and already carried Beta's size of 4096.
        QCOMPARE(published.cend() - newRows, 1);
        QCOMPARE(newRows->second, std::optional<qint64>(4096));
    }
};

// The main creates a QCoreApplication, not a GUI application. The moc include is needed because a
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(AppLibraryStoreTest)
#include "tst_AppLibraryStore.moc"
