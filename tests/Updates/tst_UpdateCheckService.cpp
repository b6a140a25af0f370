/*
 * Tests the update check service against fake feed and store clients, a fake clock, fake sleepers
 * and a cache file in a temporary folder. Harness turns its fakes, and hash maps keyed by bundle
 * path, into the service's Dependencies. Each test seeds feeds, store results and a cache file. It
 * then runs refresh to the end, or drives it step by step through held calls and pending pauses,
 * and compares the published map, the decoded cache file, the calls the fakes saw and the lines of
 * the log file. initTestCase installs a message handler that gathers the inventory category's
 * debug lines into debugLines, and init empties that list before each test. Some tests swap in the
 * live clients, over a FakeHttpClient or a local backend process, to check size limits, warning
 * text and concurrency at the wire.
 */
#include "CapturedLog.h"
#include "FakeClock.h"
#include "FakeHttpClient.h"
#include "FakeITunesLookupClient.h"
#include "FakeSleeper.h"
#include "FakeSparkleAppcastClient.h"
#include "FakeSystemFacts.h"
#include "FileSizeLimit.h"
#include "LocalBackendProcess.h"
#include "Logging/RotatingLogFile.h"
#include "Platform/HttpClient.h"
#include "Platform/UserDefaults.h"
#include "UpdatePrinters.h"
#include "Updates/LiveITunesLookupClient.h"
#include "Updates/LiveSparkleAppcastClient.h"
#include "Updates/UpdateCheckService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// QTest data columns and QFETCH need these optional types registered as metatypes.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// Filled by captureDebugLines for as long as the handler is installed, and emptied by init before
// every test.
QStringList debugLines;

// Keeps only debug-level messages of the inventory category. Nothing is handed on to the previous
// handler, so no other message is printed while this handler is installed.
void captureDebugLines(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // QByteArrayView compares the category's text, not its pointer, so any string equal to the
    // name matches.
    if (type == QtDebugMsg && QByteArrayView(context.category) == "quillmarten.inventory")
        debugLines.append(message);
}

// Builds an installed bundle at /Applications/<name>.app. The optional identifier and version are
// kept exactly as given, so a test can leave either one out.
InstalledApp app(const QString &name, std::optional<QString> bundleId, std::optional<QString> version)
{
    InstalledApp installed;
    // With no bundle identifier the id falls back to the path, so Viewer without one gets
    // "/Applications/Viewer.app".
    installed.id = bundleId.value_or(u"/Applications/"_s + name + u".app"_s);
    installed.name = name;
    installed.bundleId = std::move(bundleId);
    installed.version = std::move(version);
    installed.path = QUrl::fromLocalFile(u"/Applications/"_s + name + u".app"_s);
    return installed;
}

// The text form of a bundle's path is the key of the harness's sources and builds, of the
// published map and of the cache file.
QString pathOf(const InstalledApp &installed)
{
    return bundlePathText(installed.path);
}

// One address per name; its string form keys the fake feeds, so bundles given the same name share
// one feed.
QUrl feedOf(const QString &name)
{
    return QUrl(u"https://feeds.example/"_s + name + u".xml"_s);
}

// Only the version and the optional short version are set, so the item has no channel and no
// hardware requirement. The tests expect the short version to be published as the latest version
// and the version as the build, so ("300", "3.0") publishes "3.0" with build "300".
AppcastItem release(const QString &version, std::optional<QString> shortVersion = std::nullopt)
{
    AppcastItem item;
    item.version = version;
    item.shortVersionString = std::move(shortVersion);
    return item;
}

// Returns an empty array when the file cannot be opened, so a missing file and an empty one
// compare equal.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// WriteOnly truncates, and the result is true only when every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Everything a check touches, made by the test: fake clients, virtual time, the update source
// of each bundle, a log file of its own and a cache file in a temporary folder.
struct Harness
{
    // Holds the logs folder and updates.json, and is removed together with the harness.
    QTemporaryDir folder;
    std::shared_ptr<FakeSparkleAppcastClient> feeds = std::make_shared<FakeSparkleAppcastClient>();
    std::shared_ptr<FakeITunesLookupClient> store = std::make_shared<FakeITunesLookupClient>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    // Used for the pauses between store lookups; lookupsAreSpacedInVirtualTime sees them requested
    // as 6 seconds.
    std::shared_ptr<FakeSleeper> sleeper = std::make_shared<FakeSleeper>();
    // The pauses between cache writes while a check goes on; they end when the test says so.
    std::shared_ptr<FakeSleeper> saveSleeper = std::make_shared<FakeSleeper>();
    // The service's log lines land in this file, and logLines and warnings read it back.
    std::shared_ptr<RotatingLogFile> log = std::make_shared<RotatingLogFile>(folder.filePath(u"logs"_s));
    QHash<QString, UpdateSource> sources; // by bundle path
    QHash<QString, QString> builds;       // by bundle path
    // Read through isEnabled each time it is called, so a change made after the service exists
    // still counts.
    bool enabled = true;

    // Pauses end at once by default; tests that step through them switch this off.
    Harness() { sleeper->completeImmediately = true; }

    QString cachePath() const { return folder.filePath(u"updates.json"_s); }

    // The lambdas capture this, so the harness must outlive every service built from these
    // dependencies. Sources and builds added later are still seen by later calls. The fixed
    // "arm64" architecture is what lets an item that requires arm64 count.
    UpdateCheckService::Dependencies dependencies()
    {
        UpdateCheckService::Dependencies dependencies;
        dependencies.appcastClient = feeds;
        dependencies.lookupClient = store;
        // A bundle with no registered source gets nullopt and is not checked at all, as Plain
        // shows.
        dependencies.updateSource = [this](const InstalledApp &app) -> std::optional<UpdateSource> {
            const auto source = sources.constFind(bundlePathText(app.path));
            return source == sources.constEnd() ? std::nullopt : std::optional(*source);
        };
        // No registered build gives nullopt, which leaves the published installedBuild empty.
        dependencies.installedBuild = [this](const QUrl &bundle) -> std::optional<QString> {
            const auto build = builds.constFind(bundlePathText(bundle));
            return build == builds.constEnd() ? std::nullopt : std::optional(*build);
        };
        dependencies.currentOSVersion = u"14.6.1"_s;
        dependencies.currentArchitecture = u"arm64"_s;
        dependencies.clock = clock;
        dependencies.sleeper = sleeper;
        dependencies.saveSleeper = saveSleeper;
        dependencies.isEnabled = [this] { return enabled; };
        // Stamps lines with the fake clock and writes them to the harness's own log file.
        dependencies.logger = AppLogger(LogCategory::inventory, log, clock);
        return dependencies;
    }

    // Each call builds a new service over the same cache file, which is how the tests model a
    // restart of the program.
    std::unique_ptr<UpdateCheckService> service()
    {
        return std::make_unique<UpdateCheckService>(QUrl::fromLocalFile(cachePath()), dependencies());
    }

    // Registers both the bundle's source and the feed's items. A second call with the same
    // feedName points another bundle at the same address and replaces the items.
    void useFeed(const InstalledApp &installed, const QString &feedName, QList<AppcastItem> items)
    {
        sources.insert(pathOf(installed), UpdateSource::sparkle(feedOf(feedName)));
        feeds->feeds.insert(feedOf(feedName).toString(), std::move(items));
    }

    // A missing result, or a bundle without an identifier, leaves the fake store with nothing for
    // it, which is how "the store does not know it" is set up.
    void useStore(const InstalledApp &installed, std::optional<ITunesLookupResult> result)
    {
        sources.insert(pathOf(installed), UpdateSource::macAppStore());
        if (result && installed.bundleId)
            store->results.insert(*installed.bundleId, *result);
    }

    // The cache file as the service would write it.
    bool writeCache(const UpdateInfoMap &entries)
    {
        // Uses the service's own encoder, so the file has exactly the format the service reads.
        return writeFile(cachePath(), UpdateInfo::encodeCacheFile(entries));
    }
    UpdateInfoMap cacheOnDisk() const { return UpdateInfo::decodeCacheFile(readFile(cachePath())); }

