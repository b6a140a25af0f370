/*
 * Tests SheetPresenter and ReportFlowCoordinator inside a SheetWindow: how the sign-in and report
 * sheets open, close and report back to the coordinator or to the authentication service. FakeFlow
 * supplies the account, a report form and a login form whose sign-ins and report writes wait as
 * PendingCalls until the test completes them by index, so the test decides when each one finishes
 * relative to a close. Other tests use the local backend for a real sign-in. The tests check that
 * each flag and refresh token changes exactly once, that a late success after a close carries out
 * nothing, and that a window shows one sheet at a time.
 */
#include "Backend/AuthService.h"
#include "FakeFirebaseDatabaseClient.h"
#include "InstalledAppFixture.h"
#include "LocalBackendProcess.h"
#include "LocalReportFlow.h"
#include "PendingCalls.h"
#include "SheetWindow.h"
#include "ViewModelPrinters.h"
#include "ViewModels/LoginViewModel.h"
#include "ViewModels/ReportViewModel.h"
#include "Views/Detail/LoginView.h"
#include "Views/Detail/MessageText.h"
#include "Views/Detail/ProgressButton.h"
#include "Views/Detail/ReportSheet.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

using SignInCalls = PendingCalls<bool, QStringList>;
using ReportWrites = PendingCalls<bool, QString>;

// Records the email and password as one attempt in signIns and suspends until the test answers
// that call.
QCoro::Task<void> answerSignIn(SignInCalls *calls, QString email, QString password)
{
    QStringList attempt{email, password};
    co_await calls->call(std::move(attempt));
}

// Records the slug of a report write and suspends until the test answers it.
QCoro::Task<void> writeReport(ReportWrites *writes, QString slug)
{
    co_await writes->call(std::move(slug));
}

// Every fake report form starts without an earlier report.
QCoro::Task<std::optional<ExistingReport>> noEarlierReport()
{
    co_return std::nullopt;
}

// A row matched to the alpha-tool catalog slug, as the fake report form needs.
AppRow matchedRow()
{
    AppRow row;
    row.installed = installedApp(u"Alpha Tool"_s, u"com.example.alphatool"_s);
    AppMatch match;
    match.catalogApp.slug = u"alpha-tool"_s;
    match.confidence = AppMatch::Confidence::bundleId;
    row.match = match;
    return row;
}

// Accounts, sign-ins and report writes that the test decides.
struct FakeFlow
{
    // Read each time the flow asks for the account, so a test can change it mid-test and change
    // what the presenter sees next.
    std::optional<UserAccount> account;
    SignInCalls signIns;
    ReportWrites reportWrites;

    // The lambdas capture this, so the FakeFlow must outlive the window; each test declares it
    // before the window for that reason.
    SheetWindow::Flow flow()
    {
        SheetWindow::Flow flow;
        flow.account = [this] { return account; };
        // Builds a report form with a fixed Sonoma/macos14 subject for jane; it dereferences
        // row.match, so it needs a matched row.
        flow.makeReportForm = [this](const AppRow &row) {
            ReportViewModel::Subject subject;
            subject.appName = row.installed.name;
            subject.appVersion = row.installed.version.value_or(QString());
            subject.osDisplayName = u"Sonoma"_s;
            subject.osKey = u"macos14"_s;
            subject.slug = row.match->catalogApp.slug;
            subject.username = u"jane"_s;
            subject.installed = row.installed;
            ReportViewModel::Operations operations;
            // The report itself is ignored; only the slug is recorded as a pending write.
            operations.submitReport = [this](StatusReport, QString slug) {
                return writeReport(&reportWrites, std::move(slug));
            };
            operations.fetchExisting = [](QString, DedupKey) { return noEarlierReport(); };
            return std::make_unique<ReportViewModel>(std::move(subject), std::move(operations));
        };
        // A login form whose sign-ins go to signIns, with the presenter's success callback
        // attached.
        flow.makeLoginForm = [this](std::function<void()> onSuccess) {
            auto form = std::make_unique<LoginViewModel>([this](QString email, QString password) {
                return answerSignIn(&signIns, std::move(email), std::move(password));
            });
            form->setOnSuccess(std::move(onSuccess));
            return form;
        };
        return flow;
    }
};

