/*
 * Drives ReportFlowCoordinator through a Window that records, in one ordered list, every favourite
 * and watch toggle, every form request and every change of report target and refresh token. The
 * coordinator reads the account through a callback. Report, favourite and watch requests made
 * while signed out wait, one per kind, with the sign-in sheet shown. resumeAfterLogin hides the
 * sheet and then runs the waiting report, favourite and watch in that order. cancelPendingActions
 * drops what still waits without touching the sheet or the open report. Closing the report sheet
 * clears the target and the form and raises the token by one. A request whose form factory returns
 * null behaves as a sheet that closed at once.
 */
#include "InstalledAppFixture.h"
#include "ViewModels/ReportFlowCoordinator.h"

#include <QSignalSpy>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

// The signed-in account; the tests assign it to Window::account to sign in and reset it to sign
// out.
const UserAccount jane{u"u1"_s, u"jane"_s};

// A row named `name`; with a match whose slug is `slug` unless `slug` is none.
AppRow row(const QString &name, std::optional<QString> slug)
{
    // Every match made here has bundle-id confidence, so only the slug decides whether favourite
    // and watch act.
    AppRow row;
    row.installed = installedApp(name, std::nullopt);
    if (slug) {
        AppMatch match;
        match.catalogApp.slug = *slug;
        match.confidence = AppMatch::Confidence::bundleId;
        row.match = match;
    }
    return row;
}

// Alpha and Beta carry slugs, so favourite and watch act on them; Gamma has no match at all.
const AppRow alpha = row(u"Alpha"_s, u"alpha"_s);
const AppRow beta = row(u"Beta"_s, u"beta"_s);
const AppRow gammaRow = row(u"Gamma"_s, std::nullopt);

QString nameOf(const std::optional<AppRow> &row)
{
    // "none" stands for an empty optional in waiting() and in the recorded target events.
    return row ? row->installed.name : u"none"_s;
}

// A coordinator over an account the test switches, with every toggle, every form made and
// every change of the report target in one list of events.
struct Window
{
    // Read by the coordinator through its first callback at each request, so a test signs in or
    // out by changing this field between calls.
    std::optional<UserAccount> account;
    // When false, the form factory records its call but returns null, the case where no report
    // form can be made.
    bool formsAvailable = true;
    // Toggles, form requests and signals append here in the order they happen, so comparisons
    // check order as well as content.
    QStringList events;
    // Declared after the fields its lambdas use, so those fields exist before the coordinator can
    // call back. The lambdas capture this, so a Window must stay where it was built and never be
    // copied or moved.
    ReportFlowCoordinator coordinator{
        [this] { return account; }, [this](const QString &slug) { events.append(u"favourite "_s + slug); },
        [this](const QString &slug) { events.append(u"watch "_s + slug); },
        [this](const AppRow &row) -> std::unique_ptr<ReportViewModel> {
            events.append(u"form "_s + row.installed.name);
            if (!formsAvailable)
                return nullptr;
            ReportViewModel::Subject subject;
            subject.appName = row.installed.name;
            return std::make_unique<ReportViewModel>(subject, ReportViewModel::Operations());
        }};

    Window()
    {
        // Connected after the coordinator is built, so only changes made by the tests are
        // recorded.
        QObject::connect(
            &coordinator, &ReportFlowCoordinator::reportTargetChanged,
            [this](const std::optional<AppRow> &target) { events.append(u"target "_s + nameOf(target)); });
        QObject::connect(&coordinator, &ReportFlowCoordinator::reportsRefreshTokenChanged,
                         [this](qint64 token) { events.append(u"token "_s + QString::number(token)); });
    }

    QStringList waiting() const
    {
        // The waiting report, favourite and watch rows, always in that order.
        return {nameOf(coordinator.pendingReportRow()), nameOf(coordinator.pendingFavouriteRow()),
                nameOf(coordinator.pendingWatchRow())};
    }

    void request(const QString &kind, const AppRow &row)
    {
        // Any kind other than "report" or "favourite" is taken as a watch.
        if (kind == u"report")
            coordinator.requestReport(row);
        else if (kind == u"favourite")
            coordinator.requestFavourite(row);
        else
            coordinator.requestWatch(row);
    }
};

// What waiting() returns when no request is held.
const QStringList nothingWaits{u"none"_s, u"none"_s, u"none"_s};

} // namespace

class ReportFlowCoordinatorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initialState()
    {
        Window window;
        QVERIFY(!window.coordinator.reportTarget());
        QVERIFY(!window.coordinator.reportViewModel());
        QVERIFY(!window.coordinator.showLoginSheet());
        QCOMPARE(window.coordinator.reportsRefreshToken(), 0);
        QCOMPARE(window.waiting(), nothingWaits);
    }

    void request_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<AppRow>("row");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("waiting");
        QTest::addColumn<bool>("loginSheet");

        QTest::newRow("report, signed in")
            << u"report"_s << alpha << true << QStringList{u"form Alpha"_s, u"target Alpha"_s} << nothingWaits
            << false;
        // A report needs no match: the unmatched Gamma still gets a form and becomes the target.
        QTest::newRow("report for an unmatched row, signed in")
            << u"report"_s << gammaRow << true << QStringList{u"form Gamma"_s, u"target Gamma"_s}
            << nothingWaits << false;
        // Signed out: the form factory is not called, the row waits in the report slot and the
        // sign-in sheet shows.
        QTest::newRow("report, signed out") << u"report"_s << alpha << false << QStringList()
                                            << QStringList{u"Alpha"_s, u"none"_s, u"none"_s} << true;
        QTest::newRow("favourite, signed in")
            << u"favourite"_s << alpha << true << QStringList{u"favourite alpha"_s} << nothingWaits << false;
        QTest::newRow("favourite, signed out") << u"favourite"_s << alpha << false << QStringList()
                                               << QStringList{u"none"_s, u"Alpha"_s, u"none"_s} << true;
        QTest::newRow("watch, signed in")
            << u"watch"_s << beta << true << QStringList{u"watch beta"_s} << nothingWaits << false;
        QTest::newRow("watch, signed out") << u"watch"_s << beta << false << QStringList()
                                           << QStringList{u"none"_s, u"none"_s, u"Beta"_s} << true;
        // Favourite and watch need a non-empty slug. Without one they do nothing in either state:
        // no toggle, nothing waiting and no sheet.
        for (const bool signedIn : {true, false}) {
            const char *state = signedIn ? "signed in" : "signed out";
            QTest::addRow("favourite without a match, %s", state)
                << u"favourite"_s << gammaRow << signedIn << QStringList() << nothingWaits << false;
            // A match is present, but its slug is empty, which counts the same as no match.
            QTest::addRow("watch with an empty slug, %s", state)
                << u"watch"_s << row(u"Delta"_s, QString()) << signedIn << QStringList() << nothingWaits
                << false;
        }
    }

    void request()
    {
        QFETCH(QString, kind);
        QFETCH(AppRow, row);
        QFETCH(bool, signedIn);
        QFETCH(QStringList, events);
        QFETCH(QStringList, waiting);
        QFETCH(bool, loginSheet);

        Window window;
        if (signedIn)
            window.account = jane;
        window.request(kind, row);
        QCOMPARE(window.events, events);
        QCOMPARE(window.waiting(), waiting);
        QCOMPARE(window.coordinator.showLoginSheet(), loginSheet);
        // A form exists exactly when the row became the report target.
        QCOMPARE(window.coordinator.reportViewModel() != nullptr,
                 events.contains(u"target "_s + row.installed.name));
    }

    void laterRequestReplacesTheWaitingOneOfItsKind()
    {
        Window window;
        // Each later request of one kind overwrites the earlier one: Beta replaces Alpha as the
        // report, Alpha replaces Beta as the favourite.
        window.coordinator.requestReport(alpha);
        window.coordinator.requestReport(beta);
        window.coordinator.requestFavourite(beta);
        window.coordinator.requestFavourite(alpha);
        QCOMPARE(window.waiting(), QStringList({u"Beta"_s, u"Alpha"_s, u"none"_s}));

        window.account = jane;
        window.coordinator.resumeAfterLogin();
        // Only the survivors run after sign-in, and the watch slot stays empty, so nothing is
        // watched.
        QCOMPARE(window.events, QStringList({u"form Beta"_s, u"target Beta"_s, u"favourite alpha"_s}));
        QCOMPARE(window.coordinator.reportViewModel()->appName(), u"Beta"_s);
    }

    // After the sign-in: the sheet goes first, then the report opens, then the favourite and the
    // watch are toggled, each once.
    void resumeCarriesOutEverythingInOrder()
    {
        Window window;
        window.coordinator.requestWatch(beta);
        window.coordinator.requestFavourite(alpha);
        window.coordinator.requestReport(gammaRow);
        // Connected after the requests, so the sheet being shown by them goes unrecorded and only
        // resume's hiding appears.
        QObject::connect(&window.coordinator, &ReportFlowCoordinator::showLoginSheetChanged, [&](bool shown) {
            window.events.append(shown ? u"sheet shown"_s : u"sheet hidden"_s);
        });

        window.account = jane;
        window.coordinator.resumeAfterLogin();
        QCOMPARE(window.events, QStringList({u"sheet hidden"_s, u"form Gamma"_s, u"target Gamma"_s,
                                             u"favourite alpha"_s, u"watch beta"_s}));
        QCOMPARE(window.waiting(), nothingWaits);

        // The sheet's closing then finds nothing left; a second resume does nothing.
        window.coordinator.cancelPendingActions();
        window.events.clear();
        window.coordinator.resumeAfterLogin();
        QVERIFY(window.events.isEmpty());
        // Neither cancel nor the second resume touches the report already opened.
        QCOMPARE(nameOf(window.coordinator.reportTarget()), u"Gamma"_s);
    }

    void resumeWithNothingWaitingOnlyHidesTheSheet()
    {
        Window window;
        // The sheet is shown directly, with no request waiting behind it.
        window.coordinator.setShowLoginSheet(true);
        window.coordinator.resumeAfterLogin();
        QVERIFY(!window.coordinator.showLoginSheet());
        QVERIFY(window.events.isEmpty());
        QVERIFY(!window.coordinator.reportTarget());
    }

    // Dismissing the sign-in sheet drops every waiting request, so a later sign-in through
    // another sheet carries none of them out.
    void cancelDropsWaitingRequests()
    {
        Window window;
        window.coordinator.requestReport(alpha);
        window.coordinator.requestFavourite(alpha);
        window.coordinator.requestWatch(beta);
        // The user dismisses the sheet before the waiting requests are cancelled, the order the
        // window uses.
        window.coordinator.setShowLoginSheet(false);
        window.coordinator.cancelPendingActions();
        QCOMPARE(window.waiting(), nothingWaits);

        window.account = jane;
        window.coordinator.resumeAfterLogin();
        QVERIFY(window.events.isEmpty());
        QVERIFY(!window.coordinator.reportTarget());
    }

    void cancelLeavesTheSheetsAlone()
    {
        Window window;
        // Alpha's report opens at once while signed in; signing out afterwards makes Beta's
        // favourite wait and show the sheet.
        window.account = jane;
        window.coordinator.requestReport(alpha);
        window.account.reset();
        window.coordinator.requestFavourite(beta);
        window.coordinator.cancelPendingActions();
        // cancel drops the waiting favourite, but the sheet it raised stays shown and Alpha's
        // report stays open.
        QVERIFY(window.coordinator.showLoginSheet());
        QCOMPARE(nameOf(window.coordinator.reportTarget()), u"Alpha"_s);
    }

    void reportWithAccountLeavesOtherWaitingRequests()
    {
        Window window;
        window.coordinator.requestFavourite(alpha);
        window.coordinator.requestWatch(beta);
        window.account = jane;
        // Signed in now, the report opens at once, but the favourite and watch requested earlier
        // keep waiting and the sheet stays up until resume or cancel.
        window.coordinator.requestReport(gammaRow);
        QCOMPARE(window.waiting(), QStringList({u"none"_s, u"Alpha"_s, u"Beta"_s}));
        QVERIFY(window.coordinator.showLoginSheet());
        QCOMPARE(nameOf(window.coordinator.reportTarget()), u"Gamma"_s);
    }

    // Every closing of the report sheet, after a submission or not, raises the token once and
    // lets the form go.
    void closingTheReportSheet()
    {
        Window window;
        window.account = jane;
        window.coordinator.requestReport(alpha);
        // A guarded pointer, so the test can see when the coordinator destroys the form it let go.
        const QPointer<ReportViewModel> form = window.coordinator.reportViewModel();
        QVERIFY(form);

        window.coordinator.reportSheetDidClose();
        QVERIFY(!window.coordinator.reportTarget());
        QVERIFY(!window.coordinator.reportViewModel());
        QCOMPARE(window.coordinator.reportsRefreshToken(), 1);
        // Waits through the event loop, so the form may be destroyed later rather than at once.
        QTRY_VERIFY(!form);

        window.coordinator.requestReport(beta);
        window.coordinator.reportSheetDidClose();
        QCOMPARE(window.coordinator.reportsRefreshToken(), 2);
        // For each close, the target is cleared before the token is raised.
        QCOMPARE(window.events,
                 QStringList({u"form Alpha"_s, u"target Alpha"_s, u"target none"_s, u"token 1"_s,
                              u"form Beta"_s, u"target Beta"_s, u"target none"_s, u"token 2"_s}));
    }

    // Without a form (no account, or a release the table lacks) no empty sheet is shown: the
    // request counts as a sheet closed at once.
    void noFormOpensNoSheet_data()
    {
        QTest::addColumn<bool>("throughSignIn");

        QTest::newRow("requested while signed in") << false;
        QTest::newRow("waiting for the sign-in") << true;
    }

    void noFormOpensNoSheet()
    {
        QFETCH(bool, throughSignIn);

        // With formsAvailable false, the factory is still asked but returns null, both for a
        // direct request and for one replayed by resume.
        Window window;
        window.formsAvailable = false;
        if (throughSignIn) {
            window.coordinator.requestReport(alpha);
            window.account = jane;
            window.coordinator.resumeAfterLogin();
        } else {
            window.account = jane;
            window.coordinator.requestReport(alpha);
        }
        // No target event at all: the target is never set, so nothing clears it, and the token
        // still rises as for a closed sheet.
        QCOMPARE(window.events, QStringList({u"form Alpha"_s, u"token 1"_s}));
        QVERIFY(!window.coordinator.reportTarget());
        QVERIFY(!window.coordinator.reportViewModel());
        QCOMPARE(window.coordinator.reportsRefreshToken(), 1);
        QCOMPARE(window.waiting(), nothingWaits);
    }
};

QTEST_GUILESS_MAIN(ReportFlowCoordinatorTest)
#include "tst_ReportFlowCoordinator.moc"