    // The log file's messages, without their time stamps and levels.
    QStringList logLines() const
    {
        // Lines look like "stamp [LEVEL] ... ] message". Taking everything from the third "]
        // "-separated field on keeps the whole message, even one that itself contains "] ".
        QStringList messages;
        const QStringList lines = log->readAll().split(u'\n', Qt::SkipEmptyParts);
        for (const QString &line : lines)
            messages.append(line.section(u"] "_s, 2));
        return messages;
    }

    // The messages of the log file's warning lines.
    QStringList warnings() const
    {
        QStringList messages;
        const QStringList lines = log->readAll().split(u'\n', Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            // The level is the second space-separated field, so only lines whose level reads
            // [WARNING] are kept.
            if (line.section(u' ', 1, 1) == u"[WARNING]")
                messages.append(line.section(u"] "_s, 2));
        }
        return messages;
    }

    // Ends the oldest pause the check waits in, moving the clock on by its length.
    bool finishPause()
    {
        // Returns false when no pause is waiting.
        if (sleeper->pendingCount() == 0)
            return false;
        // The clock moves before the pause ends, so what the check does next is dated after the
        // pause. The length used is the most recently requested one, which in these tests is the
        // only pending pause; with 6-second pauses, lookups come out at start, start+6 and
        // start+12.
        clock->advance(sleeper->requested.constLast());
        return sleeper->completeNext();
    }
};

// A cached result with no build. Its latest version defaults to "9.9", which no fake feed offers,
// so a published "9.9" shows the cached entry was used and not a fetched one.
UpdateInfo cachedResult(const QDateTime &checkedAt, std::optional<QString> installedVersion,
                        const QString &latest = u"9.9"_s)
{
    UpdateInfo info;
    info.latestVersion = latest;
    info.installedVersion = std::move(installedVersion);
    info.checkedAt = checkedAt;
    return info;
}

// Blocks until refresh ends. The default token is never cancelled.
void run(UpdateCheckService &service, const QList<InstalledApp> &apps, CancellationToken cancellation = {})
{
    QCoro::waitFor(service.refresh(apps, std::move(cancellation)));
}

// What a check comes to for one application, and whether an earlier check left it a result.
struct Subject
{
    // The outcome a theLastLineCountsWhatTheCheckLearnt row sets up for one application.
    enum Asked
    {
        feedAnswers,
        feedFails,
        feedOffersNothing, // its only release is on another channel
        storeAnswers,
        storeFails,
        storeDoesNotKnowIt,
        notAsked, // its earlier result is fresh
    };
    Asked asked;
    // Whether the cache holds a result for it: two days old, or dated now for notAsked so that no
    // request goes out.
    bool earlier;
};
using Subjects = QList<Subject>;

} // namespace

// Needed so Subjects can be a data column.
Q_DECLARE_METATYPE(Subjects)

class UpdateCheckServiceTest : public QObject
{
    Q_OBJECT