// How a sheet is closed by the user.
enum class Closing
{
    cancelButton,
    escape,
    windowCloseButton,
};

// Closes the current sheet the way the user would: Cancel on whichever view is shown, Escape, or
// the window's close button.
void closeSheet(const SheetPresenter &presenter, Closing closing)
{
    QDialog *sheet = presenter.sheet();
    QVERIFY(sheet);
    switch (closing) {
    case Closing::cancelButton:
        // The login view's Cancel is used when a sign-in sheet is up; otherwise the report
        // sheet's.
        QTest::mouseClick(presenter.loginView() ? presenter.loginView()->cancelButton()
                                                : presenter.reportSheet()->cancelButton(),
                          Qt::LeftButton);
        break;
    case Closing::escape:
        // Escape goes to the focused widget when there is one, so it takes the same path as a key
        // press; QDialog rejects on Escape.
        QTest::keyClick(sheet->focusWidget() ? sheet->focusWidget() : sheet, Qt::Key_Escape);
        break;
    case Closing::windowCloseButton:
        sheet->close();
        break;
    }
}

// Types both fields and presses Return in the password field to submit the form.
void signIn(LoginView &view, const QString &email, const QString &password)
{
    QTest::keyClicks(view.emailField(), email);
    QTest::keyClicks(view.passwordField(), password);
    QTest::keyClick(view.passwordField(), Qt::Key_Return);
}

