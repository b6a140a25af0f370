/*
 * Tests the report service against a fake database client and, once, a local backend run with the
 * project's database rules. Submitting writes one multi-path update of three entries: an
 * application-side copy, a user-side copy and a queue task. Each side reuses a stored id whose
 * record has the same platform, release, app version and user, and asks the client for a new key
 * otherwise. The read methods are checked for matching, filtering, ordering and error handling.
 * Every service shares one fixed clock, so the priorities and task times the tests expect are
 * known in advance.
 */
#include "Backend/ReportService.h"

#include "CapturedLog.h"
#include "FakeClock.h"
#include "FakeFirebaseDatabaseClient.h"
#include "LocalDatabaseSession.h"
#include "TaskResult.h"

#include <QJsonArray>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

// 2025-03-07T14:05:09.750Z: the priority keeps the whole seconds, the task's date drops the rest.
const QDateTime reportMoment = QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9, 750), Qt::UTC);
// Application-side copies of every user's reports for the app, keyed by report id.
const QString appPath = u"v3/apps_meta/some-app/status_reports"_s;
// The user's own copies for the app: the user "jane.doe" is stored under a key with a comma where
// the id has a dot, and the tests expect the service to read and write exactly this path.
const QString userPath = u"v3/status_reports_by_user/jane,doe/some-app"_s;

// Builds the report under test. Its defaults share platform, release, version and user with
// storedReport's records, so a default report matches them and must reuse their ids.
StatusReport janesReport(const QString &appVersion = u"2.0"_s, const QString &release = u"macos15"_s,
                         std::optional<QString> note = std::nullopt)
{
    // The status (someProblems) and via value differ from the stored records, so a rewritten
    // record can be told from the one it replaced.
    return {u"osx"_s,        release,       appVersion,     CompatibilityStatus::someProblems,
            std::move(note), u"jane.doe"_s, u"macapp:1.4"_s};
}

// A record as it sits in the database, with status text "Works fine", an earlier note and an older
// via value, so it differs visibly from what a submit writes.
QJsonObject storedReport(const QString &user, const QString &appVersion,
                         const QString &release = u"macos15"_s)
{
    return QJsonObject{{u"platform"_s, u"osx"_s},         {u"platformVersion"_s, release},
                       {u"appVersion"_s, appVersion},     {u"status"_s, u"Works fine"_s},
                       {u"note"_s, u"an earlier note"_s}, {u"user"_s, user},
                       {u"via"_s, u"macapp:1.3"_s}};
}

// Builds a database tree holding reports at appPath and userPath.
QJsonObject treeWith(const QJsonObject &appReports, const QJsonObject &userReports)
{
    QJsonObject tree;
    // An empty object leaves its branch out entirely, so the service sees a missing node rather
    // than an empty one.
    if (!appReports.isEmpty())
        tree.insert(
            u"v3"_s,
            QJsonObject{{u"apps_meta"_s,
                         QJsonObject{{u"some-app"_s, QJsonObject{{u"status_reports"_s, appReports}}}}}});
    if (!userReports.isEmpty()) {
        // QJsonObject values are copies: the v3 object, which may already hold apps_meta, is
        // taken, extended and written back, or the application branch would be lost.
        QJsonObject v3 = tree.value(u"v3"_s).toObject();
        v3.insert(u"status_reports_by_user"_s,
                  QJsonObject{{u"jane,doe"_s, QJsonObject{{u"some-app"_s, userReports}}}});
        tree.insert(u"v3"_s, v3);
    }
    return tree;
}

// Report ids in list order, so ordering can be compared directly.
QStringList ids(const QList<UserReport> &reports)
{
    QStringList result;
    for (const UserReport &report : reports)
        result.append(report.id);
    return result;
}

} // namespace

// m_clock, fixed at reportMoment, is handed to every service, which makes the written priority and
// created_at values predictable.
class ReportServiceTest : public QObject
{
    Q_OBJECT

