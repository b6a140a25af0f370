/*
 * Tests AppInfoService, which computes facts such as size and framework for a list of installed
 * applications. It keeps those facts in a JSON cache file keyed by bundle path and publishes them
 * through infoByPath() and infoByPathChanged. Harness wires a service to HeldInspections, whose
 * inspections can be held and released one by one. It also supplies a temporary folder for the
 * cache, a rotating log and a FakeSleeper that controls the pause between cache writes during a
 * run. Tests drive computeInfo() either to completion with runToEnd or step by step with Run, then
 * check which bundles were inspected, what was published, the cache file and the log lines. The
 * last tests call the live dependencies against real files and symbolic links.
 */
#include "BundleBuilder.h"
#include "FakeSleeper.h"
#include "FileSizeLimit.h"
#include "HeldInspections.h"
#include "Inventory/AllocatedSize.h"
#include "Inventory/AppInfoService.h"
#include "Inventory/InstalledAppScanner.h"
#include "LogMessages.h"
#include "Logging/RotatingLogFile.h"
#include "TestFiles.h"
#include "ThreadScheduling.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>

#include <fcntl.h>
#include <sys/stat.h>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

// Needed so optional versions and dates can be QTest data columns in cacheValidity_data.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<QDateTime>)

namespace {

// id and bundleId become "com.example." plus the lower-cased name, and the path becomes
// /Applications/<name>.app. Passing nullopt as the version gives a versionless application.
InstalledApp app(const QString &name, std::optional<QString> version = u"1.0"_s)
{
    InstalledApp installed;
    installed.id = u"com.example."_s + name.toLower();
    installed.name = name;
    installed.bundleId = installed.id;
    installed.version = std::move(version);
    installed.path = QUrl::fromLocalFile(u"/Applications/"_s + name + u".app"_s);
    return installed;
}

// Names are zero-padded to two digits (App01 to App10 for 10), so sorted order equals list order.
// Tests rely on this when they sort started paths or read the sorted keys of a map; without
// padding App10 would sort before App2.
QList<InstalledApp> apps(int count)
{
    QList<InstalledApp> list;
    for (int number = 1; number <= count; ++number)
        list.append(app(u"App%1"_s.arg(number, 2, 10, QLatin1Char('0'))));
    return list;
}

// The text form of a bundle path is the key used by the cache, by infoByPath() and by
// HeldInspections.
QString pathOf(const InstalledApp &installed)
{
    return bundlePathText(installed.path);
}

// A fixed UTC instant. The offset in milliseconds lets cacheValidity place dates just inside or
// outside the one-second tolerance.
QDateTime moment(qint64 offsetMSecs = 0)
{
    return QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 + offsetMSecs, Qt::UTC);
}

// The info a held inspection yields: appKit with the given size, or 1000 when no size was set for
// the bundle.
AppInfo computedInfo(qint64 size = 1000)
{
    AppInfo info;
    info.sizeBytes = size;
    info.framework = AppFramework::appKit;
    return info;
}

// Cached info is marked electron, unlike computedInfo's appKit, so a test can tell a reused entry
// from a fresh inspection even when the sizes match.
AppInfoCacheEntry entry(std::optional<QString> version, std::optional<QDateTime> modifiedAt, qint64 size)
{
    AppInfoCacheEntry cached;
    cached.version = std::move(version);
    cached.modifiedAt = std::move(modifiedAt);
    cached.info.sizeBytes = size;
    cached.info.framework = AppFramework::electron;
    return cached;
}

// A service over held inspections, with a cache file, a log file and a pool of its own. The pool
// has more threads than the service may use at once, so the service's own limit is what counts.
struct Harness
{
    // Declared before log because members are built in declaration order and log's path lies
    // inside this folder.
    QTemporaryDir folder;
    QThreadPool pool;
    HeldInspections inspections;
    std::shared_ptr<RotatingLogFile> log = std::make_shared<RotatingLogFile>(folder.filePath(u"logs"_s));
    // The pauses between cache writes while a run goes on end when the test says so.
    std::shared_ptr<FakeSleeper> sleeper = std::make_shared<FakeSleeper>();

    // Eight threads against the service's limit of four, so any cap the tests see comes from the
    // service itself.
    Harness() { pool.setMaxThreadCount(8); }
    // Held inspections must be released before waiting on the pool; otherwise waitForDone() would
    // block on threads that never finish.
    ~Harness()
    {
        inspections.releaseAll();
        pool.waitForDone();
    }

    QString cachePath() const { return folder.filePath(u"appinfo.json"_s); }

    // Each call builds a new service over the same cache file, pool, log and sleeper, so a second
    // service sees the first one's file, and started() keeps counting across both.
    std::unique_ptr<AppInfoService> service()
    {
        AppInfoService::Dependencies dependencies =
            inspections.dependencies(&pool, AppLogger(LogCategory::inventory, log, Clock::system()));
        dependencies.sleeper = sleeper;
        return std::make_unique<AppInfoService>(QUrl::fromLocalFile(cachePath()), std::move(dependencies));
    }

