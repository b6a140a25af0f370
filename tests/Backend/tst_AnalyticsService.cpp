/*
 * Drives AnalyticsService against fakes of the clock, the database client and the system facts,
 * and against a local database session, to fix which counter paths each launch, sign-in and report
 * writes. Each recordLaunch sends one multi-path update, built from the device snapshot and from
 * the bookkeeping held in UserDefaultsAnalyticsStore. The store is not advanced when that update
 * fails, so the next launch sends the same counts again. The shared FakeClock sits late on a local
 * evening that is already the next day in UTC, so every expected day and month key shows that the
 * service keys by UTC.
 */
#include "Backend/AnalyticsService.h"

#include "FakeClock.h"
#include "FakeFirebaseDatabaseClient.h"
#include "FakeSystemFacts.h"
#include "LocalDatabaseSession.h"
#include "Platform/UserDefaults.h"
#include "TaskResult.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

using Strings = QSet<QString>;

// Prefix of every counter path. The trailing slash lets keys be joined by concatenation, and
// chopped(1) removes it when the whole subtree is read.
const QString P = u"analytics/vedivo-deduze/"_s;
// A Realtime Database server value: the server adds one to whatever the path holds, so nothing has
// to be read before a counter is raised.
const QJsonValue plusOne = json(R"({".sv": {"increment": 1}})");

// 23:30 on 31 January, five hours behind UTC: already 1 February in UTC.
const QDateTime lateEvening(QDate(2025, 1, 31), QTime(23, 30), QTimeZone(-5 * 3600));

// The arguments follow DeviceSnapshot's order: model, OS key, architecture and app version. The
// dot in the model shows up dropped in its counter key, and a null osKey stands for a release that
// has no known key.
DeviceSnapshot device(std::optional<QString> osKey = u"macos15"_s)
{
    return {u"MacBookPro18.3,1"_s, std::move(osKey), u"appleSilicon"_s, u"2.1.0"_s};
}

// The bookkeeping in a settings file of its own, with a known install identifier.
struct Bookkeeping
{
    // Members are built in declaration order, so the folder exists before its file path is taken,
    // and it is removed last.
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(u"settings.json"_s)};
    // Built over defaults and declared after it, so the store is destroyed before the settings it
    // reads.
    std::shared_ptr<UserDefaultsAnalyticsStore> store =
        std::make_shared<UserDefaultsAnalyticsStore>(defaults);

    // A fixed identifier lets the expected paths spell out the per-install active marker. Without
    // it, the store would make a random one.
    Bookkeeping() { defaults.setValue(u"analytics.installID"_s, u"INSTALL-1"_s); }
};

// Written on every launch: the opens total, the opens for the UTC day and an active marker for
// this install under the UTC month. The marker is set to true rather than incremented, so repeat
// launches in one month leave a single entry.
QJsonObject launchCounters()
{
    return {{P + u"opens/total"_s, plusOne},
            {P + u"opens/daily/2025-02-01"_s, plusOne},
            {P + u"installs/active/2025-02/INSTALL-1"_s, true}};
}

// Written only while the first launch is not yet recorded. The schema version is set, not
// incremented.
QJsonObject firstLaunchCounters()
{
    return {{P + u"installs/total"_s, plusOne},
            {P + u"models/MacBookPro183,1"_s, plusOne},
            {P + u"arch/appleSilicon"_s, plusOne},
            {P + u"meta/schema_version"_s, 1}};
}