    std::shared_ptr<FakeClock> m_clock = std::make_shared<FakeClock>(reportMoment);

private Q_SLOTS:
    // Columns: the stored application and user reports, the report to submit, the ids expected on
    // each side and for the task, and the paths the client was asked for new keys, in order.
    void submitWritesOneUpdateOfThreeEntries_data()
    {
        QTest::addColumn<QJsonObject>("appReports");
        QTest::addColumn<QJsonObject>("userReports");
        QTest::addColumn<StatusReport>("report");
        QTest::addColumn<QString>("appID");
        QTest::addColumn<QString>("userID");
        QTest::addColumn<QString>("taskID");
        QTest::addColumn<QStringList>("keyPaths");

        // Besides the user's matching record, the app side holds another user's record of the same
        // version; it must neither be reused nor changed.
        const QJsonObject earlierApp{{u"r-app"_s, storedReport(u"jane.doe"_s, u"2.0"_s)},
                                     {u"r-joe"_s, storedReport(u"joe"_s, u"2.0"_s)}};
        const QJsonObject earlierUser{{u"r-user"_s, storedReport(u"jane.doe"_s, u"2.0"_s)}};
        const QString queue = u"server/queue/tasks"_s;

        // Nothing is stored, so three keys are requested; the fake hands them out in request
        // order: the app side gets key1, the user side key2, the task key3.
        QTest::newRow("a first report") << QJsonObject() << QJsonObject() << janesReport() << u"key1"_s
                                        << u"key2"_s << u"key3"_s << QStringList{appPath, userPath, queue};
        // Both sides match, so only the task needs a key and gets key1; the new note overwrites
        // the stored one.
        QTest::newRow("the same key again reuses both ids")
            << earlierApp << earlierUser << janesReport(u"2.0"_s, u"macos15"_s, u"now with a note"_s)
            << u"r-app"_s << u"r-user"_s << u"key1"_s << QStringList{queue};
        // Version 2.1 does not match the stored 2.0 records on either side.
        QTest::newRow("another version takes new ids")
            << earlierApp << earlierUser << janesReport(u"2.1"_s) << u"key1"_s << u"key2"_s << u"key3"_s
            << QStringList{appPath, userPath, queue};
        QTest::newRow("another release takes new ids")
            << earlierApp << earlierUser << janesReport(u"2.0"_s, u"macos14"_s) << u"key1"_s << u"key2"_s
            << u"key3"_s << QStringList{appPath, userPath, queue};
        // Each side is matched on its own: the app side holds only the other user's record and
        // takes key1, the user side reuses r-user, the task takes key2.
        QTest::newRow("only the user's copy is left")
            << QJsonObject{{u"r-joe"_s, storedReport(u"joe"_s, u"2.0"_s)}} << earlierUser << janesReport()
            << u"key1"_s << u"r-user"_s << u"key2"_s << QStringList{appPath, queue};
        // The user side holds only version 1.0, so it takes key1 while the app side reuses r-app.
        QTest::newRow("only the application's copy is left")
            << earlierApp << QJsonObject{{u"r-other"_s, storedReport(u"jane.doe"_s, u"1.0"_s)}}
            << janesReport() << u"r-app"_s << u"key1"_s << u"key2"_s << QStringList{userPath, queue};
    }

