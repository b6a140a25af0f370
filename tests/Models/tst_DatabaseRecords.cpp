/*
 * Tests the helpers that build database paths and JSON records: sanitizing user keys, path
 * builders, slugs, matching a report against a dedup key, and the catalog, revision and
 * status-report records. The anonymous helpers parse expected JSON and serialize records in
 * compact form. Because QJsonObject keeps its keys sorted, each expected byte string lists its
 * keys alphabetically and can be compared exactly.
 */
#include "Models/DatabasePaths.h"
#include "Models/DedupKey.h"
#include "Models/NewCatalogApp.h"
#include "Models/StatusReport.h"

#include <QJsonDocument>
#include <QTest>

#include <limits>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

// A malformed expected string aborts the run instead of turning silently into an empty object that
// could match by accident.
QJsonObject object(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        qFatal("bad JSON in test: %s", text.constData());
    return document.object();
}

// The text the database receives; comparing it also proves that large integers stay exact.
QByteArray wire(const QJsonObject &record)
{
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

// The four values are compared against the record fields platform, platformVersion, appVersion and
// user, in that order.
const DedupKey sampleKey{u"osx"_s, u"macos15"_s, u"2.1"_s, u"jane.doe"_s};

// reportRecord overwrites the note and status of this sample for each row.
StatusReport sampleReport()
{
    return StatusReport{
        u"osx"_s,      u"macos15"_s,   u"2.1"_s, CompatibilityStatus::someProblems, u"Crashes on wake"_s,
        u"jane.doe"_s, u"macapp:1.4"_s};
}

} // namespace

class TestDatabaseRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void userKey_data();
    void userKey();
    void paths_data();
    void paths();
    void slug_data();
    void slug();
    void dedupKeyMatches_data();
    void dedupKeyMatches();
    void findsExistingReport();
    void catalogRecord_data();
    void catalogRecord();
    void revisionRecord();
    void reportRecord_data();
    void reportRecord();
};

void TestDatabaseRecords::userKey_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("expected");

    // '.' becomes ',', while '$', '#' and '/' are dropped, so "jane.doe$#/x" becomes "jane,doex".
    // Brackets and commas are left alone.
    QTest::newRow("all four replacements") << u"jane.doe$#/x"_s << u"jane,doex"_s;
    QTest::newRow("brackets stay") << u"a[b]"_s << u"a[b]"_s;
    QTest::newRow("case kept") << u"Jane.Doe"_s << u"Jane,Doe"_s;
    QTest::newRow("only removed characters") << u"$#/"_s << QString();
    QTest::newRow("comma stays") << u"a,b.c"_s << u"a,b,c"_s;
    QTest::newRow("non-ASCII untouched") << u"zoë.ü"_s << u"zoë,ü"_s;
}

void TestDatabaseRecords::userKey()
{
    QFETCH(QString, user);
    QFETCH(QString, expected);
    QCOMPARE(DatabasePaths::sanitizeUserKey(user), expected);
}

