/*
 * Runs AppLibraryStore end to end against bundles written into a temporary folder. A local backend
 * process serves a seeded catalog and a Sparkle feed, and the store scans, matches, inspects and
 * checks updates through live services. The first test takes one library through load, the
 * background inspections and update check, a rescan after a deletion, and a refresh with the
 * backend stopped. The second gives the live scan a bundle whose Info.plist is a folder, plus a
 * link to the root, and checks that both are reported rather than matched. The third checks that a
 * scan.json that cannot be written is logged once per run of failures.
 */
#include "BundleBuilder.h"
#include "CatalogRecordBuilder.h"
#include "FakeFirebaseDatabaseClient.h"
#include "FakeITunesLookupClient.h"
#include "Inventory/AppLibraryStore.h"
#include "Inventory/CatalogService.h"
#include "Inventory/SourceDirectoryStore.h"
#include "LibraryStoreFixture.h"
#include "LocalBackendProcess.h"
#include "LogMessages.h"
#include "Logging/RotatingLogFile.h"
#include "MachOBuilder.h"
#include "Models/MacOSVersionTable.h"
#include "Platform/HttpClient.h"
#include "Platform/UserDefaults.h"
#include "TaskResult.h"
#include "TestFiles.h"
#include "Updates/LiveSparkleAppcastClient.h"
#include "Updates/UpdateSourceRule.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

// Builds one seeded catalog entry. The identifier goes into a one-element bundle_id_osx array, and
// the macos14 developer status is always "supported", which wholeLoad later reads back from a
// row's cells.
QJsonObject catalogRecord(const QString &slug, const QString &name, const QString &bundleId)
{
    return QJsonObject{
        {u"slug"_s, slug},
        {u"name"_s, name},
        {u"bundle_id_osx"_s, QJsonArray{bundleId}},
        {u"developer_status"_s,
         QJsonObject{{u"osx"_s, QJsonObject{{u"macos14"_s, QJsonObject{{u"status"_s, u"supported"_s}}}}}}}};
}

// Builds a feed with a single item whose sparkle:version and shortVersionString take the given
// values. wholeLoad serves it with 2.0 and 200 and expects latestVersion 2.0 against the installed
// build 100.
QByteArray appcast(const QString &shortVersion, const QString &version)
{
    const QString document =
        u"<?xml version='1.0' encoding='utf-8'?>\n"
        u"<rss version='2.0' xmlns:sparkle='https://quillmarten.example/xml-namespaces/appcast'>\n"
        u"<channel><title>Alpha</title><item><title>"_s +
        shortVersion + u"</title><sparkle:version>"_s + version +
        u"</sparkle:version><sparkle:shortVersionString>"_s + shortVersion +
        u"</sparkle:shortVersionString></item></channel></rss>\n"_s;
    return document.toUtf8();
}

// Builds a minimal arm64 Mach-O that links libSystem and the named framework, so framework
// detection has a load command to find. Here AppKit and SwiftUI lead to the rows' appKit and
// swiftUI results.
QByteArray executableLinking(const QString &framework)
{
    return MachOBuilder(CpuType::arm64)
        .dylib(u"/usr/lib/libSystem.B.dylib"_s)
        .dylib(u"/System/Library/Frameworks/"_s + framework + u".framework/Versions/A/"_s + framework)
        .build();
}

// Renders a row as "name:slug", with "-" for an unmatched row, so whole row lists compare as
// string lists; for example, Gamma without a match gives "Gamma:-".
QString rowName(const AppRow &row)
{
    return row.installed.name + u':' + (row.match ? row.match->catalogApp.slug : u"-"_s);
}

// Keeps the store's row order, so each comparison of these lists also checks the order of the
// rows.
QStringList rowNames(const QList<AppRow> &rows)
{
    QStringList names;
    for (const AppRow &row : rows)
        names.append(rowName(row));
    return names;
}

} // namespace