    void submitWritesOneUpdateOfThreeEntries()
    {
        QFETCH(QJsonObject, appReports);
        QFETCH(QJsonObject, userReports);
        QFETCH(StatusReport, report);
        QFETCH(QString, appID);
        QFETCH(QString, userID);
        QFETCH(QString, taskID);
        QFETCH(QStringList, keyPaths);

        const auto client = std::make_shared<FakeFirebaseDatabaseClient>(treeWith(appReports, userReports));
        ReportService service(client, m_clock);

        const auto result = runTask(service.submit(report, u"some-app"_s));
        QVERIFY2(result.succeeded(), qPrintable(result.errorMessage()));

        // The same record goes to both sides; the status is written as its display text, and an
        // absent note is written as an explicit null so that an update clears a note stored
        // before.
        QJsonObject record{{u"platform"_s, u"osx"_s},
                           {u"platformVersion"_s, report.platformVersion},
                           {u"appVersion"_s, report.appVersion},
                           {u"status"_s, u"Some problems"_s},
                           {u"note"_s, report.note ? QJsonValue(*report.note) : QJsonValue(QJsonValue::Null)},
                           {u"user"_s, u"jane.doe"_s},
                           {u"via"_s, u"macapp:1.4"_s},
                           {u".priority"_s, 1741356309}};
        const QJsonObject task{{u"_state"_s, u"app_new_status"_s},
                               {u"slug"_s, u"some-app"_s},
                               {u"statusReport"_s, record},
                               {u"created_at"_s, u"2025-03-07T14:05:09Z"_s}};
        // One update holding all three paths: the two copies and the task are written together or
        // not at all.
        const QJsonObject expected{{appPath + u'/' + appID, record},
                                   {userPath + u'/' + userID, record},
                                   {u"server/queue/tasks/"_s + taskID, task}};
        // Exactly one update call, with no writes before or after it.
        QCOMPARE(client->updates, QList<QJsonObject>{expected});
        QCOMPARE(client->keyPaths, keyPaths);
        // The service reads the application side first, then the user side.
        QCOMPARE(client->readPaths, (QStringList{appPath, userPath}));

        // The record replaces a reused report whole: a note it lacks is gone.
        record.remove(u".priority"_s);
        if (!report.note)
            record.remove(u"note"_s);
        QCOMPARE(client->valueAt(appPath + u'/' + appID), std::optional<QJsonValue>(record));
        QCOMPARE(client->valueAt(userPath + u'/' + userID), std::optional<QJsonValue>(record));
        // The other user's record with the same version is left exactly as stored.
        if (appReports.contains(u"r-joe"_s))
            QCOMPARE(client->valueAt(appPath + u"/r-joe"_s),
                     std::optional<QJsonValue>(appReports.value(u"r-joe"_s)));
    }

    // When both sides hold two equal matching records, the service reuses one; which one is not
    // fixed, so either is accepted.
    void severalMatchesReuseOneOfThem()
    {
        const QJsonObject twice{{u"a"_s, storedReport(u"jane.doe"_s, u"2.0"_s)},
                                {u"b"_s, storedReport(u"jane.doe"_s, u"2.0"_s)}};
        const auto client = std::make_shared<FakeFirebaseDatabaseClient>(treeWith(twice, twice));
        ReportService service(client, m_clock);

        QVERIFY(runTask(service.submit(janesReport(), u"some-app"_s)).succeeded());

        QCOMPARE(client->keyPaths, QStringList{u"server/queue/tasks"_s});
        const QJsonObject update = client->updates.value(0);
        // Three entries mean a single copy per side, with no second write to the other match.
        QCOMPARE(update.size(), 3);
        const bool reusedA = update.contains(appPath + u"/a"_s);
        QVERIFY(reusedA || update.contains(appPath + u"/b"_s));
        const QString untouched = appPath + (reusedA ? u"/b"_s : u"/a"_s);
        // The unchosen record keeps its earlier note, so it was not rewritten.
        QCOMPARE(client->valueAt(untouched)->toObject().value(u"note"_s), QJsonValue(u"an earlier note"_s));
    }

    // Either the read of existing reports or the final update is refused.
    void submitFailuresWriteNothing_data()
    {
        QTest::addColumn<bool>("readFails");

        QTest::newRow("a refused read") << true;
        QTest::newRow("a refused update") << false;
    }