// A flat overlay in which keys of more replace those of base. The keys are whole paths, so no
// nested merge is needed.
QJsonObject merged(QJsonObject base, const QJsonObject &more)
{
    for (auto it = more.begin(); it != more.end(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

} // namespace

// Qt Test runs every slot on one instance, so the member clock is shared by all tests. A test that
// moves it sets it back to lateEvening before it ends.
class AnalyticsServiceTest : public QObject
{
    Q_OBJECT

    std::shared_ptr<FakeClock> m_clock = std::make_shared<FakeClock>(lateEvening);

private Q_SLOTS:
    // Each row pairs the stored bookkeeping with the device's OS key. The expected object is the
    // complete single update, with the release and version paths present only when they are not
    // yet reported.
    void launchSendsOneUpdate_data()
    {
        QTest::addColumn<bool>("firstLaunchRecorded");
        QTest::addColumn<Strings>("reportedOSKeys");
        QTest::addColumn<Strings>("reportedVersions");
        QTest::addColumn<std::optional<QString>>("osKey");
        QTest::addColumn<QJsonObject>("expected");

        const QJsonObject release{{P + u"os/macos15"_s, plusOne}};
        // App versions appear in paths with commas in place of dots, since a dot may not appear in
        // a database key.
        const QJsonObject version{{P + u"app_versions/2,1,0"_s, plusOne}};
        const std::optional<QString> macos15 = u"macos15"_s;

        QTest::newRow("the very first launch: nine paths")
            << false << Strings{} << Strings{} << macos15
            << merged(merged(merged(launchCounters(), firstLaunchCounters()), release), version);
        // A null OS key adds no os path even on a first launch, which leaves eight.
        QTest::newRow("the first launch on a release the table lacks: eight paths")
            << false << Strings{} << Strings{} << std::optional<QString>()
            << merged(merged(launchCounters(), firstLaunchCounters()), version);
        QTest::newRow("a later launch: three paths")
            << true << Strings{u"macos15"_s} << Strings{u"2.1.0"_s} << macos15 << launchCounters();
        QTest::newRow("a new release: four paths") << true << Strings{u"macos14"_s} << Strings{u"2.1.0"_s}
                                                   << macos15 << merged(launchCounters(), release);
        // The set holds the comma form of the version, not the reported one. It does not count as
        // reported, because the store compares the raw version.
        QTest::newRow("a new version: four paths")
            << true << Strings{u"macos15"_s} << Strings{u"2.0.0"_s, u"2,1,0"_s} << macos15
            << merged(launchCounters(), version);
        QTest::newRow("a new release and version: five paths")
            << true << Strings{} << Strings{} << macos15
            << merged(merged(launchCounters(), release), version);
        // There is no key to add for the release and the version is known, so only the three
        // per-launch counters remain.
        QTest::newRow("an unknown release later: three paths")
            << true << Strings{} << Strings{u"2.1.0"_s} << std::optional<QString>() << launchCounters();
    }

    void launchSendsOneUpdate()
    {
        QFETCH(bool, firstLaunchRecorded);
        QFETCH(Strings, reportedOSKeys);
        QFETCH(Strings, reportedVersions);
        QFETCH(std::optional<QString>, osKey);
        QFETCH(QJsonObject, expected);

        Bookkeeping bookkeeping;
        bookkeeping.store->setFirstLaunchRecorded(firstLaunchRecorded);
        bookkeeping.store->setReportedOSKeys(reportedOSKeys);
        bookkeeping.store->setReportedAppVersions(reportedVersions);
        const auto client = std::make_shared<FakeFirebaseDatabaseClient>();
        AnalyticsService service(client, bookkeeping.store, device(osKey), m_clock);

        // The task succeeds whatever the client does; the checks are made on what was sent and
        // stored.
        QVERIFY(runTask(service.recordLaunch()).succeeded());

        // Exactly one update: all counters travel in one multi-path write, not one write per
        // counter.
        QCOMPARE(client->updates, QList<QJsonObject>{expected});
        // The increments are server values, so no path is read first.
        QVERIFY(client->readPaths.isEmpty());
        QCOMPARE(bookkeeping.store->firstLaunchRecorded(), true);
        // The store keeps raw values. The OS key is added only when the snapshot has one, and the
        // version goes in as "2.1.0", not in its path form.
        QCOMPARE(bookkeeping.store->reportedOSKeys(),
                 osKey ? reportedOSKeys + Strings{*osKey} : reportedOSKeys);
        QCOMPARE(bookkeeping.store->reportedAppVersions(), reportedVersions + Strings{u"2.1.0"_s});
        QCOMPARE(bookkeeping.store->installID(), u"INSTALL-1"_s);
    }

    void failedLaunchLeavesTheBookkeepingForTheNextOne()
    {
        // No identifier is stored here, so the store has to make one during the launch.
        QTemporaryDir folder;
        UserDefaults defaults(folder.filePath(u"settings.json"_s));
        const auto store = std::make_shared<UserDefaultsAnalyticsStore>(defaults);
        const auto client = std::make_shared<FakeFirebaseDatabaseClient>();
        // Every update the fake receives fails with this error until it is reset.
        client->updateFailure = DatabaseError(u"database.permissionDenied"_s, u"Permission denied"_s, 401);
        AnalyticsService service(client, store, device(), m_clock);

        // A failed counter write does not fail the launch.
        QVERIFY(runTask(service.recordLaunch()).succeeded());

        QCOMPARE(client->updates.size(), 1);
        // The nine paths of a full first launch on a known release.
        QCOMPARE(client->updates.first().size(), 9);
        // The identifier made for the lost update is kept; nothing else changed.
        const std::optional<QString> installID = defaults.stringValue(u"analytics.installID"_s);
        // 36 characters is the uppercase UUID form the store makes, as the store tests check.
        QVERIFY(installID && installID->size() == 36);
        // Nothing else was written, so the next launch still counts as a first one.
        QVERIFY(!defaults.contains(u"analytics.firstLaunchRecorded"_s));
        QVERIFY(!defaults.contains(u"analytics.reportedOSKeys"_s));
        QVERIFY(!defaults.contains(u"analytics.reportedAppVersions"_s));

        client->updateFailure.reset();
        // A later day in the same UTC month: the retry must use a new day key but the same month's
        // active key.
        m_clock->set(QDateTime(QDate(2025, 2, 2), QTime(8, 0), Qt::UTC));
        QVERIFY(runTask(service.recordLaunch()).succeeded());

        QCOMPARE(client->updates.size(), 2);
        const QJsonObject second = client->updates.at(1);
        // All nine paths are sent again, because the first launch and its release and version were
        // never recorded.
        QCOMPARE(second.size(), 9);
        // The identifier made during the failed launch is reused, not replaced.
        QCOMPARE(second.value(P + u"installs/active/2025-02/"_s + *installID), QJsonValue(true));
        QCOMPARE(second.value(P + u"opens/daily/2025-02-02"_s), plusOne);
        QCOMPARE(store->firstLaunchRecorded(), true);
        // Restores the shared clock for the tests that follow.
        m_clock->set(lateEvening);
    }

    // Each row stores an identifier that is empty or holds one of the characters a Realtime
    // Database key may not contain.
    void unusableInstallIDIsReplaced_data()
    {
        QTest::addColumn<QString>("stored");

        QTest::newRow("empty") << QString();
        QTest::newRow("a dot") << u"INSTALL.1"_s;
        QTest::newRow("a dollar") << u"$INSTALL"_s;
        QTest::newRow("a hash") << u"INSTALL#1"_s;
        QTest::newRow("brackets") << u"INSTALL[1]"_s;
        QTest::newRow("a slash") << u"INSTALL/1"_s;
    }

    void unusableInstallIDIsReplaced()
    {
        QFETCH(QString, stored);

        Bookkeeping bookkeeping;
        bookkeeping.defaults.setValue(u"analytics.installID"_s, stored);
        const auto client = std::make_shared<FakeFirebaseDatabaseClient>();
        AnalyticsService service(client, bookkeeping.store, device(), m_clock);

        QVERIFY(runTask(service.recordLaunch()).succeeded());

        // The launch replaced the stored value with a fresh 36-character identifier and saved it
        // in the settings.
        const std::optional<QString> replaced = bookkeeping.defaults.stringValue(u"analytics.installID"_s);
        QVERIFY(replaced && replaced->size() == 36);
        // valueAt reads the fake's state after it applies the update. The marker sits under the
        // new identifier, and the opens total rose from nothing to 1.
        QCOMPARE(client->valueAt(P + u"installs/active/2025-02/"_s + *replaced), QJsonValue(true));
        QCOMPARE(client->valueAt(P + u"opens/total"_s), QJsonValue(1));
        QCOMPARE(bookkeeping.store->firstLaunchRecorded(), true);
    }

    // Each row is a sign-in or a report, refused or not. Both keep a total and a count under the
    // clock's UTC month.
    void signInsAndReportsCountByUtcMonth_data()
    {
        QTest::addColumn<bool>("signIn");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QJsonObject>("expected");

        // The local clock reads the last evening of a month, but these counters use the month in
        // UTC, which has already turned.
        const QJsonObject signIns{{P + u"signins/total"_s, plusOne},
                                  {P + u"signins/monthly/2025-02"_s, plusOne}};
        const QJsonObject reports{{P + u"reports/total"_s, plusOne},
                                  {P + u"reports/monthly/2025-02"_s, plusOne}};
        QTest::newRow("a sign-in") << true << false << signIns;
        QTest::newRow("a report") << false << false << reports;
        QTest::newRow("a refused sign-in") << true << true << signIns;
        QTest::newRow("a refused report") << false << true << reports;
    }

    void signInsAndReportsCountByUtcMonth()
    {
        QFETCH(bool, signIn);
        QFETCH(bool, refused);
        QFETCH(QJsonObject, expected);

        QTemporaryDir folder;
        UserDefaults defaults(folder.filePath(u"settings.json"_s));
        // The fake starts with unrelated content, so a refused update can be told apart from one
        // that was applied.
        const auto client = std::make_shared<FakeFirebaseDatabaseClient>(json(R"({"kept": 1})").toObject());
        if (refused)
            client->updateFailure = DatabaseError(u"database.refused"_s, u"refused"_s, 400);
        AnalyticsService service(client, std::make_shared<UserDefaultsAnalyticsStore>(defaults), device(),
                                 m_clock);

        // A refused write still lets the task succeed.
        QVERIFY(runTask(signIn ? service.recordSignIn() : service.recordReport()).succeeded());

        // One update is attempted whether or not it is refused.
        QCOMPARE(client->updates, QList<QJsonObject>{expected});
        // When refused, the total never reaches the fake's state. Otherwise the increment from
        // nothing gives 1.
        QCOMPARE(client->valueAt(P + (signIn ? u"signins/total"_s : u"reports/total"_s)),
                 refused ? std::nullopt : std::optional<QJsonValue>(1));
        // Only a launch makes or changes any bookkeeping.
        for (const QString &key : {u"analytics.installID"_s, u"analytics.firstLaunchRecorded"_s,
                                   u"analytics.reportedOSKeys"_s, u"analytics.reportedAppVersions"_s})
            QVERIFY2(!defaults.contains(key), qPrintable(key));
    }

    // The project's rules take the counters anonymously: a launch counts signed out too. Sign-ins
    // and reports are only ever counted signed in.
    void againstTheLocalBackend_data()
    {
        QTest::addColumn<bool>("signedIn");

        QTest::newRow("signed in") << true;
        QTest::newRow("signed out") << false;
    }

    void againstTheLocalBackend()
    {
        QFETCH(bool, signedIn);
        // The seed already holds an opens total of 41, so the server-side increments must add to
        // it.
        LocalDatabaseSession session(
            json(R"({"analytics": {"vedivo-deduze": {"opens": {"total": 41}}}})").toObject());
        QVERIFY(session.isReady());
        // Signed out, the launch counters are still written anonymously.
        if (!signedIn)
            session.auth->signOut();
        Bookkeeping bookkeeping;
        AnalyticsService service(session.client, bookkeeping.store, device(), m_clock);

        QVERIFY(runTask(service.recordLaunch()).succeeded());
        // The second launch repeats only the per-launch counters, because the first launch was
        // recorded once its update went through.
        QVERIFY(runTask(service.recordLaunch()).succeeded());
        QCOMPARE(bookkeeping.store->firstLaunchRecorded(), true);
        if (signedIn) {
            QVERIFY(runTask(service.recordSignIn()).succeeded());
            QVERIFY(runTask(service.recordReport()).succeeded());
        }

        // The opens total is 41 + 2 = 43 and the day count is 2. Installs, model, architecture, os
        // and version stay at 1, and the active marker remains a single entry.
        QJsonObject expected = json(R"({
            "opens": {"total": 43, "daily": {"2025-02-01": 2}},
            "installs": {"total": 1, "active": {"2025-02": {"INSTALL-1": true}}},
            "models": {"MacBookPro183,1": 1},
            "arch": {"appleSilicon": 1},
            "meta": {"schema_version": 1},
            "os": {"macos15": 1},
            "app_versions": {"2,1,0": 1}
        })")
                                   .toObject();
        if (signedIn) {
            expected.insert(u"signins"_s, json(R"({"total": 1, "monthly": {"2025-02": 1}})"));
            expected.insert(u"reports"_s, json(R"({"total": 1, "monthly": {"2025-02": 1}})"));
        }
        // Compares the whole counter subtree, so any stray path would fail the test.
        QCOMPARE(session.stored(P.chopped(1)), QJsonValue(expected));
    }

    // The machine as the program reads it at start-up, counted where the project's rules take it:
    // a Mac by its model, architecture and release; another machine by none of the three, for the
    // counters describe Macs and take no other architecture.
    void firstLaunchCountsTheMachineAsItIs_data()
    {
        QTest::addColumn<std::optional<int>>("macOSMajor");
        QTest::addColumn<QJsonObject>("machine");

        QTest::newRow("a Mac") << std::optional(15)
                               << json(R"({
            "models": {"MacBookPro18,3": 1},
            "arch": {"appleSilicon": 1},
            "os": {"macos15": 1}
        })")
                                      .toObject();
        QTest::newRow("another system") << std::optional<int>() << QJsonObject();
    }

    void firstLaunchCountsTheMachineAsItIs()
    {
        QFETCH(std::optional<int>, macOSMajor);
        QFETCH(QJsonObject, machine);

        // DeviceSnapshot::current takes the app version from the application, so it is set here to
        // give the "2,1,0" path.
        QCoreApplication::setApplicationVersion(u"2.1.0"_s);
        // Left as built, the fake describes a Mac on Arm. The other row swaps in a machine without
        // macOS.
        FakeSystemFacts facts;
        facts.macOSMajor = macOSMajor;
        if (!macOSMajor) {
            facts.model = u"ThinkPad X1 Carbon Gen 9"_s;
            facts.arm64 = false;
            facts.architecture = u"x86_64"_s;
            facts.name = u"Debian GNU/Linux 12 (bookworm)"_s;
        }
        // An empty database and a signed-out session give a first launch from a clean start.
        LocalDatabaseSession session{QJsonObject()};
        QVERIFY(session.isReady());
        session.auth->signOut();
        Bookkeeping bookkeeping;
        AnalyticsService service(session.client, bookkeeping.store, DeviceSnapshot::current(facts), m_clock);

        QVERIFY(runTask(service.recordLaunch()).succeeded());

        // These counters are written for every machine. The Mac row adds its model, architecture
        // and release; the other machine adds none of them.
        const QJsonObject expected = merged(json(R"({
            "opens": {"total": 1, "daily": {"2025-02-01": 1}},
            "installs": {"total": 1, "active": {"2025-02": {"INSTALL-1": true}}},
            "meta": {"schema_version": 1},
            "app_versions": {"2,1,0": 1}
        })")
                                                .toObject(),
                                            machine);
        QCOMPARE(session.stored(P.chopped(1)), QJsonValue(expected));
        QCOMPARE(bookkeeping.store->firstLaunchRecorded(), true);
    }
};

// Builds a QCoreApplication without a GUI and runs the private slots, each _data slot feeding the
// test of the same name.
QTEST_GUILESS_MAIN(AnalyticsServiceTest)
#include "tst_AnalyticsService.moc"