void TestDatabaseRecords::paths_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");

    using namespace DatabasePaths;
    // User segments go through the user-key sanitizing, while slugs and report ids are inserted
    // unchanged, as row 285 shows.
    QTest::newRow("user favourites") << userFavourites(u"a.b"_s) << u"users/a,b/favourites"_s;
    QTest::newRow("user watching") << userWatching(u"a.b$"_s) << u"users/a,b/email_subscriptions/apps"_s;
    QTest::newRow("app favourite") << appFavourite(u"some-app"_s, u"a.b"_s)
                                   << u"v3/apps_meta/some-app/favourites/a,b"_s;
    QTest::newRow("app watcher") << appWatcher(u"some-app"_s, u"a/b"_s)
                                 << u"email_subscriptions/apps/some-app/ab"_s;
    QTest::newRow("status report") << statusReport(u"some-app"_s, u"-Nx1_k"_s)
                                   << u"v3/apps_meta/some-app/status_reports/-Nx1_k"_s;
    QTest::newRow("user reports") << userReports(u"a.b"_s, u"some-app"_s)
                                  << u"v3/status_reports_by_user/a,b/some-app"_s;
    QTest::newRow("slug and id unchanged")
        << statusReport(u"a.b"_s, u"c.d"_s) << u"v3/apps_meta/a.b/status_reports/c.d"_s;
    // The model helper drops '.', '$', '#', '[', ']' and '/' but keeps ','. "MacBookPro18,3.1"
    // therefore becomes "MacBookPro18,31".
    QTest::newRow("model keeps comma, drops dot")
        << analyticsModel(u"MacBookPro18,3.1"_s) << u"analytics/vedivo-deduze/models/MacBookPro18,31"_s;
    QTest::newRow("model drops all six")
        << analyticsModel(u"a.b$c#d[e]f/g"_s) << u"analytics/vedivo-deduze/models/abcdefg"_s;
    // When nothing is left after removal, the segment falls back to "Mac".
    QTest::newRow("empty model") << analyticsModel(QString()) << u"analytics/vedivo-deduze/models/Mac"_s;
    QTest::newRow("model of forbidden characters only")
        << analyticsModel(u"..//$"_s) << u"analytics/vedivo-deduze/models/Mac"_s;
}

void TestDatabaseRecords::paths()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

void TestDatabaseRecords::slug_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    // A slug is lower-cased, hyphens and any non-ASCII letter are dropped, and each run of spaces
    // becomes one hyphen. For example, in "A - B" the hyphen is removed, leaving two spaces that
    // collapse to give "a-b".
    QTest::newRow("hyphen dropped, space kept") << u"Wi-Fi Explorer"_s << u"wifi-explorer"_s;
    // The two leading spaces become "-". The '!' is dropped, and the trailing spaces become the
    // final "-".
    QTest::newRow("edges not trimmed") << u"  My App!  "_s << u"-my-app-"_s;
    QTest::newRow("accented letter dropped") << u"Café 2"_s << u"caf-2"_s;
    QTest::newRow("all accented") << u"Ünïcödé"_s << u"ncd"_s;
    QTest::newRow("combining mark dropped, letter kept") << u"Cafe\u0301"_s << u"cafe"_s;
    QTest::newRow("underscore and digits kept") << u"My_App 2000"_s << u"my_app-2000"_s;
    QTest::newRow("spaces around hyphen collapse") << u"A - B"_s << u"a-b"_s;
    QTest::newRow("tab and dot dropped") << u"a\tb.c"_s << u"abc"_s;
    QTest::newRow("nothing kept") << u"!!!"_s << QString();
    // İ lowers to "i" plus combining dot, and the mark is then dropped like other non-ASCII
    // characters.
    QTest::newRow("dotted capital I lowers to i") << u"\u0130nfo"_s << u"info"_s;
    // Dropping the emoji leaves two adjacent spaces, which collapse into one hyphen.
    QTest::newRow("emoji dropped") << u"Go \U0001F680 Now"_s << u"go-now"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestDatabaseRecords::slug()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const QString slug = makeSlug(name);
    QCOMPARE(slug, expected);
    // No row may produce a doubled hyphen, whatever characters were removed between the spaces.
    QVERIFY(!slug.contains(u"--"_s));
}

void TestDatabaseRecords::dedupKeyMatches_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("expected");

    // A match requires all four fields to be strings equal to the key, compared case-sensitively.
    // Extra children are ignored. The user field is compared against the raw name, so the
    // sanitized "jane,doe" does not match.
    QTest::newRow("exact")
        << QByteArray(
               R"({"platform":"osx","platformVersion":"macos15","appVersion":"2.1","user":"jane.doe"})")
        << true;
    QTest::newRow("extra children")
        << QByteArray(R"({"platform":"osx","platformVersion":"macos15","appVersion":"2.1","user":"jane.doe",)"
                      R"("status":"Works fine","note":null,".priority":5})")
        << true;
    QTest::newRow("empty record") << QByteArray("{}") << false;
    QTest::newRow("user is a number")
        << QByteArray(R"({"platform":"osx","platformVersion":"macos15","appVersion":"2.1","user":7})")
        << false;
    QTest::newRow("no appVersion")
        << QByteArray(R"({"platform":"osx","platformVersion":"macos15","user":"jane.doe"})") << false;
    QTest::newRow("other release")
        << QByteArray(
               R"({"platform":"osx","platformVersion":"macos14","appVersion":"2.1","user":"jane.doe"})")
        << false;
    QTest::newRow("user key instead of name")
        << QByteArray(
               R"({"platform":"osx","platformVersion":"macos15","appVersion":"2.1","user":"jane,doe"})")
        << false;
    QTest::newRow("version case differs")
        << QByteArray(
               R"({"platform":"OSX","platformVersion":"macos15","appVersion":"2.1","user":"jane.doe"})")
        << false;
    QTest::newRow("version null")
        << QByteArray(R"({"platform":"osx","platformVersion":"macos15","appVersion":null,"user":"jane.doe"})")
        << false;
}