    void submitFailuresWriteNothing()
    {
        QFETCH(bool, readFails);

        const QJsonObject tree = treeWith({{u"r-app"_s, storedReport(u"jane.doe"_s, u"2.0"_s)}}, {});
        const auto client = std::make_shared<FakeFirebaseDatabaseClient>(tree);
        const DatabaseError refusal(u"database.permissionDenied"_s, u"Permission denied"_s, 401);
        (readFails ? client->readFailure : client->updateFailure) = refusal;
        ReportService service(client, m_clock);

        const auto result = runTask(service.submit(janesReport(), u"some-app"_s));

        const auto error = result.errorAs<DatabaseError>();
        QVERIFY(error);
        QCOMPARE(error->code(), refusal.code());
        QCOMPARE(error->message(), refusal.message());
        // A refused read stops before any update; a refused update is attempted once. Either way
        // the error reaches the caller with its code and message, and the tree stays as seeded.
        QCOMPARE(client->updates.size(), readFails ? 0 : 1);
        QCOMPARE(client->tree, tree);
    }

    void existingReport_data()
    {
        // An undefined value means the user node is missing altogether.
        QTest::addColumn<QJsonValue>("userReports"); // undefined: no node
        QTest::addColumn<std::optional<ExistingReport>>("expected");

        const QJsonObject match = storedReport(u"jane.doe"_s, u"2.0"_s);
        // Copies the matching record, then removes the key (undefined value) or replaces it, and
        // stores the result under r1.
        const auto with = [&match](const QString &key, const QJsonValue &value) {
            QJsonObject changed = match;
            if (value.isUndefined())
                changed.remove(key);
            else
                changed.insert(key, value);
            return QJsonObject{{u"r1"_s, changed}};
        };

        QTest::newRow("no reports at all")
            << QJsonValue(QJsonValue::Undefined) << std::optional<ExistingReport>();
        // Among two records only the one with version 2.0 matches the key, and its status text is
        // read back as worksFine.
        QTest::newRow("the matching report")
            << QJsonValue(QJsonObject{{u"r1"_s, match}, {u"r2"_s, storedReport(u"jane.doe"_s, u"1.0"_s)}})
            << std::optional<ExistingReport>(
                   ExistingReport{CompatibilityStatus::worksFine, u"an earlier note"_s});
        QTest::newRow("without a note")
            << QJsonValue(with(u"note"_s, QJsonValue::Undefined))
            << std::optional<ExistingReport>(ExistingReport{CompatibilityStatus::worksFine, {}});
        // A note that is not a string is reported as no note, while the report itself still
        // counts.
        QTest::newRow("a note that is no text")
            << QJsonValue(with(u"note"_s, 3))
            << std::optional<ExistingReport>(ExistingReport{CompatibilityStatus::worksFine, {}});
        // Status text is matched case-sensitively, so a record with lower-case status counts as no
        // report.
        QTest::newRow("a status word in another case")
            << QJsonValue(with(u"status"_s, u"works fine"_s)) << std::optional<ExistingReport>();
        QTest::newRow("no status") << QJsonValue(with(u"status"_s, QJsonValue::Undefined))
                                   << std::optional<ExistingReport>();
        QTest::newRow("only other versions")
            << QJsonValue(QJsonObject{{u"r2"_s, storedReport(u"jane.doe"_s, u"1.0"_s)}})
            << std::optional<ExistingReport>();
        // A node holding text is taken as no report, not as an error.
        QTest::newRow("a node that is no object") << QJsonValue(u"text"_s) << std::optional<ExistingReport>();
    }