    QtMessageHandler m_previousHandler = nullptr;

private Q_SLOTS:
    // Turns on the inventory category's debug output so those lines reach the handler, and keeps
    // the handler that was there before.
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(u"quillmarten.inventory.debug=true"_s);
        m_previousHandler = qInstallMessageHandler(captureDebugLines);
    }

    // Puts back the earlier handler and drops the filter rules, so later test programs see the
    // default logging.
    void cleanupTestCase()
    {
        qInstallMessageHandler(m_previousHandler);
        QLoggingCategory::setFilterRules(QString());
    }

    void init() { debugLines.clear(); }

    // A switched-off check makes no request, publishes nothing, logs nothing and leaves the cache
    // file byte for byte as it was, even with an entry for an uninstalled Gone.app in it.
    void switchedOffChangesNothing()
    {
        Harness harness;
        harness.enabled = false;
        const InstalledApp editor = app(u"Editor"_s, u"com.example.editor"_s, u"1.0"_s);
        harness.useFeed(editor, u"editor"_s, {release(u"2.0"_s)});
        const UpdateInfo gone = cachedResult(harness.clock->now().addDays(-3), u"1.0"_s);
        QVERIFY(harness.writeCache({{u"/Applications/Gone.app"_s, gone}}));
        const QByteArray before = readFile(harness.cachePath());

        auto service = harness.service();
        run(*service, {editor});

        QVERIFY(harness.feeds->calls.started.isEmpty());
        QVERIFY(service->updateByPath().isEmpty());
        QCOMPARE(readFile(harness.cachePath()), before);
        QVERIFY(harness.logLines().isEmpty());
    }

    // Only a stored boolean false switches checks off. A missing value, the text "false" and the
    // number 0 all leave them on.
    void switchFollowsTheSetting_data()
    {
        QTest::addColumn<QVariant>("stored"); // invalid: no value
        QTest::addColumn<bool>("enabled");

        QTest::newRow("no value") << QVariant() << true;
        QTest::newRow("true") << QVariant(true) << true;
        QTest::newRow("false") << QVariant(false) << false;
        QTest::newRow("a text") << QVariant(u"false"_s) << true;
        QTest::newRow("a number") << QVariant(0) << true;
    }

    void switchFollowsTheSetting()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, enabled);

        QTemporaryDir folder;
        // The settings file lives in a temporary folder, so no real setting is read or changed.
        UserDefaults defaults(folder.filePath(u"settings.json"_s));
        if (stored.isValid())
            defaults.setValue(u"checkAppUpdates"_s, stored);
        QCOMPARE(UpdateCheckService::Dependencies::updatesEnabled(defaults), enabled);
    }

    // The rows pin down when a cached result is fetched again. A result is refetched once it is a
    // full day old (86400 seconds, while 86399 is not enough), or when the installed version
    // changed in either direction. A date in the future counts as fresh, and two missing versions
    // count as equal.
    void freshResultsCostNoRequest_data()
    {
        QTest::addColumn<qint64>("ageSeconds");
        QTest::addColumn<std::optional<QString>>("cachedVersion");
        QTest::addColumn<std::optional<QString>>("installedVersion");
        QTest::addColumn<bool>("fetched");

        const std::optional<QString> one = u"1.0"_s;
        const std::optional<QString> none;
        QTest::newRow("a second short of a day") << qint64(86399) << one << one << false;
        QTest::newRow("exactly a day") << qint64(86400) << one << one << true;
        QTest::newRow("older") << qint64(200000) << one << one << true;
        QTest::newRow("dated in the future") << qint64(-3600) << one << one << false;
        QTest::newRow("updated since") << qint64(60) << one << std::optional<QString>(u"1.1"_s) << true;
        QTest::newRow("both without version") << qint64(60) << none << none << false;
        QTest::newRow("version appeared") << qint64(60) << none << one << true;
        QTest::newRow("version went away") << qint64(60) << one << none << true;
    }

    // The feed offers "3.0" and the cache holds "9.9", so the published latest version shows
    // whether a fetch took place. Either way the file ends up holding exactly what was published.
    void freshResultsCostNoRequest()
    {
        QFETCH(qint64, ageSeconds);
        QFETCH(std::optional<QString>, cachedVersion);
        QFETCH(std::optional<QString>, installedVersion);
        QFETCH(bool, fetched);

        Harness harness;
        const InstalledApp editor = app(u"Editor"_s, u"com.example.editor"_s, installedVersion);
        harness.useFeed(editor, u"editor"_s, {release(u"300"_s, u"3.0"_s)});
        const UpdateInfo cached = cachedResult(harness.clock->now().addSecs(-ageSeconds), cachedVersion);
        QVERIFY(harness.writeCache({{pathOf(editor), cached}}));

        auto service = harness.service();
        QVERIFY(service->updateByPath().isEmpty()); // nothing is published before a check
        run(*service, {editor});

        QCOMPARE(harness.feeds->calls.started.size(), fetched ? 1 : 0);
        const UpdateInfo published = service->updateByPath().value(pathOf(editor));
        QCOMPARE(published.latestVersion, fetched ? u"3.0"_s : u"9.9"_s);
        QCOMPARE(harness.cacheOnDisk().value(pathOf(editor)), published);
    }

    // A cache file is used only if every member can be read. One bad member makes the whole file
    // count as empty, so a request goes out.
    void unreadableCacheIsEmpty_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("fetched");

        // This harness only dates the fresh entry; the test's own harness must still count it as
        // fresh for the readable row to make no request.
        Harness reference;
        const UpdateInfo fresh = cachedResult(reference.clock->now(), u"1.0"_s);
        const QByteArray good = UpdateInfo::encodeCacheFile({{u"/Applications/Editor.app"_s, fresh}});
        // The added member lacks checkedAt, and that alone must make the readable Editor entry
        // unusable as well.
        QJsonObject withBadMember = QJsonDocument::fromJson(good).object();
        withBadMember.insert(u"/Applications/Other.app"_s, QJsonObject{{u"latestVersion"_s, u"1"_s}});

        QTest::newRow("a readable file") << good << false;
        QTest::newRow("one member without checkedAt")
            << QJsonDocument(withBadMember).toJson(QJsonDocument::Compact) << true;
        QTest::newRow("not JSON") << QByteArray("{\"/Applications/Editor.app\":") << true;
        QTest::newRow("a list") << QByteArray("[]") << true;
        QTest::newRow("no file") << QByteArray() << true;
    }

    void unreadableCacheIsEmpty()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, fetched);

        Harness harness;
        const InstalledApp editor = app(u"Editor"_s, u"com.example.editor"_s, u"1.0"_s);
        harness.useFeed(editor, u"editor"_s, {release(u"2.0"_s)});
        // The "no file" row has an empty body, so nothing is written and the cache file does not
        // exist.
        if (!file.isEmpty())
            QVERIFY(writeFile(harness.cachePath(), file));

        auto service = harness.service();
        run(*service, {editor});
        QCOMPARE(harness.feeds->calls.started.size(), fetched ? 1 : 0);
    }

    // Covers both sources and every skip in one check. Editor's feed offers 2.0 (build 200), an
    // arm64-only 5.1 (build 510) and build 150; the arm64 item wins because the harness reports
    // arm64. Viewer has no identifier, but its feed still answers. Plain has no source and is
    // ignored. Anonymous comes from the store without an identifier: it is not counted among the
    // App Store bundles, it is not published, and its earlier entry stays in the file without
    // being counted as kept.
    void checkBuildsResultsFromFeedsAndTheStore()
    {
        Harness harness;
        const InstalledApp editor = app(u"Editor"_s, u"com.example.editor"_s, u"1.0"_s);
        const InstalledApp viewer = app(u"Viewer"_s, std::nullopt, u"4.0"_s);
        const InstalledApp notes = app(u"Notes"_s, u"com.example.notes"_s, u"2.0"_s);
        const InstalledApp anonymous = app(u"Anonymous"_s, std::nullopt, u"1.0"_s);
        const InstalledApp plain = app(u"Plain"_s, u"com.example.plain"_s, u"1.0"_s);

        // Short version 5.1 and build 510 are expected as the published latest version and latest
        // build.
        AppcastItem armOnly = release(u"510"_s, u"5.1"_s);
        armOnly.hardwareRequirements = u"arm64"_s;
        harness.useFeed(editor, u"editor"_s, {release(u"200"_s, u"2.0"_s), armOnly, release(u"150"_s)});
        // The installed build of Editor is published next to its version.
        harness.builds.insert(pathOf(editor), u"100"_s);
        harness.useFeed(viewer, u"viewer"_s, {release(u"4.2"_s)});
        const QUrl notesPage(u"https://apps.example/app/notes"_s);
        harness.useStore(notes, ITunesLookupResult{u"2.5"_s, notesPage});
        // From the store without an identifier: never looked up, its earlier result kept.
        harness.useStore(anonymous, std::nullopt);
        const UpdateInfo kept = cachedResult(harness.clock->now().addDays(-5), u"0.9"_s);
        QVERIFY(harness.writeCache({{pathOf(anonymous), kept}}));

        auto service = harness.service();
        run(*service, {editor, viewer, notes, anonymous, plain});

        UpdateInfo editorResult;
        editorResult.latestVersion = u"5.1"_s;
        editorResult.latestBuild = u"510"_s;
        editorResult.installedVersion = u"1.0"_s;
        editorResult.installedBuild = u"100"_s;
        editorResult.checkedAt = harness.clock->now();
        UpdateInfo viewerResult;
        viewerResult.latestVersion = u"4.2"_s;
        viewerResult.latestBuild = u"4.2"_s;
        viewerResult.installedVersion = u"4.0"_s;
        viewerResult.checkedAt = harness.clock->now();
        UpdateInfo notesResult;
        notesResult.latestVersion = u"2.5"_s;
        notesResult.installedVersion = u"2.0"_s;
        notesResult.checkedAt = harness.clock->now();
        notesResult.storeURL = notesPage;

        const UpdateInfoMap published{
            {pathOf(editor), editorResult}, {pathOf(viewer), viewerResult}, {pathOf(notes), notesResult}};
        // The published map holds only the three bundles that got answers, not Anonymous's kept
        // entry.
        QCOMPARE(service->updateByPath(), published);
        UpdateInfoMap onDisk = published;
        onDisk.insert(pathOf(anonymous), kept);
        // The file holds everything published plus Anonymous's kept entry.
        QCOMPARE(harness.cacheOnDisk(), onDisk);
        // Only Notes is looked up in the store; Anonymous, having no identifier, never is.
        QCOMPARE(harness.store->calls.started, QStringList{u"com.example.notes"_s});
        QCOMPARE(
            harness.logLines(),
            (QStringList{
                u"checking updates: 2 Sparkle, 1 App Store"_s,
                u"update check complete: 3 answered, 0 failed, 0 stopped, 0 not asked, 0 kept from earlier checks"_s}));

        // A new service reads the file back and, a day not being over, serves it without a request.
        harness.clock->advance(23h);
        auto restarted = harness.service();
        run(*restarted, {editor, viewer, notes, anonymous, plain});
        QCOMPARE(restarted->updateByPath(), published);
        QCOMPARE(harness.feeds->calls.started.size(), 2);
        QCOMPARE(harness.store->calls.started.size(), 1);
        QCOMPARE(harness.logLines().size(), 2); // nothing to fetch: nothing logged
    }

    // With nothing to fetch the file is written again only when an entry went; else it stays as
    // it was found.
    void checkWithNothingToFetchSavesWhatChanged_data()
    {
        QTest::addColumn<bool>("withApps");
        QTest::addColumn<bool>("withGone");

        QTest::newRow("fresh and sourceless applications, one uninstalled") << true << true;
        QTest::newRow("no applications") << false << true;
        QTest::newRow("every result still holds") << true << false;
    }

    // Two blank lines are appended to the cache file, so any rewrite by the service shows up as
    // different bytes. The file must be rewritten exactly when the Gone entry was dropped.
    // Editor's result is fresh and Plain has no source, so nothing is fetched and nothing is
    // logged.
    void checkWithNothingToFetchSavesWhatChanged()
    {
        QFETCH(bool, withApps);
        QFETCH(bool, withGone);

        Harness harness;
        const InstalledApp editor = app(u"Editor"_s, u"com.example.editor"_s, u"1.0"_s);
        const InstalledApp plain = app(u"Plain"_s, u"com.example.plain"_s, u"1.0"_s);
        harness.useFeed(editor, u"editor"_s, {release(u"2.0"_s)});
        const UpdateInfo fresh = cachedResult(harness.clock->now().addSecs(-10), u"1.0"_s);
        const UpdateInfo uninstalled = cachedResult(harness.clock->now().addSecs(-10), u"3.0"_s);
        UpdateInfoMap cached{{pathOf(editor), fresh}};
        if (withGone)
            cached.insert(u"/Applications/Gone.app"_s, uninstalled);
        QVERIFY(harness.writeCache(cached));
        QFile file(harness.cachePath());
        // Laid out as no write of the program's would lay it out.
        QVERIFY(file.open(QIODevice::Append) && file.write("\n\n") == 2);
        file.close();
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray onDisk = file.readAll();
        file.close();

        auto service = harness.service();
        run(*service, withApps ? QList<InstalledApp>{editor, plain} : QList<InstalledApp>{});

        // With no applications every entry goes, Editor's included; with them only Editor's fresh
        // entry stays.
        const UpdateInfoMap expected = withApps ? UpdateInfoMap{{pathOf(editor), fresh}} : UpdateInfoMap{};
        QCOMPARE(harness.cacheOnDisk(), expected);
        QCOMPARE(service->updateByPath(), expected);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The bytes differ exactly when there was an uninstalled entry to remove.
        QCOMPARE(file.readAll() != onDisk, withGone);
        QVERIFY(harness.feeds->calls.started.isEmpty());
        QVERIFY(harness.logLines().isEmpty());
    }

    // On a full disk the cache file keeps its last good content, and the log says why.
    void aFailedSaveKeepsTheFile()
    {
        Harness harness;
        QList<InstalledApp> installed;
        UpdateInfoMap cached;
        // Ten fresh results need no request but give the file its size. Adding Editor's fetched
        // result makes the new file longer than the old one, whose size is the limit.
        for (int index = 0; index < 10; ++index) {
            const InstalledApp fresh =
                app(u"Fresh %1"_s.arg(index), u"com.example.fresh%1"_s.arg(index), u"1.0"_s);
            installed.append(fresh);
            cached.insert(pathOf(fresh), cachedResult(harness.clock->now().addSecs(-10), u"1.0"_s));
        }
        const InstalledApp editor = app(u"Editor"_s, u"com.example.editor"_s, u"1.0"_s);
        harness.useFeed(editor, u"editor"_s, {release(u"2.0"_s)});
        installed.append(editor);
        QVERIFY(harness.writeCache(cached));
        const QByteArray before = readFile(harness.cachePath());

        auto service = harness.service();
        {
            // Room for the log's few lines, not for one more result.
            const FileSizeLimit full(rlim_t(before.size()));
            QVERIFY(full.isActive());
            run(*service, installed);
        }
        // The failed save leaves the old bytes in place.
        QCOMPARE(readFile(harness.cachePath()), before);
        // Exactly one line reports the failed save. Its reason must carry the system's text for a
        // write past the size limit.
        const QStringList told = harness.logLines().filter(u"failed to save updates.json: "_s);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.constFirst().contains(u"File too large"_s), qPrintable(told.constFirst()));
        // The rows still get the result.
        QVERIFY(service->updateByPath().contains(pathOf(editor)));
    }

    // Viewer is gone from the second check's list, and Editor, 25 hours old, is fetched again. The
    // file then holds only Editor, while the published map still holds Viewer's result from the
    // first check.
    void uninstalledApplicationsLeaveOnlyTheCache()
    {
        Harness harness;
        const InstalledApp editor = app(u"Editor"_s, u"com.example.editor"_s, u"1.0"_s);
        const InstalledApp viewer = app(u"Viewer"_s, u"com.example.viewer"_s, u"1.0"_s);
        harness.useFeed(editor, u"editor"_s, {release(u"2.0"_s)});
        harness.useFeed(viewer, u"viewer"_s, {release(u"3.0"_s)});
        auto service = harness.service();
        run(*service, {editor, viewer});

        // The Viewer was removed; the Editor's result has gone stale.
        harness.clock->advance(25h);
        run(*service, {editor});
        QCOMPARE(harness.cacheOnDisk().keys(), QStringList{pathOf(editor)});
        QVERIFY(service->updateByPath().contains(pathOf(viewer)));
        // Only Editor counts: one answer, and nothing kept from before.
        QCOMPARE(
            harness.logLines().constLast(),
            u"update check complete: 1 answered, 0 failed, 0 stopped, 0 not asked, 0 kept from earlier checks"_s);
    }

    // Only an answer takes an earlier result away: a check that learnt nothing (the network is
    // down, the server fails, the answer cannot be read) keeps it on disk, and a start without a
    // network shows it again.
    void onlyAnAnswerRemovesAnEarlierResult_data()
    {
        // fromStore picks the source; change is "fail", "empty", "channel" or "unknown"; kept says
        // whether the earlier result survives.
        QTest::addColumn<bool>("fromStore");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("warning"); // empty: none

        // With its feeds cleared, the fake fails the request with 404, which the warning quotes.
        QTest::newRow("feed fails") << false << u"fail"_s << true
                                    << u"appcast failed for Editor.app: Not found (404)."_s;
        // A feed with no item at all keeps the earlier result, with no warning.
        QTest::newRow("feed holds no item at all") << false << u"empty"_s << true << QString();
        // A feed whose only item is on the beta channel counts as an answer that offers nothing,
        // so the earlier result goes.
        QTest::newRow("feed has only channel releases") << false << u"channel"_s << false << QString();
        QTest::newRow("lookup fails")
            << true << u"fail"_s << true
            << u"App Store lookup failed for Editor.app: Service unavailable (503)."_s;
        QTest::newRow("store does not know it") << true << u"unknown"_s << false << QString();
    }

    // Two days make the first result stale, so the restarted check sends one request; the sum of
    // both fakes' calls across the two runs is 2. No debug line may appear on any of these paths.
    void onlyAnAnswerRemovesAnEarlierResult()
    {
        QFETCH(bool, fromStore);
        QFETCH(QString, change);
        QFETCH(bool, kept);
        QFETCH(QString, warning);

        Harness harness;
        const InstalledApp editor = app(u"Editor"_s, u"com.example.editor"_s, u"1.0"_s);
        if (fromStore) {
            harness.useStore(editor, ITunesLookupResult{u"2.0"_s, std::nullopt});
        } else {
            harness.useFeed(editor, u"editor"_s, {release(u"2.0"_s)});
        }
        auto service = harness.service();
        run(*service, {editor});
        const UpdateInfo earlier = service->updateByPath().value(pathOf(editor));
        QCOMPARE(earlier.latestVersion, u"2.0"_s);
        // The first service is destroyed before the restart, so only one service uses the cache
        // file at a time.
        service.reset();

        // Two days on, the program starts again.
        harness.clock->advance(48h);
        // The store failure is tested first, so "fail" reaches the feed branch only when the
        // source is a feed.
        if (change == u"fail" && fromStore)
            harness.store->failing.append(u"com.example.editor"_s);
        else if (change == u"unknown")
            harness.store->results.clear();
        else if (change == u"fail")
            harness.feeds->feeds.clear();
        else if (change == u"empty")
            harness.feeds->feeds[feedOf(u"editor"_s).toString()].clear();
        else
            harness.feeds->feeds[feedOf(u"editor"_s).toString()].first().channel = u"beta"_s;
        auto restarted = harness.service();
        run(*restarted, {editor});

        QCOMPARE(harness.feeds->calls.started.size() + harness.store->calls.started.size(), 2);
        const UpdateInfoMap expected = kept ? UpdateInfoMap{{pathOf(editor), earlier}} : UpdateInfoMap{};
        QCOMPARE(restarted->updateByPath(), expected);
        QCOMPARE(harness.cacheOnDisk(), expected);
        QCOMPARE(harness.warnings(), warning.isEmpty() ? QStringList() : QStringList{warning});
        QVERIFY(debugLines.isEmpty());
    }

    // The last line tells what this check learnt: a result that stands only because its request
    // failed is no answer.
    void theLastLineCountsWhatTheCheckLearnt_data()
    {
        // Failed requests of bundles that had a result count as kept. A fresh result that needs no
        // request adds to none of the counts; "not asked" stays 0 in every row here.
        QTest::addColumn<Subjects>("subjects");
        QTest::addColumn<QString>("completion");

        QTest::newRow("both lookups fail")
            << Subjects{{Subject::storeFails, true}, {Subject::storeFails, true}}
            << u"update check complete: 0 answered, 2 failed, 0 stopped, 0 not asked, 2 kept from earlier checks"_s;
        QTest::newRow("lookups fail with and without an earlier result")
            << Subjects{{Subject::storeFails, true}, {Subject::storeFails, false}}
            << u"update check complete: 0 answered, 2 failed, 0 stopped, 0 not asked, 1 kept from earlier checks"_s;
        // Traced: the failed feed had a result, so 1 kept; the answering feed and lookup make 2
        // answered; the fresh store result is counted nowhere.
        QTest::newRow("a feed fails, a feed and a lookup answer, a fresh result is not asked")
            << Subjects{{Subject::feedFails, true},
                        {Subject::feedAnswers, false},
                        {Subject::storeAnswers, true},
                        {Subject::notAsked, true}}
            << u"update check complete: 2 answered, 1 failed, 0 stopped, 0 not asked, 1 kept from earlier checks"_s;
        QTest::newRow("answers that take earlier results away")
            << Subjects{{Subject::feedOffersNothing, true}, {Subject::storeDoesNotKnowIt, true}}
            << u"update check complete: 2 answered, 0 failed, 0 stopped, 0 not asked, 0 kept from earlier checks"_s;
    }

    // Each subject becomes App<n> with identifier com.example.app<n>. A failing feed has a source
    // but no items in the fake, so its request fails.
    void theLastLineCountsWhatTheCheckLearnt()
    {
        QFETCH(Subjects, subjects);
        QFETCH(QString, completion);

        Harness harness;
        QList<InstalledApp> apps;
        UpdateInfoMap earlier;
        for (const Subject &subject : std::as_const(subjects)) {
            const QString name = u"App%1"_s.arg(apps.size());
            apps.append(app(name, u"com.example."_s + name.toLower(), u"1.0"_s));
            const InstalledApp &installed = apps.constLast();
            AppcastItem beta = release(u"2.0"_s);
            beta.channel = u"beta"_s;
            switch (subject.asked) {
            case Subject::feedAnswers:
                harness.useFeed(installed, name, {release(u"2.0"_s)});
                break;
            case Subject::feedFails:
                harness.sources.insert(pathOf(installed), UpdateSource::sparkle(feedOf(name)));
                break;
            case Subject::feedOffersNothing:
                harness.useFeed(installed, name, {beta});
                break;
            case Subject::storeAnswers:
            // notAsked is set up like an answering lookup; only its result dated now keeps it from
            // being asked.
            case Subject::notAsked:
                harness.useStore(installed, ITunesLookupResult{u"2.0"_s, std::nullopt});
                break;
            case Subject::storeFails:
                harness.useStore(installed, ITunesLookupResult{u"2.0"_s, std::nullopt});
                harness.store->failing.append(*installed.bundleId);
                break;
            case Subject::storeDoesNotKnowIt:
                harness.useStore(installed, std::nullopt);
                break;
            }
            if (subject.earlier) {
                // Earlier results are two days old, and so stale, except notAsked's, which is
                // dated now.
                const QDateTime checkedAt = subject.asked == Subject::notAsked
                                                ? harness.clock->now()
                                                : harness.clock->now().addDays(-2);
                earlier.insert(pathOf(installed), cachedResult(checkedAt, u"1.0"_s));
            }
        }
        // Written even when empty, so every row starts from a cache file.
        QVERIFY(harness.writeCache(earlier));

        auto service = harness.service();
        run(*service, apps);
        QCOMPARE(harness.logLines().constLast(), completion);
    }

    // Thousands of bundles may name one address; it is asked once per check, and each bundle gets
    // its own result from the one answer.
    void aSharedFeedIsFetchedOncePerCheck_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::addColumn<QStringList>("warnings");

        QTest::newRow("the feed answers") << true << QStringList();
        QTest::newRow("the feed fails")
            << false
            << QStringList{u"appcast failed for Suite0.app and 2999 other apps: Not found (404)."_s,
                           u"appcast failed for Pair0.app and 1 other app: Not found (404)."_s,
                           u"appcast failed for Alone.app: Not found (404)."_s};
    }

    // 3003 bundles over three feeds. The fake must start each address once, in order of first
    // appearance, so the suite comes first, then the pair, then the single feed, even though Pair1
    // is added after Alone. On failure there is one warning per feed, naming the first bundle and
    // counting the rest ("2999 other apps", "1 other app").
    void aSharedFeedIsFetchedOncePerCheck()
    {
        QFETCH(bool, answers);
        QFETCH(QStringList, warnings);

        Harness harness;
        QList<InstalledApp> apps;
        const auto add = [&](const QString &name, const QString &feedName, const QString &version) {
            apps.append(app(name, u"com.example."_s + name.toLower(), version));
            harness.sources.insert(pathOf(apps.constLast()), UpdateSource::sparkle(feedOf(feedName)));
            // Each bundle's installed build is its version followed by "0", for example "1.00", so
            // each result can be checked against its own bundle.
            harness.builds.insert(pathOf(apps.constLast()), version + u"0"_s);
        };
        for (int i = 0; i < 3000; ++i)
            add(u"Suite%1"_s.arg(i), u"suite"_s, i % 2 == 0 ? u"1.0"_s : u"5.0"_s);
        add(u"Pair0"_s, u"pair"_s, u"1.0"_s);
        add(u"Alone"_s, u"alone"_s, u"1.0"_s);
        add(u"Pair1"_s, u"pair"_s, u"2.0"_s);
        if (answers) {
            for (const QString &feedName : {u"suite"_s, u"pair"_s, u"alone"_s})
                harness.feeds->feeds.insert(feedOf(feedName).toString(), {release(u"300"_s, u"3.0"_s)});
        }

        auto service = harness.service();
        run(*service, apps);

        QCOMPARE(harness.feeds->calls.started,
                 (QStringList{feedOf(u"suite"_s).toString(), feedOf(u"pair"_s).toString(),
                              feedOf(u"alone"_s).toString()}));
        QCOMPARE(harness.warnings(), warnings);
        // No bundle had an earlier result, so a failed feed publishes nothing.
        QCOMPARE(service->updateByPath().size(), answers ? apps.size() : 0);
        if (answers) {
            for (const InstalledApp &installed : std::as_const(apps)) {
                const UpdateInfo info = service->updateByPath().value(pathOf(installed));
                QCOMPARE(info.latestVersion, u"3.0"_s);
                QCOMPARE(info.installedVersion, installed.version);
                QCOMPARE(info.installedBuild, std::optional(*installed.version + u"0"_s));
            }
            QCOMPARE(harness.cacheOnDisk(), service->updateByPath());
        }
        // The first line counts bundles, 3003, not the three feeds.
        QCOMPARE(harness.logLines().constFirst(), u"checking updates: 3003 Sparkle, 0 App Store"_s);
    }

    // A bundle's name is text in the line that names it with the others of its feed, whatever
    // it holds.
    void bundleNamesStayAsTheyAre_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("warning");

        QTest::newRow("a name holding %1")
            << u"Tool %1"_s << u"appcast failed for Tool %1.app and 1 other app: Not found (404)."_s;
        QTest::newRow("a name holding %2F")
            << u"a%2Fx"_s << u"appcast failed for a%2Fx.app and 1 other app: Not found (404)."_s;
    }

    // Both bundles point at the "shared" feed, which the fake does not know, so it fails with one
    // warning. The name must appear as given, with neither its "%1" replaced by an argument nor
    // its "%2F" decoded.
    void bundleNamesStayAsTheyAre()
    {
        QFETCH(QString, name);
        QFETCH(QString, warning);

        Harness harness;
        const QList<InstalledApp> apps{app(name, u"com.example.tool"_s, u"1.0"_s),
                                       app(u"Other"_s, u"com.example.other"_s, u"1.0"_s)};
        for (const InstalledApp &installed : apps)
            harness.sources.insert(pathOf(installed), UpdateSource::sparkle(feedOf(u"shared"_s)));

        auto service = harness.service();
        run(*service, apps);

        QCOMPARE(harness.warnings(), QStringList{warning});
    }

    // However a feed or a lookup fails, one warning names the bundle and the reason, and never
    // the feed's credentials or query; a request that only fails because the check was cancelled
    // leaves none. Either way the result an earlier check found stands.
    void failuresAreWarnedOnceWithoutSecrets_data()
    {
        // status and body are what the fake server returns when transportFailure is empty.
        QTest::addColumn<bool>("feed"); // else an App Store lookup
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("transportFailure"); // the code of a NetworkError thrown instead
        QTest::addColumn<QStringList>("warnings");

        // A feed whose item gives its version as an element. Read, it yields 2.0, as the final
        // comparison expects.
        const QByteArray goodFeed =
            "<rss><channel><item><sparkle:version>2.0</sparkle:version></item></channel></rss>";
        const QByteArray goodLookup =
            R"({"results":[{"kind":"mac-software","version":"3.1","bundleId":"com.example.editor"}]})";
        const auto feedFailed = [](const QString &reason) {
            return QStringList{u"appcast failed for Editor.app: "_s + reason};
        };
        const auto lookupFailed = [](const QString &reason) {
            return QStringList{u"App Store lookup failed for Editor.app: "_s + reason};
        };

        QTest::newRow("feed readable") << true << 200 << goodFeed << QString() << QStringList();
        QTest::newRow("feed past its deadline")
            << true << 0 << QByteArray() << u"network.timeout"_s << feedFailed(u"network.timeout"_s);
        QTest::newRow("feed redirected elsewhere")
            << true << 0 << QByteArray() << u"network.redirectRefused"_s
            << feedFailed(u"network.redirectRefused"_s);
        QTest::newRow("feed cut off")
            << true << 0 << QByteArray() << u"network.unreachable"_s << feedFailed(u"network.unreachable"_s);
        // An error status fails even with a readable body.
        QTest::newRow("feed with an error status")
            << true << 404 << goodFeed << QString()
            << feedFailed(u"The server couldn't complete the request (HTTP 404)."_s);
        QTest::newRow("feed too large")
            << true << 200 << QByteArray(LiveSparkleAppcastClient::maxFeedBytes + 1, ' ') << QString()
            << feedFailed(u"The server's answer is too large."_s);
        // The failure comes from the feed client itself, as a warning line whose address lacks the
        // user, password, query and fragment. No "appcast failed" line follows.
        QTest::newRow("feed not XML")
            << true << 200 << "<html>{oops"_ba << QString()
            << QStringList{
                   u"feed https://vendor.example/appcast.xml unreadable: no update item in its 11 bytes"_s};
        // The token is cancelled before the check. The request still reaches the fake, whose
        // cancellation error must leave no warning.
        QTest::newRow("feed of a cancelled check")
            << true << 0 << QByteArray() << u"network.cancelled"_s << QStringList();

        QTest::newRow("lookup readable") << false << 200 << goodLookup << QString() << QStringList();
        // A 503 fails even with a well-formed empty list.
        QTest::newRow("lookup with an error status")
            << false << 503 << R"({"results":[]})"_ba << QString()
            << lookupFailed(u"The server couldn't complete the request (HTTP 503)."_s);
        QTest::newRow("lookup past its deadline")
            << false << 0 << QByteArray() << u"network.timeout"_s << lookupFailed(u"network.timeout"_s);
        QTest::newRow("lookup of the wrong shape") << false << 200 << R"({"results":{}})"_ba << QString()
                                                   << lookupFailed(u"Expected a list under \"results\"."_s);
        QTest::newRow("lookup that is not JSON")
            << false << 200 << "<html>busy</html>"_ba << QString()
            << lookupFailed(u"The App Store answer is not valid JSON (illegal value)."_s);
        QTest::newRow("lookup too large")
            << false << 200 << QByteArray(LiveITunesLookupClient::maxAnswerBytes + 1, ' ') << QString()
            << lookupFailed(u"The server's answer is too large."_s);
    }

    // Runs the service over the live clients, with HTTP answered by a fake. The earlier result is
    // two days old, so one request is always made, and the cache file shows whether the answer
    // replaced that result.
    void failuresAreWarnedOnceWithoutSecrets()
    {
        QFETCH(bool, feed);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, transportFailure);
        QFETCH(QStringList, warnings);

        Harness harness;
        auto http = std::make_shared<FakeHttpClient>();
        // A transport failure is thrown as a NetworkError whose code and message are both the
        // row's text, which is why the warning shows that text as its reason.
        http->handler = [&](const HttpRequest &) {
            if (!transportFailure.isEmpty())
                throw NetworkError(transportFailure, transportFailure);
            return HttpResponse{status, {}, body};
        };
        UpdateCheckService::Dependencies dependencies = harness.dependencies();
        // The live clients replace the harness's fakes, so parsing, limits and their own log lines
        // are tested as shipped.
        dependencies.appcastClient = std::make_shared<LiveSparkleAppcastClient>(http);
        dependencies.lookupClient =
            std::make_shared<LiveITunesLookupClient>(u"us"_s, QUrl(u"https://store.example"_s), http);
        const InstalledApp editor = app(u"Editor"_s, u"com.example.editor"_s, u"1.0"_s);
        harness.sources.insert(
            pathOf(editor),
            feed ? UpdateSource::sparkle(QUrl(u"https://user:pw@vendor.example/appcast.xml?key=secret#top"_s))
                 : UpdateSource::macAppStore());
        CancellationToken cancellation;
        if (transportFailure == u"network.cancelled")
            cancellation.cancel();
        const UpdateInfo earlier = cachedResult(harness.clock->now().addDays(-2), u"1.0"_s);
        QVERIFY(harness.writeCache({{pathOf(editor), earlier}}));

        // Only the warnings reach the capture.
        QLoggingCategory::setFilterRules(
            u"quillmarten.inventory.debug=false\nquillmarten.inventory.info=false\n"
            "quillmarten.inventory.critical=false"_s);
        QStringList captured;
        {
            CapturedLog log("quillmarten.inventory");
            UpdateCheckService service(QUrl::fromLocalFile(harness.cachePath()), dependencies);
            run(service, {editor}, cancellation);
            captured = log.messages;
        }
        // Puts back the rules set by initTestCase for the tests that follow.
        QLoggingCategory::setFilterRules(u"quillmarten.inventory.debug=true"_s);

        QCOMPARE(captured, warnings);
        QCOMPARE(http->requests.size(), 1);
        // "pw" is also the password, so no captured line may contain either it or the query value.
        for (const QString &line : std::as_const(captured))
            QVERIFY2(!line.contains(u"secret"_s) && !line.contains(u"pw"_s), qPrintable(line));
        // Only a row with no transport failure and no warning is an answer. It must replace the
        // latest version with 2.0 from the feed or 3.1 from the lookup; every other row leaves the
        // earlier "9.9".
        const bool answered = transportFailure.isEmpty() && warnings.isEmpty();
        QCOMPARE(harness.cacheOnDisk().value(pathOf(editor)).latestVersion,
                 answered ? std::optional(feed ? u"2.0"_s : u"3.1"_s) : earlier.latestVersion);
    }

    // Held calls wait until the test releases them, so the test can watch how many feeds run at
    // once. Downloads start in the order of the applications. A result is published as soon as its
    // feed finishes, before the check ends.
    void atMostFourFeedsAtOnce()
    {
        Harness harness;
        harness.feeds->calls.hold = true;
        QList<InstalledApp> apps;
        QStringList feeds;
        for (int i = 0; i < 10; ++i) {
            const QString name = u"App%1"_s.arg(i);
            apps.append(app(name, u"com.example.app%1"_s.arg(i), u"1.0"_s));
            harness.useFeed(apps.constLast(), name, {release(u"2.%1"_s.arg(i))});
            feeds.append(feedOf(name).toString());
        }
        auto service = harness.service();
        QCoro::Task<void> check = service->refresh(apps);

        QTRY_COMPARE(harness.feeds->calls.started, feeds.mid(0, 4));
        // The third finishes first: its result is applied, and the fifth download starts.
        QVERIFY(harness.feeds->calls.release(feeds.at(2)));
        QTRY_COMPARE(harness.feeds->calls.started, feeds.mid(0, 5));
        // Only the third feed has finished, so only its bundle is published.
        QCOMPARE(service->updateByPath().keys(), QStringList{pathOf(apps.at(2))});
        QVERIFY(harness.feeds->calls.release(feeds.at(0)));
        QTRY_COMPARE(harness.feeds->calls.started, feeds.mid(0, 6));
        QCOMPARE(service->updateByPath().size(), 2);

        // The rest answer as soon as they are asked.
        harness.feeds->calls.hold = false;
        harness.feeds->calls.releaseAll();
        QCoro::waitFor(std::move(check));
        QCOMPARE(harness.feeds->calls.started, feeds);
        // The fake's highest count of calls in flight shows the limit was reached and never
        // passed.
        QCOMPARE(harness.feeds->calls.maxInFlight, 4);
        QCOMPARE(service->updateByPath().size(), 10);
    }

    // The same limit checked over real HTTP: a local backend serves ten feed files, each delayed
    // by 150 ms, and reports how many requests were in flight at once.
    void atMostFourFeedsAtOnceAtTheServer()
    {
        QTemporaryDir files;
        QVERIFY(QDir(files.path()).mkpath(u"feeds"_s));
        Harness harness;
        QList<InstalledApp> apps;
        for (int i = 0; i < 10; ++i) {
            // Feed i's version is i+10, so App7 must be published with "17".
            const QByteArray feed = "<rss><channel><item><sparkle:version>" + QByteArray::number(i + 10) +
                                    "</sparkle:version></item></channel></rss>";
            QVERIFY(writeFile(files.filePath(u"feeds/app%1.xml"_s.arg(i)), feed));
            apps.append(app(u"App%1"_s.arg(i), u"com.example.app%1"_s.arg(i), u"1.0"_s));
        }
        LocalBackendProcess backend({QJsonObject(), files.path(), 0});
        QVERIFY2(backend.isRunning(), qPrintable(backend.errorString()));
        // The delay keeps requests open long enough for them to overlap at the server.
        QCOMPARE(backend.send("POST", u"/_test/delay"_s, R"({"path": "/feeds/", "ms": 150})").status, 200);
        for (int i = 0; i < apps.size(); ++i)
            harness.sources.insert(pathOf(apps.at(i)),
                                   UpdateSource::sparkle(backend.url(u"/feeds/app%1.xml"_s.arg(i))));

        UpdateCheckService::Dependencies dependencies = harness.dependencies();
        dependencies.appcastClient =
            std::make_shared<LiveSparkleAppcastClient>(std::make_shared<NetworkHttpClient>());
        UpdateCheckService service(QUrl::fromLocalFile(harness.cachePath()), dependencies);
        run(service, apps);

        const QJsonObject stats = backend.get(u"/_test/stats?prefix=/feeds/"_s).json().toObject();
        QCOMPARE(stats.value(u"requests"_s).toInt(), 10);
        QCOMPARE(stats.value(u"maxInFlight"_s).toInt(), 4);
        QCOMPARE(service.updateByPath().size(), 10);
        QCOMPARE(service.updateByPath().value(pathOf(apps.at(7))).latestVersion, u"17"_s);
    }

    // Three store lookups must run one at a time with a 6-second pause between them and none after
    // the last. Each result is dated by the clock when it is applied, so the results are dated
    // start, start+6 and start+12.
    void lookupsAreSpacedInVirtualTime()
    {
        Harness harness;
        harness.sleeper->completeImmediately = false;
        const QList<InstalledApp> apps{app(u"A"_s, u"com.example.a"_s, u"1"_s),
                                       app(u"B"_s, u"com.example.b"_s, u"1"_s),
                                       app(u"C"_s, u"com.example.c"_s, u"1"_s)};
        for (const InstalledApp &installed : apps)
            harness.useStore(installed, ITunesLookupResult{u"2"_s, std::nullopt});
        const QDateTime start = harness.clock->now();
        auto service = harness.service();
        QCoro::Task<void> check = service->refresh(apps);

        // The first lookup goes out at once; the pause starts after its result is applied.
        QTRY_COMPARE(harness.store->calls.started, QStringList{u"com.example.a"_s});
        QTRY_COMPARE(harness.sleeper->pendingCount(), 1);
        QVERIFY(service->updateByPath().contains(pathOf(apps.at(0))));
        // While the first pause waits, the second lookup has not started.
        QCOMPARE(harness.store->calls.started.size(), 1);

        QVERIFY(harness.finishPause());
        QTRY_COMPARE(harness.store->calls.started.size(), 2);
        QTRY_COMPARE(harness.sleeper->pendingCount(), 1);
        QCOMPARE(harness.store->calls.started.size(), 2);
        QVERIFY(harness.finishPause());
        QCoro::waitFor(std::move(check));

        QCOMPARE(harness.store->calls.started,
                 (QStringList{u"com.example.a"_s, u"com.example.b"_s, u"com.example.c"_s}));
        QCOMPARE(harness.sleeper->requested, (QList<std::chrono::milliseconds>{6s, 6s}));
        QCOMPARE(service->updateByPath().value(pathOf(apps.at(0))).checkedAt, start);
        QCOMPARE(service->updateByPath().value(pathOf(apps.at(1))).checkedAt, start.addSecs(6));
        QCOMPARE(service->updateByPath().value(pathOf(apps.at(2))).checkedAt, start.addSecs(12));
        QCOMPARE(harness.store->calls.maxInFlight, 1);
    }

    // Results are written to the cache file while the check is still going. The save waits 2
    // seconds on its own sleeper, and ending that pause writes the results gathered so far. The
    // end of the check writes the rest without asking for another save pause.
    void resultsAreSavedBeforeTheCheckEnds()
    {
        Harness harness;
        harness.sleeper->completeImmediately = false;
        const InstalledApp editor = app(u"Editor"_s, u"com.example.editor"_s, u"1.0"_s);
        const InstalledApp viewer = app(u"Viewer"_s, u"com.example.viewer"_s, u"1.0"_s);
        const InstalledApp player = app(u"Player"_s, u"com.example.player"_s, u"1.0"_s);
        harness.useFeed(editor, u"editor"_s, {release(u"300"_s, u"3.0"_s)});
        harness.useStore(viewer, ITunesLookupResult{u"2.0"_s, std::nullopt});
        harness.useStore(player, ITunesLookupResult{u"5.0"_s, std::nullopt});
        auto service = harness.service();
        QCoro::Task<void> check = service->refresh({editor, viewer, player});

        // The check waits between two lookups; the feed's and the first lookup's results wait for
        // the end of one pause, whose end writes them.
        QTRY_COMPARE(harness.sleeper->pendingCount(), 1);
        // Exactly one 2-second save pause is waiting, and until it ends the file holds nothing.
        QCOMPARE(harness.saveSleeper->requested, QList<std::chrono::milliseconds>{2s});
        QVERIFY(harness.cacheOnDisk().isEmpty());
        QVERIFY(harness.saveSleeper->completeNext());
        // The write runs when the pause ends, so the test polls until the file holds both results.
        QTRY_COMPARE(harness.cacheOnDisk().keys().size(), 2);
        QCOMPARE(harness.cacheOnDisk().value(pathOf(editor)), service->updateByPath().value(pathOf(editor)));
        QCOMPARE(harness.cacheOnDisk().value(pathOf(viewer)), service->updateByPath().value(pathOf(viewer)));
        QVERIFY(harness.logLines().constLast().startsWith(u"checking updates"_s));

        // The end of the check writes everything, without a pause of its own.
        QVERIFY(harness.finishPause());
        QCoro::waitFor(std::move(check));
        QCOMPARE(harness.cacheOnDisk(), service->updateByPath());
        QCOMPARE(harness.cacheOnDisk().size(), 3);
    }

    // All three cached results are fresh, so the check publishes them with a single change signal
    // carrying the whole cached map, not one signal per bundle.
    void freshResultsArePublishedTogether()
    {
        Harness harness;
        const QList<InstalledApp> apps{app(u"A"_s, u"com.example.a"_s, u"1"_s),
                                       app(u"B"_s, u"com.example.b"_s, u"1"_s),
                                       app(u"C"_s, u"com.example.c"_s, u"1"_s)};
        UpdateInfoMap cached;
        for (const InstalledApp &installed : apps)
            cached.insert(pathOf(installed), cachedResult(harness.clock->now(), installed.version));
        QVERIFY(harness.writeCache(cached));
        auto service = harness.service();
        QSignalSpy published(service.get(), &UpdateCheckService::updateByPathChanged);
        run(*service, apps);
        QCOMPARE(published.size(), 1);
        QCOMPARE(published.at(0).at(0).value<UpdateInfoMap>(), cached);
    }

    void cancellation_data()
    {
        QTest::addColumn<QString>("point");
        QTest::addColumn<int>("feedsStarted");
        QTest::addColumn<QStringList>("lookups");
        QTest::addColumn<QStringList>("published"); // names with a result at the end
        QTest::addColumn<QString>("completion");

        // Two feeds (F1 and F2, one download at a time held) and three store applications. A
        // request the cancellation stopped did not fail, and its application shows its earlier
        // result; a lookup that waited behind a feed until the check was cancelled was not asked.
        const QStringList withFeeds{u"Fresh"_s, u"F1"_s, u"F2"_s};
        // Fresh makes no request and is counted nowhere, so the two feeds are the stopped or kept
        // ones and the three lookups are not asked.
        const QString feedsStopped =
            u"update check complete: 0 answered, 0 failed, 2 stopped, 3 not asked, 2 kept from earlier checks"_s;
        QTest::newRow("before the check") << u"before"_s << 2 << QStringList() << withFeeds << feedsStopped;
        QTest::newRow("while a feed downloads")
            << u"feed"_s << 2 << QStringList() << withFeeds << feedsStopped;
        // Traced: both feeds answer, S1's lookup is stopped and its earlier result is shown, S2
        // and S3 are not asked, and only S1 is kept from earlier.
        QTest::newRow("while the first lookup runs")
            << u"lookup"_s << 2 << QStringList{u"com.example.s1"_s} << withFeeds + QStringList{u"S1"_s}
            << u"update check complete: 2 answered, 0 failed, 1 stopped, 2 not asked, 1 kept from earlier checks"_s;
        // S1 answers, S2 is stopped in its pause, and S3 is not asked.
        QTest::newRow("in the pause before the second lookup")
            << u"pause"_s << 2 << QStringList{u"com.example.s1"_s, u"com.example.s2"_s}
            << withFeeds + QStringList{u"S1"_s, u"S2"_s}
            << u"update check complete: 3 answered, 0 failed, 1 stopped, 1 not asked, 1 kept from earlier checks"_s;
        // A feed that hangs until its deadline fails, and the lookups behind it are made.
        QTest::newRow("no cancellation, the feeds time out")
            << u"timeout"_s << 2 << QStringList{u"com.example.s1"_s, u"com.example.s2"_s, u"com.example.s3"_s}
            << withFeeds + QStringList{u"S1"_s, u"S2"_s, u"S3"_s}
            << u"update check complete: 3 answered, 2 failed, 0 stopped, 0 not asked, 2 kept from earlier checks"_s;
    }

    // Cancels at a chosen point of a check over one fresh feed bundle, two stale feed bundles and
    // three stale store bundles. Feed and store calls are held, and pauses end only when the test
    // ends them. It then checks which requests started, which bundles are published, that every
    // entry stays on disk and what the last log line counts.
    void cancellation()
    {
        QFETCH(QString, point);
        QFETCH(int, feedsStarted);
        QFETCH(QStringList, lookups);
        QFETCH(QStringList, published);
        QFETCH(QString, completion);

        Harness harness;
        harness.sleeper->completeImmediately = false;
        harness.feeds->calls.hold = true;
        harness.store->calls.hold = true;
        const InstalledApp fresh = app(u"Fresh"_s, u"com.example.fresh"_s, u"1"_s);
        harness.useFeed(fresh, u"fresh"_s, {release(u"2"_s)});
        QList<InstalledApp> apps{fresh};
        for (const QString &name : {u"F1"_s, u"F2"_s}) {
            apps.append(app(name, u"com.example."_s + name.toLower(), u"1"_s));
            harness.useFeed(apps.constLast(), name, {release(u"2"_s)});
        }
        for (const QString &name : {u"S1"_s, u"S2"_s, u"S3"_s}) {
            apps.append(app(name, u"com.example."_s + name.toLower(), u"1"_s));
            harness.useStore(apps.constLast(), ITunesLookupResult{u"2"_s, std::nullopt});
        }
        // Every application had a result from an earlier check; only Fresh's is still fresh.
        UpdateInfoMap earlier;
        for (const InstalledApp &installed : apps)
            earlier.insert(pathOf(installed), cachedResult(harness.clock->now().addDays(-2), u"1"_s));
        // Dating Fresh's result now keeps it from being fetched, so only F1 and F2 start.
        earlier[pathOf(fresh)].checkedAt = harness.clock->now();
        QVERIFY(harness.writeCache(earlier));

        auto service = harness.service();
        CancellationToken cancellation;
        if (point == u"before")
            cancellation.cancel();
        QCoro::Task<void> check = service->refresh(apps, cancellation);
        if (point != u"before") {
            // The downloads start once the channels are known.
            QTRY_COMPARE(harness.feeds->calls.pendingKeys().size(), 2);
        }
        if (point == u"feed") {
            cancellation.cancel();
        } else if (point == u"timeout") {
            // Removing the feeds makes the released downloads fail as unknown feeds.
            harness.feeds->feeds.remove(feedOf(u"F1"_s).toString());
            harness.feeds->feeds.remove(feedOf(u"F2"_s).toString());
            harness.store->calls.hold = false;
            harness.sleeper->completeImmediately = true;
            harness.feeds->calls.releaseAll();
        } else if (point != u"before") {
            harness.feeds->calls.releaseAll();
            // The first lookup has started and is held; that is the "lookup" point.
            QTRY_COMPARE(harness.store->calls.pendingKeys().size(), 1);
            if (point == u"pause") {
                // The held lookup answers, and the test waits until the pause before the second
                // lookup is pending.
                QVERIFY(harness.store->calls.release());
                QTRY_COMPARE(harness.sleeper->pendingCount(), 1);
            }
            cancellation.cancel();
        }
        QCoro::waitFor(std::move(check));

        QCOMPARE(harness.feeds->calls.started.size(), feedsStarted);
        QCOMPARE(harness.store->calls.started, lookups);
        QStringList names;
        // A path such as /Applications/F1.app gives the name F1.
        for (const QString &path : service->updateByPath().keys())
            names.append(QFileInfo(path).completeBaseName());
        names.sort();
        published.sort();
        QCOMPARE(names, published);
        // The cancelled check saves what it has. A cancelled request is no answer: every
        // application keeps its entry, and those whose request failed show it again.
        const UpdateInfoMap onDisk = harness.cacheOnDisk();
        // All six bundles keep an entry in the file, those never asked included, and every
        // published result matches its entry on disk.
        QCOMPARE(onDisk.size(), apps.size());
        for (auto entry = service->updateByPath().cbegin(); entry != service->updateByPath().cend(); ++entry)
            QCOMPARE(onDisk.value(entry.key()), entry.value());
        QCOMPARE(harness.logLines().constLast(), completion);
    }

    // runningMacOSVersion is nullopt off macOS; on macOS, system facts with major version 14 give
    // "14.6.1". appcastArchitecture turns aarch64 into arm64 and keeps x86_64.
    void liveRules_data()
    {
        QTest::addColumn<std::optional<int>>("macOSMajor");
        QTest::addColumn<QString>("processor");
        QTest::addColumn<std::optional<QString>>("osVersion");
        QTest::addColumn<QString>("architecture");

        QTest::newRow("macOS on Apple silicon")
            << std::optional<int>(14) << u"arm64"_s << std::optional<QString>(u"14.6.1"_s) << u"arm64"_s;
        QTest::newRow("macOS on Intel")
            << std::optional<int>(14) << u"x86_64"_s << std::optional<QString>(u"14.6.1"_s) << u"x86_64"_s;
        QTest::newRow("Linux on ARM")
            << std::optional<int>() << u"aarch64"_s << std::optional<QString>() << u"arm64"_s;
        QTest::newRow("Linux on a PC")
            << std::optional<int>() << u"x86_64"_s << std::optional<QString>() << u"x86_64"_s;
    }

    void liveRules()
    {
        QFETCH(std::optional<int>, macOSMajor);
        QFETCH(QString, processor);
        QFETCH(std::optional<QString>, osVersion);
        QFETCH(QString, architecture);

        FakeSystemFacts facts;
        facts.macOSMajor = macOSMajor;
        facts.architecture = processor;
        QCOMPARE(UpdateCheckService::Dependencies::runningMacOSVersion(facts), osVersion);
        QCOMPARE(UpdateCheckService::Dependencies::appcastArchitecture(facts), architecture);
    }

    // With XDG_CACHE_HOME set, the default cache file is <cache>/Quillmarten/updates.json, and
    // getting the URL creates that folder. The variable is unset again right away, so later tests
    // do not see it.
    void defaultCacheLocation()
    {
        QTemporaryDir home;
        qputenv("XDG_CACHE_HOME", home.filePath(u"cache"_s).toUtf8());
        const QUrl url = UpdateCheckService::defaultCacheURL();
        qunsetenv("XDG_CACHE_HOME");
        QCOMPARE(url, QUrl::fromLocalFile(home.filePath(u"cache/Quillmarten/updates.json"_s)));
        QVERIFY(QFileInfo(home.filePath(u"cache/Quillmarten"_s)).isDir());
    }
};

// Runs the tests under a core application without a GUI; its event loop is what QCoro::waitFor and
// the QTRY_ macros rely on.
QTEST_GUILESS_MAIN(UpdateCheckServiceTest)
#include "tst_UpdateCheckService.moc"