    // Writes raw bytes, so tests can plant malformed or unusually laid-out files that the encoder
    // would never produce.
    bool writeCacheBytes(const QByteArray &bytes) const
    {
        QFile file(cachePath());
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    bool writeCache(const AppInfoService::Cache &entries) const
    {
        return writeCacheBytes(AppInfoCacheEntry::encodeCacheFile(entries));
    }
    // None when there is no file.
    std::optional<AppInfoService::Cache> cacheOnDisk() const
    {
        QFile file(cachePath());
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return AppInfoCacheEntry::decodeCacheFile(file.readAll());
    }

    // The log accumulates across services and runs, which is why tests compare slices such as
    // mid(2).
    QStringList logLines() const { return logMessages(*log); }
};

// Starts a run and lets the test drive it; `finished` turns true when the run returns.
struct Run
{
    bool finished = false;

    // The coroutine lambda captures nothing and takes everything as parameters. Parameters live in
    // the coroutine frame, while captures would live in a temporary closure destroyed at the end
    // of the statement. The Task is not awaited, so the run goes on from the event loop, and
    // service and finished must outlive it.
    void start(AppInfoService &service, QList<InstalledApp> list, CancellationToken cancellation = {})
    {
        [](AppInfoService &service, QList<InstalledApp> list, CancellationToken cancellation,
           bool &finished) -> QCoro::Task<void> {
            co_await service.computeInfo(std::move(list), std::move(cancellation));
            finished = true;
        }(service, std::move(list), std::move(cancellation), finished);
    }
};

// QCoro::waitFor spins a local event loop until the run returns, so posted work and signals are
// delivered meanwhile.
void runToEnd(AppInfoService &service, const QList<InstalledApp> &list, CancellationToken cancellation = {})
{
    QCoro::waitFor(service.computeInfo(list, std::move(cancellation)));
}

// UTIME_OMIT leaves the access time alone, and the modification time is set to whole seconds. With
// flags 0, utimensat follows a symbolic link to its target.
bool setModificationTime(const QString &path, const QDateTime &time)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(time.toSecsSinceEpoch()), 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

std::optional<StorageBreakdown> storageOf(AppInfoService &service, const InstalledApp &installed)
{
    return QCoro::waitFor(service.storage(installed));
}

} // namespace

class AppInfoServiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cacheFileRoundTrip()
    {
        // HeldInspections is not holding here, so each inspection finishes as soon as it starts.
        Harness harness;
        const QList<InstalledApp> list = apps(3);
        for (const InstalledApp &installed : list)
            harness.inspections.setModificationDate(pathOf(installed), moment());
        harness.inspections.setSize(pathOf(list.at(1)), 4096);

        auto first = harness.service();
        runToEnd(*first, list);
        QCOMPARE(harness.inspections.started().size(), 3);
        // Only App02 was given a size, so its info shows 4096 while the others keep the default
        // 1000.
        QCOMPARE(first->infoByPath().value(pathOf(list.at(1))), computedInfo(4096));

        AppInfoService::Cache expected;
        for (const InstalledApp &installed : list)
            expected.insert(
                pathOf(installed),
                AppInfoCacheEntry{installed.version, moment(), first->infoByPath().value(pathOf(installed))});
        QCOMPARE(harness.cacheOnDisk(), expected);
        // There is no cache file at first, hence "0 cached".
        QCOMPARE(harness.logLines(), QStringList({u"computing app info for 3 apps (0 cached)"_s,
                                                  u"app info ready for 3 apps"_s}));

        // A new service reads the file back and inspects nothing: every entry is still valid, and
        // all of them are published together.
        auto second = harness.service();
        // Loading the file publishes nothing; entries appear only once computeInfo() runs.
        QVERIFY(second->infoByPath().isEmpty());
        QSignalSpy published(second.get(), &AppInfoService::infoByPathChanged);
        runToEnd(*second, list);
        // Still 3, because started() counts across both services and the second service inspected
        // nothing.
        QCOMPARE(harness.inspections.started().size(), 3);
        QCOMPARE(second->infoByPath(), first->infoByPath());
        QCOMPARE(published.size(), 1);
        QCOMPARE(harness.logLines().mid(2), QStringList({u"app info: all 3 apps cached"_s}));
        QCOMPARE(harness.cacheOnDisk(), expected);
    }

    // An entry holds when the versions are equal (both absent counts as equal) and the dates are
    // both absent or less than one second apart in either direction. For example, offsets of +500
    // and -999 ms hold, while +1000 ms does not. A date on one side only always invalidates.
    void cacheValidity_data()
    {
        QTest::addColumn<std::optional<QString>>("cachedVersion");
        QTest::addColumn<std::optional<QDateTime>>("cachedDate");
        QTest::addColumn<std::optional<QString>>("version");
        QTest::addColumn<std::optional<QDateTime>>("date");
        QTest::addColumn<bool>("valid");

        const std::optional<QString> none;
        const std::optional<QDateTime> noDate;
        QTest::newRow("unchanged") << std::optional(u"1.2"_s) << std::optional(moment())
                                   << std::optional(u"1.2"_s) << std::optional(moment()) << true;
        QTest::newRow("version changed") << std::optional(u"1.2"_s) << std::optional(moment())
                                         << std::optional(u"1.3"_s) << std::optional(moment()) << false;
        QTest::newRow("both without version")
            << none << std::optional(moment()) << none << std::optional(moment()) << true;
        QTest::newRow("version now absent")
            << std::optional(u"1.2"_s) << std::optional(moment()) << none << std::optional(moment()) << false;
        QTest::newRow("version now present")
            << none << std::optional(moment()) << std::optional(u"1.2"_s) << std::optional(moment()) << false;
        QTest::newRow("dates 0.5 s apart") << std::optional(u"1.2"_s) << std::optional(moment())
                                           << std::optional(u"1.2"_s) << std::optional(moment(500)) << true;
        QTest::newRow("dates 0.999 s apart, earlier")
            << std::optional(u"1.2"_s) << std::optional(moment()) << std::optional(u"1.2"_s)
            << std::optional(moment(-999)) << true;
        QTest::newRow("dates 1.0 s apart") << std::optional(u"1.2"_s) << std::optional(moment())
                                           << std::optional(u"1.2"_s) << std::optional(moment(1000)) << false;
        QTest::newRow("entry without date, bundle dated")
            << std::optional(u"1.2"_s) << noDate << std::optional(u"1.2"_s) << std::optional(moment())
            << false;
        QTest::newRow("entry dated, date unreadable") << std::optional(u"1.2"_s) << std::optional(moment())
                                                      << std::optional(u"1.2"_s) << noDate << false;
        QTest::newRow("both without date")
            << std::optional(u"1.2"_s) << noDate << std::optional(u"1.2"_s) << noDate << true;
    }

    void cacheValidity()
    {
        QFETCH(std::optional<QString>, cachedVersion);
        QFETCH(std::optional<QDateTime>, cachedDate);
        QFETCH(std::optional<QString>, version);
        QFETCH(std::optional<QDateTime>, date);
        QFETCH(bool, valid);

        Harness harness;
        const InstalledApp installed = app(u"Tool"_s, version);
        // Size 77 with the electron marker, so the published info shows whether the entry was
        // reused or recomputed.
        const AppInfoCacheEntry cached = entry(cachedVersion, cachedDate, 77);
        QVERIFY(harness.writeCache({{pathOf(installed), cached}}));
        harness.inspections.setModificationDate(pathOf(installed), date);

        auto service = harness.service();
        runToEnd(*service, {installed});

        QCOMPARE(harness.inspections.started().isEmpty(), valid);
        QCOMPARE(service->infoByPath().value(pathOf(installed)), valid ? cached.info : computedInfo());
        // An invalid entry is replaced by one carrying the bundle's current version and date with
        // the fresh info.
        const AppInfoCacheEntry expected = valid ? cached : AppInfoCacheEntry{version, date, computedInfo()};
        QCOMPARE(harness.cacheOnDisk()->value(pathOf(installed)), expected);
        QCOMPARE(harness.logLines().constFirst(),
                 valid ? u"app info: all 1 apps cached"_s : u"computing app info for 1 apps (0 cached)"_s);
    }

    void pruning()
    {
        Harness harness;
        const QList<InstalledApp> list = apps(3);
        AppInfoService::Cache cached;
        for (const InstalledApp &installed : list)
            cached.insert(pathOf(installed), entry(installed.version, std::nullopt, 5));
        QVERIFY(harness.writeCache(cached));

        auto service = harness.service();
        // No date is set for any bundle, so dateless entries hold. The entries for the two
        // applications not listed are dropped from both the file and the published map.
        runToEnd(*service, {list.at(1)});
        QCOMPARE(harness.cacheOnDisk(),
                 AppInfoService::Cache({{pathOf(list.at(1)), cached.value(pathOf(list.at(1)))}}));
        QCOMPARE(service->infoByPath().keys(), QStringList({pathOf(list.at(1))}));

        // An empty list empties the cache and the file, and leaves what was published alone.
        QSignalSpy published(service.get(), &AppInfoService::infoByPathChanged);
        // With an empty list the file is rewritten as an empty object. The published map is not
        // pruned and no signal is emitted, and neither a log line nor an inspection follows.
        runToEnd(*service, {});
        QCOMPARE(harness.cacheOnDisk(), AppInfoService::Cache());
        QFile file(harness.cachePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().trimmed(), QByteArray("{}"));
        QCOMPARE(service->infoByPath().keys(), QStringList({pathOf(list.at(1))}));
        QCOMPARE(published.size(), 0);
        QVERIFY(harness.inspections.started().isEmpty());
        QCOMPARE(harness.logLines(), QStringList({u"app info: all 1 apps cached"_s}));
    }

    // A start that finds every entry holding leaves the file as it found it; one that drops an
    // entry writes the file again without it.
    void cacheFileWrittenOnlyWhenItChanges_data()
    {
        QTest::addColumn<int>("scanned");
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<bool>("rewritten");
        QTest::newRow("every entry holds") << 3 << false << false;
        QTest::newRow("an application gone") << 2 << false << true;
        QTest::newRow("a bundle unreadable now") << 3 << true << true;
    }
    void cacheFileWrittenOnlyWhenItChanges()
    {
        QFETCH(int, scanned);
        QFETCH(bool, unreadable);
        QFETCH(bool, rewritten);

        Harness harness;
        QList<InstalledApp> list = apps(3);
        AppInfoService::Cache cached;
        for (const InstalledApp &installed : std::as_const(list))
            cached.insert(pathOf(installed), entry(installed.version, std::nullopt, 5));
        // Laid out as no write of the program's would lay it out.
        const QByteArray onDisk = AppInfoCacheEntry::encodeCacheFile(cached) + "\n\n";
        QVERIFY(harness.writeCacheBytes(onDisk));
        list = list.mid(0, scanned);
        if (unreadable)
            list.last().readFailure = u"Contents/Info.plist: Permission denied"_s;

        auto service = harness.service();
        runToEnd(*service, list);
        QFile file(harness.cachePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll() != onDisk, rewritten);
        QCOMPARE(harness.cacheOnDisk()->size(), rewritten ? 2 : 3);
        // No row inspects anything: the dateless entries hold, and an unreadable bundle is never
        // inspected.
        QVERIFY(harness.inspections.started().isEmpty());
    }

    // On a full disk the cache file keeps its last good content, and the log says so once.
    void aFailedSaveKeepsTheFileAndIsToldOnce()
    {
        Harness harness;
        const QList<InstalledApp> list = apps(30);
        AppInfoService::Cache cached;
        for (const InstalledApp &installed : list.mid(0, 8))
            cached.insert(pathOf(installed), entry(installed.version, std::nullopt, 5));
        QVERIFY(harness.writeCache(cached));
        const QByteArray before = readFile(harness.cachePath());

        auto service = harness.service();
        {
            // Room for the log's few lines, not for a cache of thirty entries.
            const FileSizeLimit full(rlim_t(before.size()));
            QVERIFY(full.isActive());
            // Both runs fail to save, yet the file keeps its eight-entry bytes. Only one failure
            // line is logged for the two failed saves.
            runToEnd(*service, list);
            runToEnd(*service, list.mid(0, 29));
        }
        QCOMPARE(readFile(harness.cachePath()), before);
        const QStringList told = harness.logLines().filter(u"failed to save appinfo.json: "_s);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.constFirst().contains(u"File too large"_s), qPrintable(told.constFirst()));

        // Once the cap is gone, a save succeeds again and logs nothing new.
        runToEnd(*service, list);
        QCOMPARE(harness.cacheOnDisk()->size(), 30);
        QCOMPARE(harness.logLines().filter(u"failed to save"_s).size(), 1);
    }

    void unreadableCacheFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");

        const InstalledApp first = apps(2).at(0);
        const InstalledApp second = apps(2).at(1);
        QByteArray oneBad =
            AppInfoCacheEntry::encodeCacheFile({{pathOf(first), entry(first.version, std::nullopt, 5)},
                                                {pathOf(second), entry(second.version, std::nullopt, 5)}});
        // The second entry loses its required facts.
        const QByteArray secondKey = pathOf(second).toUtf8();
        // Relies on the encoder writing each entry with "info" first and no spaces. If that layout
        // changes, this replace matches nothing and the row quietly tests a valid file.
        oneBad.replace(QByteArray(secondKey + "\":{\"info\":"), QByteArray(secondKey + "\":{\"infox\":"));

        QTest::newRow("not JSON") << QByteArray("appinfo");
        QTest::newRow("an array") << QByteArray("[]");
        QTest::newRow("one entry without info") << oneBad;
        // modifiedAt holds text that is not a date, so decoding fails for this one entry.
        QTest::newRow("a date of the wrong kind")
            << (u"{\""_s + pathOf(first) +
                u"\":{\"version\":\"1.0\",\"modifiedAt\":\"today\",\"info\":{}}}"_s)
                   .toUtf8();
    }

    void unreadableCacheFile()
    {
        QFETCH(QByteArray, bytes);
        Harness harness;
        QVERIFY(harness.writeCacheBytes(bytes));
        auto service = harness.service();
        runToEnd(*service, apps(2));
        // The whole file counts as empty: both applications are inspected and the file replaced.
        QCOMPARE(harness.inspections.started().size(), 2);
        QCOMPARE(harness.cacheOnDisk()->size(), 2);
    }

    void logLinesCountCachedApplications()
    {
        Harness harness;
        const QList<InstalledApp> list = apps(5);
        AppInfoService::Cache cached;
        // The three dateless entries hold, so only App04 and App05 are inspected.
        for (const InstalledApp &installed : list.mid(0, 3))
            cached.insert(pathOf(installed), entry(installed.version, std::nullopt, 5));
        QVERIFY(harness.writeCache(cached));

        auto service = harness.service();
        runToEnd(*service, list);
        QStringList started = harness.inspections.started();
        started.sort();
        QCOMPARE(started, QStringList({pathOf(list.at(3)), pathOf(list.at(4))}));
        QCOMPARE(harness.logLines(), QStringList({u"computing app info for 2 apps (3 cached)"_s,
                                                  u"app info ready for 5 apps"_s}));

        // A run served wholly from the cache says so.
        runToEnd(*service, list.mid(4));
        QCOMPARE(harness.logLines().mid(2), QStringList({u"app info: all 1 apps cached"_s}));
        // The count covers everything published, also applications no longer given.
        runToEnd(*service, {app(u"Other"_s)});
        QCOMPARE(harness.logLines().mid(3), QStringList({u"computing app info for 1 apps (0 cached)"_s,
                                                         u"app info ready for 6 apps"_s}));
    }

    void atMostFourAtOnce()
    {
        Harness harness;
        harness.inspections.setHold(true);
        const QList<InstalledApp> list = apps(10);
        auto service = harness.service();
        QSignalSpy published(service.get(), &AppInfoService::infoByPathChanged);

        Run run;
        run.start(*service, list);
        // Only four inspections were handed to the pool, the first four in list order (their
        // threads may reach the fake in any order).
        QTRY_COMPARE(harness.pool.activeThreadCount(), 4);
        QTRY_COMPARE(harness.inspections.started().size(), 4);
        QStringList expected;
        for (const InstalledApp &installed : list.mid(0, 4))
            expected.append(pathOf(installed));
        QStringList started = harness.inspections.started();
        started.sort();
        QCOMPARE(started, expected);

        // Results are stored in the order they arrive, and each finished inspection lets the next
        // one start.
        harness.inspections.release(pathOf(list.at(2)));
        QTRY_COMPARE(published.size(), 1);
        QCOMPARE(service->infoByPath().keys(), QStringList({pathOf(list.at(2))}));
        QTRY_COMPARE(harness.inspections.started().size(), 5);
        QCOMPARE(harness.inspections.started().constLast(), pathOf(list.at(4)));

        harness.inspections.release(pathOf(list.at(4)));
        QTRY_COMPARE(published.size(), 2);
        // The signal's first argument is the whole published map, which now holds two entries.
        QCOMPARE(published.at(1).at(0).value<AppInfoMap>().size(), 2);
        QTRY_COMPARE(harness.inspections.started().size(), 6);

        // Each pass releases one more inspection and turns the event loop, until the run's
        // coroutine sets finished.
        while (!run.finished) {
            harness.inspections.releaseNext();
            QTest::qWait(1);
        }
        QCOMPARE(harness.inspections.started().size(), 10);
        // maxRunning() is the highest number of inspections ever in flight together, so the cap
        // held for the whole run.
        QCOMPARE(harness.inspections.maxRunning(), 4);
        QCOMPARE(service->infoByPath().size(), 10);
        // Results that arrive together are published together.
        QVERIFY(published.size() <= 10);
        QCOMPARE(published.constLast().at(0).value<AppInfoMap>().size(), 10);
    }

    void nextInspectionStartsWithoutTheMainThread()
    {
        Harness harness;
        harness.inspections.setHold(true);
        const QList<InstalledApp> list = apps(6);
        auto service = harness.service();
        Run run;
        run.start(*service, list);
        QTRY_COMPARE(harness.inspections.started().size(), 4);

        // Without a turn of the event loop, nothing is taken on the main thread, yet the worker
        // whose inspection ended goes on with the next application.
        harness.inspections.release(pathOf(list.at(0)));
        // Busy-waits up to five seconds without turning the event loop. The fifth inspection must
        // start on the worker alone.
        for (int spin = 0; spin < 5000 && harness.inspections.started().size() < 5; ++spin)
            QThread::usleep(1000);
        QCOMPARE(harness.inspections.started().size(), 5);
        // Storing results needs the main thread, so nothing is published while it is blocked in
        // the loop above.
        QVERIFY(service->infoByPath().isEmpty());

        harness.inspections.releaseAll();
        QTRY_VERIFY(run.finished);
        QCOMPARE(service->infoByPath().size(), 6);
    }

    void savesWhileRunning_data()
    {
        QTest::addColumn<int>("pending");
        QTest::addColumn<int>("beforePause");

        // pending is the number of applications in the run; beforePause is how many results are
        // stored before the pause ends.
        QTest::newRow("one result") << 3 << 1;
        QTest::newRow("several results, one write") << 9 << 6;
    }

    void savesWhileRunning()
    {
        QFETCH(int, pending);
        QFETCH(int, beforePause);

        Harness harness;
        harness.inspections.setHold(true);
        auto service = harness.service();
        Run run;
        run.start(*service, apps(pending));

        // Results wait for the pause to end; the results stored meanwhile ask for no other pause.
        for (int result = 1; result <= beforePause; ++result) {
            // After result - 1 releases, 4 + (result - 1) = result + 3 inspections have started,
            // capped by pending. For the first row, pending 3 and result 1 give min(3, 4) = 3.
            QTRY_COMPARE(harness.inspections.started().size(), qMin(pending, result + 3));
            QVERIFY(harness.inspections.releaseNext());
            QTRY_COMPARE(service->infoByPath().size(), result);
        }
        // However many results arrive, only one pause is requested, using the default saveDelay.
        QCOMPARE(harness.sleeper->requested,
                 QList<std::chrono::milliseconds>{AppInfoService::Dependencies().saveDelay});
        QVERIFY(!harness.cacheOnDisk());

        // The end of the pause writes what is known then, in the file's own format.
        QVERIFY(harness.sleeper->completeNext());
        QTRY_VERIFY(harness.cacheOnDisk().has_value());
        const auto written = [&] {
            const AppInfoService::Cache cached = harness.cacheOnDisk().value_or(AppInfoService::Cache());
            AppInfoMap onDisk;
            for (auto entry = cached.cbegin(); entry != cached.cend(); ++entry)
                onDisk.insert(entry.key(), entry->info);
            return onDisk;
        };
        QCOMPARE(written().size(), beforePause);
        QCOMPARE(written(), service->infoByPath());
        QVERIFY(!run.finished);

        // The end of the run writes everything without waiting for a pause.
        harness.inspections.releaseAll();
        QTRY_VERIFY(run.finished);
        QCOMPARE(written().size(), pending);
        QCOMPARE(written(), service->infoByPath());
    }

    void cancelledBeforeChildrenStart()
    {
        Harness harness;
        const QList<InstalledApp> list = apps(4);
        // The entry for App01 is dateless, so it holds without an inspection.
        QVERIFY(harness.writeCache({{pathOf(list.at(0)), entry(list.at(0).version, std::nullopt, 5)}}));
        auto service = harness.service();

        CancellationToken cancellation;
        cancellation.cancel();
        runToEnd(*service, list, cancellation);

        // Nothing is inspected, yet the file is written and the run ends as usual.
        QVERIFY(harness.inspections.started().isEmpty());
        QCOMPARE(service->infoByPath().keys(), QStringList({pathOf(list.at(0))}));
        QCOMPARE(harness.cacheOnDisk()->keys(), QStringList({pathOf(list.at(0))}));
        // The log still announces three applications to compute, and "ready" counts only the
        // cached one that was published.
        QCOMPARE(harness.logLines(), QStringList({u"computing app info for 3 apps (1 cached)"_s,
                                                  u"app info ready for 1 apps"_s}));
    }

    void cancelledWhileRunning()
    {
        Harness harness;
        harness.inspections.setHold(true);
        const QList<InstalledApp> list = apps(6);
        auto service = harness.service();
        CancellationToken cancellation;
        Run run;
        run.start(*service, list, cancellation);
        QTRY_COMPARE(harness.inspections.started().size(), 4);

        // Cancelling while four inspections are held lets those four finish and be stored; the
        // other two are never started.
        cancellation.cancel();
        harness.inspections.releaseAll();
        QTRY_VERIFY(run.finished);

        // The four that had started are stored; the two that had not are skipped.
        QCOMPARE(harness.inspections.started().size(), 4);
        QCOMPARE(service->infoByPath().size(), 4);
        QCOMPARE(harness.cacheOnDisk()->size(), 4);
        QCOMPARE(harness.logLines().constLast(), u"app info ready for 4 apps"_s);
    }

    void cancelledRunStillMergesLateResults()
    {
        Harness harness;
        harness.inspections.setHold(true);
        const QList<InstalledApp> list = apps(2);
        auto service = harness.service();

        CancellationToken firstCancellation;
        Run first;
        // The first run's only inspection stays held while the token is cancelled.
        first.start(*service, {list.at(0)}, firstCancellation);
        QTRY_COMPARE(harness.inspections.started().size(), 1);
        firstCancellation.cancel();

        Run second;
        second.start(*service, {list.at(1)});
        QTRY_COMPARE(harness.inspections.started().size(), 2);
        harness.inspections.release(pathOf(list.at(1)));
        QTRY_VERIFY(second.finished);
        // The cancelled run's late result is still merged into the published map and the cache,
        // even after the second run, given only App02, has finished.
        harness.inspections.release(pathOf(list.at(0)));
        QTRY_VERIFY(first.finished);

        QCOMPARE(service->infoByPath().size(), 2);
        QCOMPARE(harness.cacheOnDisk()->size(), 2);
    }

    void storageOnRequest()
    {
        Harness harness;
        const StorageBreakdown breakdown{1, 2, 3, 4};
        harness.inspections.setStorage(breakdown);
        const QList<InstalledApp> list = apps(2);
        auto service = harness.service();
        runToEnd(*service, {list.at(0)});

        // Not published yet: computed every time and never stored.
        QCOMPARE(storageOf(*service, list.at(1)), breakdown);
        QCOMPARE(storageOf(*service, list.at(1)), breakdown);
        QCOMPARE(harness.inspections.storageCalls(), 2);
        QVERIFY(!service->infoByPath().contains(pathOf(list.at(1))));

        // Published: computed once, then served from the entry.
        QSignalSpy published(service.get(), &AppInfoService::infoByPathChanged);
        // Storage for a published application is computed once, written into its entry and
        // announced with one signal; the next request reads the entry.
        QCOMPARE(storageOf(*service, list.at(0)), breakdown);
        QCOMPARE(published.size(), 1);
        QCOMPARE(service->infoByPath().value(pathOf(list.at(0))).storage, breakdown);
        QCOMPARE(storageOf(*service, list.at(0)), breakdown);
        QCOMPARE(harness.inspections.storageCalls(), 3);

        // The breakdown never reaches the cache file, and the next run replaces the entry.
        runToEnd(*service, {list.at(0)});
        QVERIFY(!harness.cacheOnDisk()->value(pathOf(list.at(0))).info.storage);
        QVERIFY(!service->infoByPath().value(pathOf(list.at(0))).storage);
        QCOMPARE(storageOf(*service, list.at(0)), breakdown);
        QCOMPARE(harness.inspections.storageCalls(), 4);
    }

    void liveFactsOfALinkedBundle()
    {
        // A folder of applications may hold a link to a bundle kept elsewhere; the scanner follows
        // it, and so must the facts, though links inside the bundle are still not followed.
        QTemporaryDir dir;
        const QString real = BundleBuilder(u"Real.app"_s)
                                 .file(u"Contents/MacOS/Tool"_s, QByteArray(70'000, 'x'))
                                 .file(u"Contents/Info.plist"_s, QByteArray(900, 'x'))
                                 .build(dir.path());
        QVERIFY(!real.isEmpty());
        QVERIFY(writeFile(dir.filePath(u"outside.bin"_s), QByteArray(200'000, 'x')));
        // A link inside the bundle pointing at a 200,000-byte file outside it; its target must not
        // be counted.
        QVERIFY(QFile::link(dir.filePath(u"outside.bin"_s), real + u"/Contents/outside.bin"_s));
        const QDateTime built = moment();
        QVERIFY(setModificationTime(real, built));
        const QString linked = dir.filePath(u"Linked.app"_s);
        QVERIFY(QFile::link(real, linked));

        const AppInfoService::Dependencies &live = AppInfoService::Dependencies::live();
        const qint64 own = allocatedSize(real);
        QVERIFY(own > 0);
        // The size of the link equals the allocated size of the real bundle, so the top-level link
        // was followed and the inner one was not.
        QCOMPARE(live.size(QUrl::fromLocalFile(linked)), std::optional<qint64>(own));
        InstalledApp unscanned;
        unscanned.path = QUrl::fromLocalFile(linked);
        // With no scanned date on the application, the date is read from disk through the link.
        QCOMPARE(live.modificationDate(unscanned), std::optional<QDateTime>(built));

        // A scanned application brings the date the scan found, which is not read again.
        const std::optional<InstalledApp> scanned = makeInstalledApp(QUrl::fromLocalFile(linked));
        QVERIFY(scanned.has_value());
        QCOMPARE(scanned->modificationDate, std::optional<QDateTime>(built));
        QVERIFY(setModificationTime(real, built.addSecs(60)));
        // The scanned application keeps the date found by the scan even after the bundle's time
        // changes, while the unscanned one sees the new time.
        QCOMPARE(live.modificationDate(*scanned), std::optional<QDateTime>(built));
        QCOMPARE(live.modificationDate(unscanned), std::optional<QDateTime>(built.addSecs(60)));
    }

    // The end of the link is measured only when it is a bundle: a link to the root folder had the
    // walk go through the whole machine.
    void linksToOtherThanABundleMeasureNothing_data()
    {
        QTest::addColumn<QString>("target"); // relative to the test's folder, or absolute

        QTest::newRow("root folder") << u"/"_s;
        QTest::newRow("folder not named as a bundle") << u"Stuff"_s;
    }

    void linksToOtherThanABundleMeasureNothing()
    {
        QFETCH(QString, target);

        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(u"Stuff/Contents"_s)));
        QVERIFY(writeFile(dir.filePath(u"Stuff/Contents/big.bin"_s), QByteArray(200'000, 'x')));
        const QString linked = dir.filePath(u"Linked.app"_s);
        // Relative targets are resolved inside the test's folder, so "Stuff" points at the folder
        // holding big.bin.
        QVERIFY(QFile::link(target.startsWith(u'/') ? target : dir.filePath(target), linked));

        // Both targets measure 0: the root folder, and a folder whose name lacks the bundle
        // suffix, even though the link itself is named Linked.app.
        QCOMPARE(AppInfoService::Dependencies::live().size(QUrl::fromLocalFile(linked)),
                 std::optional<qint64>(0));
    }

    // Nothing of a bundle that could not be read is known: no walk, no made-up size, and no cache
    // entry that would outlive a repaired permission (which changes neither date nor version).
    void unreadableBundlesGetNoFacts()
    {
        Harness harness;
        QList<InstalledApp> list = apps(2);
        InstalledApp &locked = list[1];
        locked.readFailure = u"Contents/Info.plist: Permission denied"_s;
        for (const InstalledApp &installed : std::as_const(list))
            harness.inspections.setModificationDate(pathOf(installed), moment());
        // The locked bundle's cache entry matches its version and date, so only its read failure
        // can make the service discard it.
        QVERIFY(harness.writeCache({{pathOf(locked), entry(locked.version, moment(), 5)}}));

        auto service = harness.service();
        runToEnd(*service, list);
        QCOMPARE(harness.inspections.started(), QStringList{pathOf(list.at(0))});
        // The unreadable bundle is published with a default AppInfo and is never inspected.
        QCOMPARE(service->infoByPath().value(pathOf(locked)), AppInfo());
        QCOMPARE(service->infoByPath().value(pathOf(list.at(0))), computedInfo());
        QCOMPARE(harness.cacheOnDisk().value_or(AppInfoService::Cache()).keys(),
                 QStringList{pathOf(list.at(0))});
    }

    void defaultCacheLocation()
    {
        QTemporaryDir home;
        // The environment variable points the cache location into a temporary folder, and it is
        // unset right away so later tests do not see it.
        qputenv("XDG_CACHE_HOME", home.path().toUtf8());
        const QUrl location = AppInfoService::defaultCacheURL();
        qunsetenv("XDG_CACHE_HOME");
        QCOMPARE(location.toLocalFile(), home.filePath(u"Quillmarten/appinfo.json"_s));
        // Asking for the location also creates the program's folder inside the cache directory.
        QVERIFY(QFileInfo(home.filePath(u"Quillmarten"_s)).isDir());
    }

    // Facts are background work: they give way to the window, and one core is left to it.
    void workPool()
    {
        const QThreadPool &pool = AppInfoService::workPool();
        // The pool never runs more threads than the service allows entries at once, and it leaves
        // at least one core free unless the machine allows only one thread.
        QVERIFY(pool.maxThreadCount() <= AppInfoService::maxConcurrentEntries);
        QVERIFY(pool.maxThreadCount() < QThread::idealThreadCount() || pool.maxThreadCount() == 1);

        const std::optional<ThreadScheduling> window = threadScheduling();
        if (!window)
            QSKIP("This system keeps no scheduling per thread to compare.");
        Harness harness;
        // No pool is passed, so the inspection runs wherever the service places work by default.
        AppInfoService::Dependencies dependencies = harness.inspections.dependencies(
            nullptr, AppLogger(LogCategory::inventory, harness.log, Clock::system()));
        // Atomic because the size callback writes it on a worker thread and the test reads it on
        // the main thread afterwards.
        auto inspector = std::make_shared<std::atomic<ThreadScheduling>>(*window);
        dependencies.size = [inspector](const QUrl &) -> std::optional<qint64> {
            inspector->store(threadScheduling().value_or(ThreadScheduling()));
            return 1000;
        };
        dependencies.sleeper = harness.sleeper;
        AppInfoService service(QUrl::fromLocalFile(harness.cachePath()), std::move(dependencies));
        runToEnd(service, apps(1));
        // The thread that ran the size callback must be scheduled as background work compared with
        // the thread running the test.
        QVERIFY2(scheduledAsBackground(inspector->load(), *window), qPrintable(describe(inspector->load())));
    }
};

// Runs the tests under a QCoreApplication, whose event loop QTRY_ macros and QCoro::waitFor rely
// on.
QTEST_GUILESS_MAIN(AppInfoServiceTest)
#include "tst_AppInfoService.moc"