    void existingReport()
    {
        QFETCH(QJsonValue, userReports);
        QFETCH(std::optional<ExistingReport>, expected);

        QJsonObject tree;
        // The user node is created first and the reports are then written through the client's own
        // update, so any value shape, text included, lands at userPath.
        if (!userReports.isUndefined())
            tree = json(R"({"v3": {"status_reports_by_user": {"jane,doe": {}}}})").toObject();
        auto client = std::make_shared<FakeFirebaseDatabaseClient>(tree);
        if (!userReports.isUndefined()) {
            QVERIFY(runTask(client->update({{userPath, userReports}})).succeeded());
            // The seeding write is cleared so the later checks see only the service's activity.
            client->updates.clear();
        }
        ReportService service(client, m_clock);

        const DedupKey key{u"osx"_s, u"macos15"_s, u"2.0"_s, u"jane.doe"_s};
        const auto result = runTask(service.existingReport(u"some-app"_s, key));

        QVERIFY(result.succeeded());
        QCOMPARE(*result.value, expected);
        // Looking up an existing report reads only the user side.
        QCOMPARE(client->readPaths, QStringList{userPath});
    }

    // Orders by release, newest first; within one release, by app version, newest first.
    void userReportsAreOrderedNewestFirst()
    {
        const auto report = [](const QString &release, const QString &version,
                               const QString &platform = u"osx"_s) {
            QJsonObject record = storedReport(u"jane.doe"_s, version, release);
            record.insert(u"platform"_s, platform);
            return record;
        };
        QJsonObject broken = report(u"macos15"_s, u"3.0"_s);
        broken.remove(u"appVersion"_s);
        QJsonObject noRelease = report(u"macos15"_s, u"3.0"_s);
        noRelease.remove(u"platformVersion"_s);
        QJsonObject lowerCase = report(u"macos15"_s, u"3.0"_s);
        lowerCase.insert(u"status"_s, u"works fine"_s);
        QJsonObject withoutNote = report(u"macos14"_s, u"1.0"_s, u"ios"_s);
        withoutNote.remove(u"note"_s);
        // Expected order: the newest release first; within macos26, 10.0, then 10.0b1, then 9.1,
        // so versions compare by number and a beta sorts below its final release; macos14 follows,
        // and the ios platform is kept. The x- entries are left out: a missing app version, a
        // missing release, a lower-case status or a value that is no object drops a record.
        const QJsonObject stored{
            {u"a-old-release"_s, withoutNote},
            {u"b-nine"_s, report(u"macos26"_s, u"9.1"_s)},
            {u"c-ten"_s, report(u"macos26"_s, u"10.0"_s)},
            {u"d-unknown"_s, report(u"system99"_s, u"5"_s)},
            {u"e-newest"_s, report(u"macos27"_s, u"1.0"_s)},
            {u"f-beta"_s, report(u"macos26"_s, u"10.0b1"_s)},
            {u"g-other-unknown"_s, report(u"system98"_s, u"7"_s)},
            {u"x-broken"_s, broken},
            {u"x-no-release"_s, noRelease},
            {u"x-lower-case"_s, lowerCase},
            {u"x-text"_s, u"a report"_s},
        };
        const auto client = std::make_shared<FakeFirebaseDatabaseClient>(treeWith({}, stored));
        ReportService service(client, m_clock);

        const auto result = runTask(service.userReports(u"some-app"_s, u"jane.doe"_s));

        QVERIFY(result.succeeded());
        const QList<UserReport> reports = *result.value;
        const QStringList order = ids(reports);
        QCOMPARE(order.mid(0, 5),
                 (QStringList{u"e-newest"_s, u"c-ten"_s, u"f-beta"_s, u"b-nine"_s, u"a-old-release"_s}));
        // Releases the table does not know come last, in no particular order among themselves.
        QCOMPARE(QSet<QString>(order.begin() + 5, order.end()),
                 (QSet<QString>{u"d-unknown"_s, u"g-other-unknown"_s}));
        // A record stored without a note lists with no note, not with an empty one.
        QCOMPARE(reports.at(4), (UserReport{u"a-old-release"_s, u"macos14"_s, CompatibilityStatus::worksFine,
                                            u"1.0"_s, std::nullopt}));
        QCOMPARE(reports.at(0).note, std::optional<QString>(u"an earlier note"_s));
    }