void TestDatabaseRecords::dedupKeyMatches()
{
    QFETCH(QByteArray, record);
    QFETCH(bool, expected);
    QCOMPARE(sampleKey.matches(object(record)), expected);
}

void TestDatabaseRecords::findsExistingReport()
{
    // An empty set of children yields no id.
    QCOMPARE(findExistingReportID(QJsonObject(), sampleKey), std::nullopt);

    // "-A" and "-D" differ in platformVersion and appVersion, and "-B" is not an object. Only "-C"
    // matches, despite its extra note.
    const QJsonObject children = object(R"({
        "-A": {"platform":"osx","platformVersion":"macos14","appVersion":"2.1","user":"jane.doe"},
        "-B": "not a record",
        "-C": {"platform":"osx","platformVersion":"macos15","appVersion":"2.1","user":"jane.doe","note":"x"},
        "-D": {"platform":"osx","platformVersion":"macos15","appVersion":"2.0","user":"jane.doe"}
    })");
    QCOMPARE(findExistingReportID(children, sampleKey), std::optional(u"-C"_s));

    const DedupKey nobody{u"osx"_s, u"macos15"_s, u"2.1"_s, u"someone"_s};
    QCOMPARE(findExistingReportID(children, nobody), std::nullopt);
}

void TestDatabaseRecords::catalogRecord_data()
{
    QTest::addColumn<std::optional<QString>>("icon");
    QTest::addColumn<QByteArray>("expected");

    // 9007199254740993 is 2^53 + 1, which a double cannot represent. Seeing it exactly in the
    // output shows the id is stored as an integer, and the same value is used as .priority.
    QTest::newRow("without icon")
        << std::optional<QString>()
        << QByteArray(R"({".priority":9007199254740993,"bundle_id_osx":["com.Example.Tool"],)"
                      R"("developer":"Unknown","macos_architecture":64,"name":"Tool / Pro",)"
                      R"("platforms":["osx"],"slug":"tool-pro","unique_id":9007199254740993})");
    QTest::newRow("with icon")
        << std::optional(u"https://icons.example.com/tool-pro.png"_s)
        << QByteArray(R"({".priority":9007199254740993,"bundle_id_osx":["com.Example.Tool"],)"
                      R"("developer":"Unknown","icon":"https://icons.example.com/tool-pro.png",)"
                      R"("macos_architecture":64,"name":"Tool / Pro","platforms":["osx"],"slug":"tool-pro",)"
                      R"("unique_id":9007199254740993})");
}

void TestDatabaseRecords::catalogRecord()
{
    QFETCH(std::optional<QString>, icon);
    QFETCH(QByteArray, expected);

    const NewCatalogApp app{u"tool-pro"_s,      u"Tool / Pro"_s,       u"Unknown"_s,
                            9007199254740993LL, u"com.Example.Tool"_s, icon};
    const QJsonObject record = app.databaseValue();
    // The icon key is added only when an icon is given, which accounts for 9 keys instead of 8.
    QCOMPARE(record.size(), icon ? 9 : 8);
    // Comparing against the reparsed expected text checks the values. The raw comparison on the
    // next line also pins the exact bytes.
    QCOMPARE(wire(record), wire(object(expected)));
    QCOMPARE(wire(record), expected);
}