// The store over the real scanner, the real catalog service fetching from the local backend, and
// the live inspections and update check, against bundles written to a temporary folder.
class AppLibraryStoreEndToEndTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wholeLoad()
    {
        // The temporary root holds Applications, the feed folder, the settings, the logs and the
        // caches, and all of it is removed when the test ends.
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString applications = root.filePath(u"Applications"_s);
        const QString feeds = root.filePath(u"static/feeds"_s);
        QVERIFY(QDir().mkpath(applications) && QDir().mkpath(feeds));
        // alpha.xml announces 2.0 (build 200), while Alpha is built below as 1.0 (build 100) with
        // its SUFeedURL pointing at this feed.
        QVERIFY(writeFile(feeds + u"/alpha.xml"_s, appcast(u"2.0"_s, u"200"_s)));

        LocalBackendProcess::Options options;
        // The seed puts both records under database/v3/apps, which the catalog fetches as
        // /v3/apps.json. Gamma gets no record, so its row stays unmatched.
        options.seed = QJsonObject{
            {u"database"_s,
             QJsonObject{
                 {u"v3"_s, QJsonObject{{u"apps"_s,
                                        QJsonObject{{u"alpha"_s, catalogRecord(u"alpha"_s, u"Alpha"_s,
                                                                               u"com.example.alpha"_s)},
                                                    {u"beta"_s, catalogRecord(u"beta"_s, u"Beta Editor"_s,
                                                                              u"com.example.beta"_s)}}}}}}}};
        // Files under static are served by the backend, so static/feeds/alpha.xml answers at
        // /feeds/alpha.xml.
        options.staticDirectory = root.filePath(u"static"_s);
        auto backend = std::make_unique<LocalBackendProcess>(options);
        // The backend is held in a unique_ptr so the process can be stopped mid-test with reset()
        // before the last refresh.
        QVERIFY2(backend->isRunning(), qPrintable(backend->errorString()));

        QVERIFY(!BundleBuilder(u"Alpha.app"_s)
                     .info(u"CFBundleIdentifier"_s, u"com.example.alpha"_s)
                     .info(u"CFBundleShortVersionString"_s, u"1.0"_s)
                     .info(u"CFBundleVersion"_s, u"100"_s)
                     .info(u"SUFeedURL"_s, backend->url(u"/feeds/alpha.xml"_s).toString())
                     .executable(u"Alpha"_s, executableLinking(u"AppKit"_s))
                     .build(applications)
                     .isEmpty());
        // Matched through its identifier without the "-setapp" ending.
        QVERIFY(!BundleBuilder(u"Beta Editor.app"_s)
                     .info(u"CFBundleIdentifier"_s, u"com.example.beta-setapp"_s)
                     .info(u"CFBundleShortVersionString"_s, u"3.1"_s)
                     .executable(u"Beta Editor"_s, executableLinking(u"SwiftUI"_s))
                     .build(applications)
                     .isEmpty());
        // Gamma has no executable but carries an Electron framework, and the inspection is
        // expected to classify it as electron.
        QVERIFY(!BundleBuilder(u"Gamma.app"_s)
                     .info(u"CFBundleIdentifier"_s, u"com.example.gamma"_s)
                     .framework(u"Electron Framework.framework"_s)
                     .build(applications)
                     .isEmpty());

        // The settings file lists the Applications folder as the only source directory before the
        // source store is built on it.
        UserDefaults defaults(root.filePath(u"settings.conf"_s));
        defaults.setValue(SourceDirectoryStore::settingsKey(), QStringList{applications});
        SourceDirectoryStore sourceStore(defaults);

        const auto log = std::make_shared<RotatingLogFile>(root.filePath(u"logs"_s));
        const AppLogger logger(LogCategory::inventory, log, Clock::system());
        // The catalog keeps its fetched document here. The test later compares these bytes with
        // what the backend serves, and relies on the file once the backend is gone.
        const QString catalogCache = root.filePath(u"catalog.json"_s);
        auto catalog = std::make_shared<CatalogService>(
            backend->url(u"/v3/apps.json"_s), CatalogService::defaultRefreshInterval,
            QUrl::fromLocalFile(catalogCache), std::make_shared<NetworkHttpClient>(), Clock::system(),
            AppLogger(LogCategory::catalog, log, Clock::system()));

        // Live inspection dependencies, with only their log output redirected into the test's log.
        AppInfoService::Dependencies infoDependencies = AppInfoService::Dependencies::live();
        infoDependencies.logger = logger;
        // The live feed reading and bundle rules; the App Store is never asked here.
        UpdateCheckService::Dependencies updateDependencies;
        updateDependencies.appcastClient =
            std::make_shared<LiveSparkleAppcastClient>(std::make_shared<NetworkHttpClient>());
        updateDependencies.lookupClient = std::make_shared<FakeITunesLookupClient>();
        updateDependencies.updateSource = &UpdateSourceRule::scanned;
        updateDependencies.installedBuild = &UpdateCheckService::Dependencies::bundleBuild;
        // Fixed as arm64, matching the executables built above.
        updateDependencies.currentArchitecture = u"arm64"_s;
        updateDependencies.clock = Clock::system();
        updateDependencies.sleeper = Sleeper::system();
        // Captures defaults by reference, so the updates switch is read from the settings each
        // time it is checked, not once when the service is built.
        updateDependencies.isEnabled = [&defaults] {
            return UpdateCheckService::Dependencies::updatesEnabled(defaults);
        };
        updateDependencies.logger = logger;

        // The catalog's load and refresh are passed as lambdas sharing the one CatalogService, so
        // both go through the same cache file. The library service's database client is a fake.
        AppLibraryStore store(
            AppLibraryStore::liveScan(), [catalog] { return catalog->load(); },
            [catalog] { return catalog->refresh(); }, sourceStore,
            std::make_unique<LibraryService>(std::make_shared<FakeFirebaseDatabaseClient>()),
            std::make_unique<AppInfoService>(QUrl::fromLocalFile(root.filePath(u"appinfo.json"_s)),
                                             infoDependencies),
            std::make_unique<UpdateCheckService>(QUrl::fromLocalFile(root.filePath(u"updates.json"_s)),
                                                 updateDependencies),
            defaults);

        // waitFor blocks until the load coroutine finishes. The rows are then matched, but their
        // info may not have arrived yet.
        QCoro::waitFor(store.load());
        QCOMPARE(store.phase(), LoadPhase::loaded());
        QVERIFY(!store.lastError());
        QCOMPARE(rowNames(store.rows()),
                 QStringList({u"Alpha:alpha"_s, u"Beta Editor:beta"_s, u"Gamma:-"_s}));
        QCOMPARE(store.rows().at(0).match->confidence, AppMatch::Confidence::bundleId);
        QCOMPARE(store.rows().at(1).match->confidence, AppMatch::Confidence::bundleId);
        // A matched row gets one cell per known macOS version key, while the unmatched Gamma row
        // gets none.
        QCOMPARE(store.rows().at(0).cells.size(), MacOSVersionTable::allKeys().size());
        QCOMPARE(store.rows().at(0).cells.value(u"macos14"_s).developer->status, u"supported"_s);
        QVERIFY(store.rows().at(2).cells.isEmpty());
        // The fetched document is kept as it arrived.
        QCOMPARE(readFile(catalogCache), backend->get(u"/v3/apps.json"_s).body);

        // The background refreshes fill the rows in.
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(store.rows().cbegin(), store.rows().cend(),
                                             [](const AppRow &row) { return row.info.has_value(); }),
                                 10000);
        // Copied once, so the checks below read one consistent snapshot while background work may
        // still change the store.
        const QList<AppRow> rows = store.rows();
        QCOMPARE(rows.at(0).info->framework, AppFramework::appKit);
        QCOMPARE(rows.at(1).info->framework, AppFramework::swiftUI);
        QCOMPARE(rows.at(2).info->framework, AppFramework::electron);
        // Each bundle must have a nonzero size. value_or(0) turns a missing size into a failure
        // that names the app.
        for (const AppRow &row : rows)
            QVERIFY2(row.info->sizeBytes.value_or(0) > 0, qPrintable(row.installed.name));
        QCOMPARE(rows.at(0).info->updateSource, UpdateSource::sparkle(backend->url(u"/feeds/alpha.xml"_s)));
        // Beta has no SUFeedURL, so no update source is found for it.
        QVERIFY(!rows.at(1).info->updateSource);

        // Alpha's update result arrives separately from its info, so it is awaited on its own, for
        // up to ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(store.rows().at(0).update.has_value(), 10000);
        QCOMPARE(store.rows().at(0).update->latestVersion, std::optional<QString>(u"2.0"_s));
        QCOMPARE(store.rows().at(0).update->installedBuild, std::optional<QString>(u"100"_s));
        // The inspection cache file may be written after the rows fill in, so QTRY waits until it
        // decodes to one entry per scanned app, which is three.
        QTRY_COMPARE(AppInfoCacheEntry::decodeCacheFile(readFile(root.filePath(u"appinfo.json"_s))).size(),
                     3);

        // An application removed from disk goes at the next rescan.
        QVERIFY(QDir(applications + u"/Gamma.app"_s).removeRecursively());
        // rescan re-reads the folders. Alpha's info survives the rescan for the rows that remain.
        QCoro::waitFor(store.rescan());
        QCOMPARE(rowNames(store.rows()), QStringList({u"Alpha:alpha"_s, u"Beta Editor:beta"_s}));
        QVERIFY(store.rows().at(0).info.has_value());

        // With the backend gone, a refresh serves the cached catalog and keeps the matches.
        backend.reset();
        // refresh goes through the catalog's refresh lambda. With no server it must end with no
        // error and the same matches, served from catalog.json.
        QCoro::waitFor(store.refresh());
        QVERIFY(!store.isRefreshing());
        QVERIFY(!store.lastError());
        QCOMPARE(rowNames(store.rows()), QStringList({u"Alpha:alpha"_s, u"Beta Editor:beta"_s}));
    }

    // The real scanner under the store: a bundle whose Info.plist cannot be read is said to be
    // unreadable, not claimed as an application the catalog lacks (it is even in it, by name),
    // and a link out of any bundle is no application at all.
    void whatCannotBeReadIsSaid()
    {
        // The fixture builds the store from its own fields, so catalog and scan are replaced below
        // before make() is called.
        LibraryStoreFixture library;
        const QString applications = library.folder.filePath(u"Applications"_s);
        // Alpha.app gets a folder where Info.plist should be, so reading it fails with EISDIR.
        const QString alpha = BundleBuilder(u"Alpha.app"_s)
                                  .withoutInfoPlist()
                                  .folder(u"Contents/Info.plist"_s)
                                  .build(applications);
        QVERIFY(!alpha.isEmpty());
        // A link named like a bundle that points at the file system root; it must produce no row.
        QVERIFY(QFile::link(u"/"_s, applications + u"/Root Link.app"_s));
        // The catalog holds Alpha by name, so a name match would be possible if the unreadable
        // bundle were matched at all.
        library.catalog = catalogIndex(
            {CatalogRecordBuilder(u"alpha"_s, u"Alpha"_s).bundleId(u"com.example.alpha"_s).build()});
        library.scan = AppLibraryStore::liveScan();

        AppLibraryStore &store = library.make();
        QVERIFY(runTask(store.load()).succeeded());
        QCOMPARE(rowNames(store.rows()), QStringList{u"Alpha:-"_s});
        // The expected text joins the path inside the bundle with the message qt_error_string
        // gives for EISDIR.
        const QString reason = u"Contents/Info.plist: "_s + qt_error_string(EISDIR);
        QCOMPARE(store.rows().constFirst().installed.readFailure, std::optional(reason));
        // The same reason appears in the store's unreadable list, with kind app and the bundle's
        // full path.
        QCOMPARE(store.unreadable(), (QList<UnreadableItem>{{UnreadableItem::Kind::app, alpha, reason}}));
        // Nothing is walked or made up for it.
        QTRY_COMPARE(store.rows().constFirst().info, std::optional(AppInfo()));
    }

    // A scan.json that cannot be replaced fails at every scan; the log says so once, and again
    // only once a write has succeeded since.
    void keptScanThatCannotBeWrittenIsToldOnce()
    {
        QTemporaryDir folder;
        const QString applications = folder.filePath(u"Applications"_s);
        QVERIFY(!BundleBuilder(u"Alpha.app"_s).build(applications).isEmpty());
        const QString keptPath = folder.filePath(u"scan.json"_s);
        // Making scan.json a folder is what stops the scan from replacing it.
        QVERIFY(QDir().mkpath(keptPath));
        const auto log = std::make_shared<RotatingLogFile>(folder.filePath(u"logs"_s));
        // liveScan is given a kept path and its own logger; that logger writes to the log file
        // read back below.
        const AppLibraryStore::ScanOperation scan =
            AppLibraryStore::liveScan(keptPath, AppLogger(LogCategory::scanner, log));
        // Runs one scan over Applications and returns how many save failures the log holds so far.
        // It returns -1 if the scan did not produce exactly the one app, so a failing save must
        // never fail the scan itself.
        const auto scanAndCountFailures = [&] {
            const TaskResult<InstalledAppScan> scanned = runTask(scan({QUrl::fromLocalFile(applications)}));
            return scanned.succeeded() && scanned.value->apps.size() == 1
                       ? logMessages(*log).filter(u"failed to save scan.json: "_s).size()
                       : qsizetype(-1);
        };

        // The first failure is logged, and the second consecutive failure adds nothing.
        QCOMPARE(scanAndCountFailures(), 1);
        QCOMPARE(scanAndCountFailures(), 1);
        // Removing the folder lets the next save succeed, and that save creates a regular file.
        QVERIFY(QDir(keptPath).removeRecursively());
        QCOMPARE(scanAndCountFailures(), 1);
        QVERIFY(QFileInfo(keptPath).isFile());
        // Blocking the save again after a success gets this new failure logged, making two; a
        // repeat again adds none.
        QVERIFY(QFile::remove(keptPath) && QDir().mkpath(keptPath));
        QCOMPARE(scanAndCountFailures(), 2);
        QCOMPARE(scanAndCountFailures(), 2);
    }
};

// Runs with a core application object only; the moc include supplies the meta-data for the test
// slots.
QTEST_GUILESS_MAIN(AppLibraryStoreEndToEndTest)
#include "tst_AppLibraryStoreEndToEnd.moc"