    // Both read methods pass a refused read to the caller with its error code.
    void readFailuresReachTheCaller()
    {
        const auto client = std::make_shared<FakeFirebaseDatabaseClient>();
        client->readFailure = DatabaseError(u"database.permissionDenied"_s, u"Permission denied"_s, 401);
        ReportService service(client, m_clock);

        const DedupKey key{u"osx"_s, u"macos15"_s, u"2.0"_s, u"jane.doe"_s};
        QCOMPARE(runTask(service.existingReport(u"some-app"_s, key)).errorCode(),
                 u"database.permissionDenied"_s);
        QCOMPARE(runTask(service.userReports(u"some-app"_s, u"jane.doe"_s)).errorCode(),
                 u"database.permissionDenied"_s);
    }

    // "You haven't reported this app yet" must be true: a node that holds something other than
    // reports makes the list fail (and leaves a warning naming the application), where the
    // other reads take it as empty.
    void userReportsOfTheWrongShapeFail_data()
    {
        // Columns: the value stored at the user node, the ids listed when the read succeeds, and
        // the one warning expected.
        QTest::addColumn<QJsonValue>("node");
        QTest::addColumn<QStringList>("listed"); // ids of the listed reports
        QTest::addColumn<QString>("warning");    // empty: the list is read, without a warning

        const QJsonObject report = storedReport(u"jane.doe"_s, u"2.0"_s);
        // A missing or empty node is an honest empty list: no error, no warning.
        QTest::newRow("no node") << QJsonValue(QJsonValue::Undefined) << QStringList() << QString();
        QTest::newRow("an empty node") << QJsonValue(QJsonObject()) << QStringList() << QString();
        QTest::newRow("a list of reports")
            << QJsonValue(QJsonArray{report, report}) << QStringList()
            << u"your reports on some-app unreadable: a list where the reports belong"_s;
        QTest::newRow("a text") << QJsonValue(u"reports"_s) << QStringList()
                                << u"your reports on some-app unreadable: a text where the reports belong"_s;
        // An object whose every entry is no report fails, and the warning counts the entries (2
        // here).
        QTest::newRow("entries none of which is a report")
            << QJsonValue(QJsonObject{{u"-a"_s, QJsonArray{report}}, {u"-b"_s, u"Works fine"_s}})
            << QStringList() << u"your reports on some-app unreadable: none of its 2 entries is a report"_s;
        // One valid report among invalid entries is enough: it is listed alone, and nothing is
        // logged.
        QTest::newRow("a report among other entries")
            << QJsonValue(QJsonObject{{u"-a"_s, QJsonArray{report}}, {u"-b"_s, report}})
            << QStringList{u"-b"_s} << QString();
    }

    void userReportsOfTheWrongShapeFail()
    {
        QFETCH(QJsonValue, node);
        QFETCH(QStringList, listed);
        QFETCH(QString, warning);

        QJsonObject tree;
        if (!node.isUndefined()) {
            tree = QJsonObject{
                {u"v3"_s, QJsonObject{{u"status_reports_by_user"_s,
                                       QJsonObject{{u"jane,doe"_s, QJsonObject{{u"some-app"_s, node}}}}}}}};
        }
        ReportService service(std::make_shared<FakeFirebaseDatabaseClient>(tree), m_clock);

        // Collects the messages logged under the service's logging category while the call runs.
        CapturedLog log("quillmarten.report");
        const auto result = runTask(service.userReports(u"some-app"_s, u"jane.doe"_s));

        // At most one warning, and only for the failing shapes.
        QCOMPARE(log.messages, warning.isEmpty() ? QStringList() : QStringList{warning});
        if (warning.isEmpty()) {
            QVERIFY2(result.succeeded(), qPrintable(result.errorMessage()));
            QCOMPARE(ids(*result.value), listed);
        } else {
            // Wrongly shaped nodes fail with this code rather than with a database error of their
            // own.
            QCOMPARE(result.errorCode(), u"database.unexpectedValue"_s);
        }
    }

