/*
 * Checks the card that lists the signed-in user's own reports for an app: when it loads, what each
 * entry says, and how it handles failed, malformed and out-of-date replies. Most tests give the
 * section a ReportsLoader, whose PendingCalls holds every load until the test ends it by index, in
 * the order the section made the calls. The section takes a row, an optional account, the loader
 * closure and a refresh token, at construction or through setInputs. The tests show a new load
 * starting only when the user name, slug or token changes. One test puts the real ReportService
 * over a fake database instead.
 */
#include "Backend/ReportService.h"
#include "DetailRowFixture.h"
#include "FakeFirebaseDatabaseClient.h"
#include "PendingCalls.h"
#include "Views/Detail/DetailGroup.h"
#include "Views/Detail/DetailLabels.h"
#include "Views/Detail/ExpansionState.h"
#include "Views/Detail/YourReportsSection.h"

#include <QJsonArray>
#include <QLabel>
#include <QTest>

#include <stdexcept>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

// Registers AppRow with the meta-type system so reloadID_data can use it as a data column.
Q_DECLARE_METATYPE(Quillmarten::AppRow)

namespace {

// Two accounts with different user names, so that switching from one to the other changes what the
// section asks for.
const UserAccount jane{u"u1"_s, u"jane"_s};
const UserAccount joe{u"u2"_s, u"joe"_s};

using Request = std::pair<QString, QString>; // slug, user name

// The host's loader of the user's reports, answered when the test says.
struct ReportsLoader
{
    // Records each call as a (slug, user name) pair, in call order. The index that succeed, fail
    // and isWaiting take is that position, so 0 is the load the constructor started.
    PendingCalls<QList<UserReport>, Request> calls;

    // The closure captures this loader by pointer. Ending every call still waiting before the
    // loader goes keeps a call from being left without an outcome.
    ~ReportsLoader() { calls.failWaiting(std::runtime_error("the test is over")); }

    YourReportsSection::LoadUserReports closure()
    {
        // Each call records its arguments and returns the pending result that the test settles
        // later.
        return [this](QString slug, QString username) { return calls.call({slug, username}); };
    }
};

UserReport report(const QString &id, const QString &release, CompatibilityStatus status,
                  std::optional<QString> note = std::nullopt)
{
    // Every report carries app version "2.1", which is why every expected spoken entry contains ",
    // version 2.1".
    return UserReport{id, release, status, u"2.1"_s, std::move(note)};
}

QStringList labelTexts(const QWidget &widget)
{
    QStringList texts;
    // findChildren searches recursively, so labels nested inside entries are collected too.
    for (const QLabel *label : widget.findChildren<QLabel *>())
        texts.append(label->text());
    return texts;
}

QStringList spokenEntries(const QWidget &widget)
{
    QStringList spoken;
    for (const QWidget *child : widget.findChildren<QWidget *>()) {
        // Keeps the widgets whose accessible name reads like an entry, for example "Sonoma: Works
        // Fine, version 2.1", in the order findChildren returns them.
        if (child->accessibleName().contains(u", version "))
            spoken.append(child->accessibleName());
    }
    return spoken;
}

AppRow withSlug(const QString &slug)
{
    // Copies the standard row and replaces only its catalog slug. It is used for the empty-slug
    // case, the slug-change reload and the reloadID cases.
    AppRow row = sketchyRow();
    row.match->catalogApp.slug = slug;
    return row;
}

} // namespace