void TestDatabaseRecords::revisionRecord()
{
    // The revision record gets the unique id as disqus_identifier, "vedivodeduze:" prefixed to the
    // version in created_via, an empty description and revision number 0.
    const NewCatalogApp app{u"tool-pro"_s, u"Tool Pro"_s, u"Example Ltd"_s, 4242, u"com.example.tool"_s, {}};
    const QJsonObject revision = app.revisionValue(u"jane.doe"_s, u"2024-06-01T12:00:00Z"_s, u"1.4"_s);
    QCOMPARE(wire(revision),
             QByteArray(R"({"created_at":"2024-06-01T12:00:00Z","created_by":"jane.doe",)"
                        R"("created_via":"vedivodeduze:1.4","description":"","disqus_identifier":4242,)"
                        R"("revision_number":0})"));
}

void TestDatabaseRecords::reportRecord_data()
{
    QTest::addColumn<std::optional<QString>>("note");
    QTest::addColumn<int>("status");
    QTest::addColumn<double>("createdAt");
    QTest::addColumn<QByteArray>("expected");

    // Priority comes from createdAt truncated toward zero: 1717243200.999 gives 1717243200 and
    // -1.5 gives -1. NaN gives 0, and infinity and -1e300 are pinned to the qint64 limits. The
    // status enum is written as display text such as "Some problems".
    const QByteArray head = R"({".priority":)";
    const QByteArray tail = R"(,"appVersion":"2.1","note":)";
    const auto expected = [&](const char *priority, const char *note, const char *status) -> QByteArray {
        return head + priority + tail + note + R"(,"platform":"osx","platformVersion":"macos15","status":")" +
               status + R"(","user":"jane.doe","via":"macapp:1.4"})";
    };
    QTest::newRow("with note") << std::optional(u"Crashes on wake"_s)
                               << int(CompatibilityStatus::someProblems) << 1717243200.0
                               << expected("1717243200", R"("Crashes on wake")", "Some problems");
    QTest::newRow("no note is null") << std::optional<QString>() << int(CompatibilityStatus::worksFine)
                                     << 1717243200.0 << expected("1717243200", "null", "Works fine");
    QTest::newRow("note of one space kept")
        << std::optional(u" "_s) << int(CompatibilityStatus::doesntWork) << 1717243200.0
        << expected("1717243200", R"(" ")", "Doesn't work");
    QTest::newRow("fraction truncated") << std::optional<QString>() << int(CompatibilityStatus::worksFine)
                                        << 1717243200.999 << expected("1717243200", "null", "Works fine");
    QTest::newRow("negative toward zero") << std::optional<QString>() << int(CompatibilityStatus::worksFine)
                                          << -1.5 << expected("-1", "null", "Works fine");
    QTest::newRow("not a number") << std::optional<QString>() << int(CompatibilityStatus::worksFine)
                                  << std::numeric_limits<double>::quiet_NaN()
                                  << expected("0", "null", "Works fine");
    QTest::newRow("infinity pinned") << std::optional<QString>() << int(CompatibilityStatus::worksFine)
                                     << std::numeric_limits<double>::infinity()
                                     << expected("9223372036854775807", "null", "Works fine");
    QTest::newRow("far past pinned") << std::optional<QString>() << int(CompatibilityStatus::worksFine)
                                     << -1e300 << expected("-9223372036854775808", "null", "Works fine");
}

void TestDatabaseRecords::reportRecord()
{
    QFETCH(std::optional<QString>, note);
    QFETCH(int, status);
    QFETCH(double, createdAt);
    QFETCH(QByteArray, expected);

    StatusReport report = sampleReport();
    report.note = note;
    report.status = static_cast<CompatibilityStatus>(status);
    const QJsonObject record = report.databaseValue(createdAt);
    QCOMPARE(wire(record), expected);
    // The note key is present even when there is no note, and its value is then JSON null.
    QVERIFY(record.contains(u"note"_s));
}

QTEST_GUILESS_MAIN(TestDatabaseRecords)
#include "tst_DatabaseRecords.moc"