    void fetchChildrenKeepsOnlyRecords_data()
    {
        QTest::addColumn<QJsonValue>("node");
        QTest::addColumn<QJsonObject>("expected");

        // A missing node, text or a list yields an empty object rather than an error.
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << QJsonObject();
        QTest::newRow("a text") << QJsonValue(u"text"_s) << QJsonObject();
        QTest::newRow("a list") << json(R"([{"a": 1}, {"b": 2}])") << QJsonObject();
        // Only children that are JSON objects are kept; text, numbers and arrays are dropped.
        QTest::newRow("mixed children")
            << json(R"({"a": {"x": 1}, "b": "text", "c": 3, "d": [1], "e": {"y": true}})")
            << json(R"({"a": {"x": 1}, "e": {"y": true}})").toObject();
    }

    void fetchChildrenKeepsOnlyRecords()
    {
        QFETCH(QJsonValue, node);
        QFETCH(QJsonObject, expected);

        QJsonObject tree;
        if (!node.isUndefined())
            tree.insert(u"node"_s, node);
        ReportService service(std::make_shared<FakeFirebaseDatabaseClient>(tree), m_clock);

        const auto result = runTask(service.fetchChildren(u"node"_s));
        QVERIFY(result.succeeded());
        QCOMPARE(*result.value, expected);
    }

    // The backend runs with the project's database rules, so a query they do not index fails here
    // as it would on the hosted database.
    void againstTheLocalBackend()
    {
        // The app side starts with another user's record, which must survive both submits.
        LocalDatabaseSession session(treeWith({{u"r-joe"_s, storedReport(u"joe"_s, u"2.0"_s)}}, {}));
        QVERIFY(session.isReady());
        ReportService service(session.client, m_clock);

        // The second submit has the same key but no note, so it must reuse both ids made by the
        // first and replace each record whole.
        QVERIFY(runTask(service.submit(janesReport(u"2.0"_s, u"macos15"_s, u"first"_s), u"some-app"_s))
                    .succeeded());
        QVERIFY(runTask(service.submit(janesReport(), u"some-app"_s)).succeeded());

        const QJsonObject appSide = session.stored(appPath).toObject();
        const QJsonObject userSide = session.stored(userPath).toObject();
        // The app side holds the other user's record plus one of the reporting user's; the user
        // side holds one; each submit queued its own task.
        QCOMPARE(appSide.size(), 2);
        QCOMPARE(userSide.size(), 1);
        QCOMPARE(session.stored(u"server/queue/tasks"_s).toObject().size(), 2);
        const QJsonObject written = userSide.begin().value().toObject();
        // Replacing the whole record removed the note the first submit wrote.
        QVERIFY(!written.contains(u"note"_s));
        QCOMPARE(written.value(u"status"_s), QJsonValue(u"Some problems"_s));
        // Each side made its own id for the first report and reused it for the second.
        QJsonObject janesOnAppSide = appSide;
        janesOnAppSide.remove(u"r-joe"_s);
        QCOMPARE(janesOnAppSide.size(), 1);
        QCOMPARE(janesOnAppSide.begin().value().toObject(), written);

        const DedupKey key{u"osx"_s, u"macos15"_s, u"2.0"_s, u"jane.doe"_s};
        const auto existing = runTask(service.existingReport(u"some-app"_s, key));
        QVERIFY2(existing.succeeded(), qPrintable(existing.errorMessage()));
        // The lookup finds the second submit's status and no note.
        QCOMPARE(*existing.value,
                 std::optional<ExistingReport>(ExistingReport{CompatibilityStatus::someProblems, {}}));
        const auto listed = runTask(service.userReports(u"some-app"_s, u"jane.doe"_s));
        QVERIFY(listed.succeeded());
        // Listing returns the single user-side id, so this read passes the project's rules as
        // well.
        QCOMPARE(ids(*listed.value), QStringList{userSide.begin().key()});
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(ReportServiceTest)
#include "tst_ReportService.moc"