class TestYourReportsSection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signedOutShowsAndLoadsNothing()
    {
        QWidget host;
        ReportsLoader loader;
        auto *section =
            new YourReportsSection({sketchyRow(), std::nullopt, loader.closure(), 0}, true, &host);
        host.show();
        QVERIFY(!section->isVisible());
        QCOMPARE(loader.calls.count(), 0);

        // Signing in shows the card at once, with the empty message while the first load is still
        // waiting.
        section->setInputs({sketchyRow(), jane, loader.closure(), 0});
        QVERIFY(section->isVisible());
        QCOMPARE(loader.calls.arguments, (QList<Request>{{u"sketchy"_s, u"jane"_s}}));
        QVERIFY(labelTexts(*section).contains(u"You haven't reported this app yet."_s));

        // Ends call 0. Its result reaches the section through the event loop, so the check has to
        // retry.
        loader.calls.succeed(0, {report(u"r1"_s, u"macos14"_s, CompatibilityStatus::worksFine)});
        QTRY_COMPARE(section->reports().size(), 1);

        // Signing out hides the card at once; a later sign-in loads again.
        section->setInputs({sketchyRow(), std::nullopt, loader.closure(), 0});
        QVERIFY(!section->isVisible());
        section->setInputs({sketchyRow(), jane, loader.closure(), 0});
        QVERIFY(section->isVisible());
        // There are two calls, one for each sign-in. Signing out started none.
        QCOMPARE(loader.calls.count(), 2);
    }

    void anEmptySlugLoadsNothing()
    {
        ReportsLoader loader;
        // With an empty slug there is nothing to ask for, so no call is made and the card shows
        // the empty message straight away.
        YourReportsSection section({withSlug(QString()), jane, loader.closure(), 0}, true);
        QCOMPARE(loader.calls.count(), 0);
        QVERIFY(labelTexts(section).contains(u"You haven't reported this app yet."_s));
    }

    void entries_data()
    {
        QTest::addColumn<QList<UserReport>>("reports");
        QTest::addColumn<QStringList>("spoken");
        QTest::addColumn<int>("dividers");

        // Each case gives the reports, the accessible names expected in order, and the number of
        // dividers, which is one fewer than the number of entries.
        QTest::newRow("one") << QList<UserReport>{report(u"r1"_s, u"macos14"_s,
                                                         CompatibilityStatus::worksFine)}
                             << QStringList{u"Sonoma: Works Fine, version 2.1"_s} << 0;
        // "macos99" has no release name in the expected text, so its key is spoken as it stands.
        // r2's empty note adds no note part to the spoken text.
        QTest::newRow("three, in the order given, notes only when not empty")
            << QList<UserReport>{report(u"r1"_s, u"macos15"_s, CompatibilityStatus::someProblems,
                                        u"Slow start"_s),
                                 report(u"r2"_s, u"macos14"_s, CompatibilityStatus::doesntWork, QString()),
                                 report(u"r3"_s, u"macos99"_s, CompatibilityStatus::worksFine)}
            << QStringList{u"Sequoia: Some Problems, version 2.1, note: Slow start"_s,
                           u"Sonoma: Doesn't Work, version 2.1"_s, u"macos99: Works Fine, version 2.1"_s}
            << 2;
    }

    void entries()
    {
        QFETCH(QList<UserReport>, reports);
        QFETCH(QStringList, spoken);
        QFETCH(int, dividers);

        ReportsLoader loader;
        YourReportsSection section({sketchyRow(), jane, loader.closure(), 0}, false);
        // Ends the constructor's load, call 0, with the case's reports.
        loader.calls.succeed(0, reports);
        QTRY_COMPARE(section.reports(), reports);
        QCOMPARE(spokenEntries(section), spoken);
        QCOMPARE(section.findChildren<Divider *>().size(), dividers);
        const QStringList texts = labelTexts(section);
        QVERIFY(!texts.contains(u"You haven't reported this app yet."_s));
        // Only the three-report case has a non-empty note, so "Slow start" must appear as a label
        // exactly in that case.
        QCOMPARE(texts.contains(u"Slow start"_s), reports.size() == 3);
        // An empty note must not leave a label with empty text.
        QVERIFY(!texts.contains(QString()));
    }

    void aFailedLoadSaysSoUntilTheNextLoad()
    {
        ReportsLoader loader;
        YourReportsSection section({sketchyRow(), jane, loader.closure(), 0}, true);
        // Ends call 0 with an error. The section must show a failure and not the empty message.
        loader.calls.fail(0, std::runtime_error("offline"));
        QTRY_VERIFY(section.loadFailed());
        QStringList texts = labelTexts(section);
        QVERIFY(texts.contains(u"Your reports couldn't be loaded."_s));
        QVERIFY(!texts.contains(u"You haven't reported this app yet."_s));
        QVERIFY(section.findChildren<QAbstractButton *>().size() == 1); // the card's header alone

        // Nothing retries on its own; the next refresh token does.
        section.setInputs({sketchyRow(), jane, loader.closure(), 0});
        // Inputs identical to the constructor's start no call, so the failure stays.
        QCOMPARE(loader.calls.count(), 1);
        // Changing the token from 0 to 1 starts call 1. An empty successful result then clears the
        // failure and shows the empty message.
        section.setInputs({sketchyRow(), jane, loader.closure(), 1});
        QCOMPARE(loader.calls.count(), 2);
        loader.calls.succeed(1, {});
        QTRY_VERIFY(!section.loadFailed());
        QVERIFY(labelTexts(section).contains(u"You haven't reported this app yet."_s));
    }

    // The report service over a database that answers a list where the user's reports belong:
    // the user may well have reported, so the card must not say otherwise.
    void aReplyOfTheWrongShapeIsAFailedLoad()
    {
        // One stored report object. The tree below puts it inside an array at the place where the
        // service looks for jane's reports on "sketchy".
        const QJsonObject stored{{u"platform"_s, u"osx"_s},   {u"platformVersion"_s, u"macos14"_s},
                                 {u"appVersion"_s, u"2.1"_s}, {u"status"_s, u"Works fine"_s},
                                 {u"user"_s, u"jane"_s},      {u"via"_s, u"macapp:1.0"_s}};
        const QJsonObject tree{
            {u"v3"_s,
             QJsonObject{{u"status_reports_by_user"_s,
                          QJsonObject{{u"jane"_s, QJsonObject{{u"sketchy"_s, QJsonArray{stored}}}}}}}}};
        // The fake database client answers from this tree.
        auto service = std::make_shared<ReportService>(std::make_shared<FakeFirebaseDatabaseClient>(tree));
        const YourReportsSection::LoadUserReports load = [service](QString slug, QString username) {
            return service->userReports(std::move(slug), std::move(username));
        };

        // No PendingCalls is involved here. The service's reply arrives through the event loop,
        // hence QTRY_VERIFY.
        YourReportsSection section({sketchyRow(), jane, load, 0}, true);
        QTRY_VERIFY(section.loadFailed());
        const QStringList texts = labelTexts(section);
        QVERIFY(texts.contains(u"Your reports couldn't be loaded."_s));
        QVERIFY(!texts.contains(u"You haven't reported this app yet."_s));
    }

    void reloadsOnEveryChangeOfItsIdentity()
    {
        ReportsLoader loader;
        YourReportsSection section({sketchyRow(), jane, loader.closure(), 0}, true);
        // These inputs match the constructor's exactly, so no call is made.
        section.setInputs({sketchyRow(), jane, loader.closure(), 0});
        section.setInputs({sketchyRow(), jane, loader.closure(), 1});
        section.setInputs({sketchyRow(), joe, loader.closure(), 1});
        section.setInputs({withSlug(u"sketchy-pro"_s), joe, loader.closure(), 1});
        // There are four calls: construction, the token change, the user change and the slug
        // change. The repeat of identical inputs added none.
        QCOMPARE(loader.calls.arguments, (QList<Request>{{u"sketchy"_s, u"jane"_s},
                                                         {u"sketchy"_s, u"jane"_s},
                                                         {u"sketchy"_s, u"joe"_s},
                                                         {u"sketchy-pro"_s, u"joe"_s}}));
    }

    void theListStaysUntilANewerLoadEnds_andAnOlderOneIsDropped()
    {
        ReportsLoader loader;
        YourReportsSection section({sketchyRow(), jane, loader.closure(), 0}, true);
        const QList<UserReport> first{report(u"r1"_s, u"macos14"_s, CompatibilityStatus::worksFine)};
        loader.calls.succeed(0, first);
        QTRY_COMPARE(section.reports(), first);

        // A slow load for the first user, replaced by a fast one for the next.
        section.setInputs({sketchyRow(), jane, loader.closure(), 1});
        section.setInputs({sketchyRow(), joe, loader.closure(), 1});
        // Neither load has ended yet, so the list from call 0 is still shown.
        QCOMPARE(section.reports(), first);
        const QList<UserReport> joes{report(u"j1"_s, u"ventura"_s, CompatibilityStatus::doesntWork)};
        loader.calls.succeed(2, joes);
        QTRY_COMPARE(section.reports(), joes);
        // Call 1 ends after call 2 did. Its list must not replace joe's.
        loader.calls.succeed(1, {report(u"r2"_s, u"macos15"_s, CompatibilityStatus::someProblems)});
        // Waits until call 1 has delivered its result, then lets one more event-loop turn pass, so
        // that any handler for it has run before the check.
        QTRY_VERIFY(!loader.calls.isWaiting(1));
        QTest::qWait(0);
        QCOMPARE(section.reports(), joes);
    }

    void reloadID_data()
    {
        QTest::addColumn<std::optional<UserAccount>>("account");
        QTest::addColumn<AppRow>("row");
        QTest::addColumn<qint64>("token");
        QTest::addColumn<QString>("id");

        // The id joins the user name, the slug and the token with "|".
        QTest::newRow("signed in") << std::optional(jane) << sketchyRow() << qint64(3) << u"jane|sketchy|3"_s;
        // Signed out gives an empty user name, and this row gives an empty slug, so the id is two
        // bars followed by the token.
        QTest::newRow("signed out, no match")
            << std::optional<UserAccount>() << lonerRow() << qint64(-1) << u"||-1"_s;
        // Bars inside the parts are kept as they are, so "a|b" and "c|d" with token 0 join to
        // "a|b|c|d|0".
        QTest::newRow("bars are not escaped") << std::optional(UserAccount{u"u"_s, u"a|b"_s})
                                              << withSlug(u"c|d"_s) << qint64(0) << u"a|b|c|d|0"_s;
    }

    void reloadID()
    {
        QFETCH(std::optional<UserAccount>, account);
        QFETCH(AppRow, row);
        QFETCH(qint64, token);
        QFETCH(QString, id);

        // The loader is left empty here; only the account, the row and the token appear in the id.
        QCOMPARE(YourReportsSection::reloadID({row, account, {}, token}), id);
    }
};

QTEST_MAIN(TestYourReportsSection)
#include "tst_YourReportsSection.moc"