// Runs what was deferred to the event loop, deletions included.
void settle()
{
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Registers Closing with the meta-type system so that data columns can carry it.
Q_DECLARE_METATYPE(Closing)

class TestSheetPresenter : public QObject
{
    Q_OBJECT

    std::unique_ptr<LocalBackendProcess> m_backend;

private Q_SLOTS:
    void initTestCase()
    {
        m_backend = LocalReportFlow::startBackend();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
    }

    void cleanup() { settle(); }

    void signInSheetClosesOnce_data()
    {
        QTest::addColumn<Closing>("closing");

        QTest::newRow("Cancel") << Closing::cancelButton;
        QTest::newRow("Escape") << Closing::escape;
        QTest::newRow("the window's close button") << Closing::windowCloseButton;
    }

    // Closing the sheet of a waiting report request writes the flag back, stops the form from
    // acting on a later success and drops the request, each exactly once.
    void signInSheetClosesOnce()
    {
        // No account is set, so the report request opens the sign-in sheet.
        QFETCH(Closing, closing);

        FakeFlow fake;
        SheetWindow window(fake.flow());
        QVERIFY(window.show());
        window.coordinator.requestReport(matchedRow());
        QDialog *sheet = window.presenter->sheet();
        QVERIFY(sheet);
        QVERIFY(sheet->isVisible());
        // The sheet is window-modal, parented to the host and flagged as a sheet.
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QCOMPARE(sheet->parentWidget(), &window.host);
        QCOMPARE(sheet->windowFlags() & Qt::Sheet, Qt::Sheet);
        QVERIFY(window.presenter->loginView());
        // QPointers become null once their objects are deleted, which the checks after settle rely
        // on.
        const QPointer<LoginViewModel> form = window.presenter->loginForm();
        const QPointer<QDialog> closedSheet = sheet;
        QSignalSpy flagChanges(&window.coordinator, &ReportFlowCoordinator::showLoginSheetChanged);

        closeSheet(*window.presenter, closing);
        // Right after the close, and before any queued event runs, the sheet is gone, the flag is
        // down and the form is cancelled.
        QVERIFY(!window.presenter->sheet());
        QVERIFY(!closedSheet->isVisible());
        QVERIFY(!window.coordinator.showLoginSheet());
        QVERIFY(form->isCancelled());
        settle();
        // After the deferred work, the flag changed once, the pending row was dropped, and both
        // form and dialog were deleted. The refresh token is unchanged, since only the report
        // sheet's close raises it.
        QCOMPARE(flagChanges.size(), 1);
        QVERIFY(!window.coordinator.pendingReportRow());
        QVERIFY(!form);
        QVERIFY(!closedSheet);
        QVERIFY(!window.coordinator.reportTarget());
        QCOMPARE(window.coordinator.reportsRefreshToken(), 0);
    }

    void reportSheetClosesOnce_data()
    {
        QTest::addColumn<std::optional<Closing>>("closing"); // none: the close after a success
        QTest::addColumn<bool>("submitFirst");

        QTest::newRow("Cancel") << std::optional(Closing::cancelButton) << false;
        QTest::newRow("Escape") << std::optional(Closing::escape) << false;
        QTest::newRow("the window's close button") << std::optional(Closing::windowCloseButton) << false;
        QTest::newRow("Escape while submitting") << std::optional(Closing::escape) << true;
        QTest::newRow("one second after a success") << std::optional<Closing>() << true;
    }

    // However the report sheet closes, the coordinator hears of it once: the target clears and
    // the refresh token rises by one, also when a submission ends after the sheet has gone.
    void reportSheetClosesOnce()
    {
        QFETCH(std::optional<Closing>, closing);
        QFETCH(bool, submitFirst);

        FakeFlow fake;
        // With an account the request opens the report sheet directly.
        fake.account = LocalReportFlow::jane();
        SheetWindow window(fake.flow());
        QVERIFY(window.show());
        window.coordinator.requestReport(matchedRow());
        ReportSheet *view = window.presenter->reportSheet();
        QVERIFY(view);
        const QPointer<QDialog> sheet = window.presenter->sheet();
        QSignalSpy tokens(&window.coordinator, &ReportFlowCoordinator::reportsRefreshTokenChanged);

        if (submitFirst) {
            QTest::mouseClick(view->submitButton(), Qt::LeftButton);
            // Exactly one write is waiting for the test's answer.
            QCOMPARE(fake.reportWrites.count(), 1);
        }
        if (closing) {
            closeSheet(*window.presenter, *closing);
            QVERIFY(!window.presenter->sheet());
            // The token rises when the sheet closes, even with a write still pending.
            QCOMPARE(tokens.size(), 1);
        }
        if (submitFirst) {
            // Completes the pending write; when the sheet is already closed, no close delay may be
            // asked for.
            fake.reportWrites.succeed(0, true);
            if (closing) {
                settle();
                QVERIFY(window.sleeper->requested.isEmpty());
            } else {
                QTRY_VERIFY(view->successOverlay()->isVisible());
                // The covered form takes no Return: the report is not sent again.
                QTest::keyClick(sheet, Qt::Key_Return);
                QCOMPARE(fake.reportWrites.count(), 1);
                // A success asks for one wait of one second; until it completes the sheet stays
                // and the token does not move.
                QCOMPARE(window.sleeper->requested,
                         QList<std::chrono::milliseconds>{std::chrono::seconds(1)});
                QVERIFY(window.presenter->sheet());
                QCOMPARE(tokens.size(), 0);
                QTRY_COMPARE(window.sleeper->pendingCount(), 1);
                window.sleeper->completeNext();
            }
        }
        settle();
        QVERIFY(!window.presenter->sheet());
        QVERIFY(!sheet);
        // In every row the token changed exactly once, from 0 to 1, and the target cleared.
        QCOMPARE(tokens.size(), 1);
        QCOMPARE(window.coordinator.reportsRefreshToken(), 1);
        QVERIFY(!window.coordinator.reportTarget());
    }

    // A sign-in that succeeds after its sheet was cancelled signs in, but carries out nothing.
    void lateSuccessAfterCancelDoesNothing()
    {
        FakeFlow fake;
        SheetWindow window(fake.flow());
        QVERIFY(window.show());
        // Without an account a favourite request opens the sign-in sheet.
        window.coordinator.requestFavourite(matchedRow());
        signIn(*window.presenter->loginView(), u"jane@example.com"_s, u"secret"_s);
        QCOMPARE(fake.signIns.count(), 1);
        closeSheet(*window.presenter, Closing::cancelButton);
        // The account appears and the sign-in succeeds only after the cancel, so no favourite may
        // be toggled.
        fake.account = LocalReportFlow::jane();
        fake.signIns.succeed(0, true);
        settle();
        QVERIFY(window.toggledFavourites.isEmpty());
        QVERIFY(!window.presenter->sheet());
        QVERIFY(!window.coordinator.showLoginSheet());
    }

    void signInCarriesOutTheRememberedRequest_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("password");

        QTest::newRow("report") << u"report"_s << LocalReportFlow::password.toString();
        QTest::newRow("favourite") << u"favourite"_s << LocalReportFlow::password.toString();
        QTest::newRow("watch") << u"watch"_s << LocalReportFlow::password.toString();
        // A wrong password exercises the refused path with a report request.
        QTest::newRow("refused sign-in") << u"report"_s << u"wrong"_s;
    }

    // Against the local backend: the sign-in sheet of a waiting request signs in with the
    // seeded account, closes, and the request is carried out; a refused sign-in keeps the sheet
    // open with the backend's message and carries out nothing.
    void signInCarriesOutTheRememberedRequest()
    {
        QFETCH(QString, request);
        QFETCH(QString, password);

        LocalReportFlow local(*m_backend);
        const ReportFlowServices services = local.services(local.liveDatabase());
        SheetWindow window(SheetWindow::flowOf(services));
        QVERIFY(window.show());
        const AppRow row = matchedRow();
        if (request == u"report")
            window.coordinator.requestReport(row);
        else if (request == u"favourite")
            window.coordinator.requestFavourite(row);
        else
            window.coordinator.requestWatch(row);
        LoginView *view = window.presenter->loginView();
        QVERIFY(view);
        // The sign-in counter is read first, so the later check is relative to the stored value.
        const qint64 signInsCounted = local.stored(u"analytics/vedivo-deduze/signins/total"_s).toInteger();

        signIn(*view, LocalReportFlow::email.toString(), password);
        QVERIFY(view->signInButton()->isBusy());
        // On a refused sign-in, the same login view stays with a non-empty message, the request
        // stays pending and no account is set.
        if (password != LocalReportFlow::password) {
            QTRY_VERIFY(view->errorLine()->isVisible());
            QVERIFY(!view->errorLine()->text().isEmpty());
            QCOMPARE(window.presenter->loginView(), view);
            QVERIFY(window.coordinator.showLoginSheet());
            QVERIFY(window.coordinator.pendingReportRow());
            QVERIFY(!services.auth->account());
            return;
        }
        // A success closes the login view before the request is carried out.
        QTRY_VERIFY(!window.presenter->loginView());
        QCOMPARE(services.auth->account(), std::optional(LocalReportFlow::jane()));
        QVERIFY(!window.coordinator.showLoginSheet());
        settle();
        QVERIFY(!window.coordinator.pendingReportRow());
        QVERIFY(!window.coordinator.pendingFavouriteRow());
        QVERIFY(!window.coordinator.pendingWatchRow());
        // Only a report request opens a report sheet; favourite and watch requests are recorded on
        // the window as toggled slugs.
        QCOMPARE(window.presenter->reportSheet() != nullptr, request == u"report");
        QCOMPARE(window.toggledFavourites,
                 request == u"favourite" ? QStringList{u"alpha-tool"_s} : QStringList());
        QCOMPARE(window.toggledWatches, request == u"watch" ? QStringList{u"alpha-tool"_s} : QStringList());
        if (request == u"report")
            QCOMPARE(window.coordinator.reportTarget(), std::optional(row));
        // The sign-in is counted, without the sheet having waited for it.
        QTRY_COMPARE(local.stored(u"analytics/vedivo-deduze/signins/total"_s).toInteger(),
                     signInsCounted + 1);
    }

    void authenticationSheetWritesItsFlagBack_data()
    {
        QTest::addColumn<QString>("closing");

        QTest::newRow("Cancel") << u"cancel"_s;
        QTest::newRow("successful sign-in") << u"sign-in"_s;
        QTest::newRow("the window goes away") << u"window"_s;
    }

    // The plain sign-in sheet of the authentication service: shown while its flag is up, and
    // however it closes, the flag falls once.
    void authenticationSheetWritesItsFlagBack()
    {
        QFETCH(QString, closing);

        LocalReportFlow local(*m_backend);
        const ReportFlowServices services =
            local.services(std::make_shared<FakeFirebaseDatabaseClient>(LocalReportFlow::databaseTree()));
        AuthService &auth = *services.auth;
        auto window = std::make_unique<SheetWindow>(SheetWindow::flowOf(services));
        // Binds a sign-in sheet to the service's flag through its getter, setter and change
        // signal; the callback lowers the flag when the sheet is cancelled.
        window->presenter->presentSignInSheet(
            &auth, &AuthService::showLoginSheet, &AuthService::setShowLoginSheet,
            &AuthService::showLoginSheetChanged, [&auth] { auth.setShowLoginSheet(false); });
        QVERIFY(window->show());
        // The spy starts before the flag is raised, so the expected two changes are the rise and
        // the single fall.
        QSignalSpy flagChanges(&auth, &AuthService::showLoginSheetChanged);
        auth.setShowLoginSheet(true);
        QVERIFY(window->presenter->loginView());

        if (closing == u"cancel") {
            closeSheet(*window->presenter, Closing::cancelButton);
        } else if (closing == u"sign-in") {
            signIn(*window->presenter->loginView(), LocalReportFlow::email.toString(),
                   LocalReportFlow::password.toString());
            QTRY_VERIFY(!window->presenter->sheet());
            QCOMPARE(auth.account(), std::optional(LocalReportFlow::jane()));
        } else {
            // Destroying the window must also lower the flag.
            window.reset();
        }
        settle();
        QVERIFY(!auth.showLoginSheet());
        QCOMPARE(flagChanges.size(), 2);
        if (window)
            QVERIFY(!window->presenter->sheet());
    }

    // A window shows one sheet at a time: a second request waits until the first sheet closes.
    void oneSheetAtATime()
    {
        // The fake flow drives the coordinator; the services supply only the authentication
        // service.
        FakeFlow fake;
        LocalReportFlow local(*m_backend);
        const ReportFlowServices services =
            local.services(std::make_shared<FakeFirebaseDatabaseClient>(LocalReportFlow::databaseTree()));
        AuthService &auth = *services.auth;
        SheetWindow mainWindow(fake.flow());
        // Added after the coordinator here; the order only matters when both ask at once.
        mainWindow.presenter->presentSignInSheet(
            &auth, &AuthService::showLoginSheet, &AuthService::setShowLoginSheet,
            &AuthService::showLoginSheetChanged, [&auth] { auth.setShowLoginSheet(false); });
        QVERIFY(mainWindow.show());
        // The service's sheet is raised first, so it is the one shown.
        auth.setShowLoginSheet(true);
        settle();
        const QPointer<LoginViewModel> first = mainWindow.presenter->loginForm();
        QVERIFY(first);

        mainWindow.coordinator.requestReport(matchedRow());
        // The report request leaves the shown form in place and waits.
        QCOMPARE(mainWindow.presenter->loginForm(), first.data());
        const QWidgetList windows = QApplication::topLevelWidgets();
        // Exactly one visible dialog exists among the top-level widgets.
        QCOMPARE(std::count_if(
                     windows.begin(), windows.end(),
                     [](QWidget *widget) { return widget->isVisible() && qobject_cast<QDialog *>(widget); }),
                 1);

        // Escape closes the service's sheet and lowers its flag; the coordinator's waiting sign-in
        // sheet then appears with a new form.
        closeSheet(*mainWindow.presenter, Closing::escape);
        QVERIFY(!auth.showLoginSheet());
        QVERIFY(mainWindow.presenter->loginForm());
        QVERIFY(mainWindow.presenter->loginForm() != first.data());
        QVERIFY(mainWindow.coordinator.showLoginSheet());

        // Cancelling the second sheet drops the waiting report request.
        closeSheet(*mainWindow.presenter, Closing::cancelButton);
        settle();
        QVERIFY(!mainWindow.presenter->sheet());
        QVERIFY(!mainWindow.coordinator.pendingReportRow());
    }
};

QTEST_MAIN(TestSheetPresenter)
#include "tst_SheetPresenter.moc"
