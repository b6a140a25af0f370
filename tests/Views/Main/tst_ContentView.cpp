/*
 * Tests the main list window against fakes and a local backend. The fakes are two logging
 * databases, fake system facts, a fake workspace and a fake sleeper; the backend is seeded with
 * one account. The library fixture holds three installed apps, and only Alpha has a catalog
 * record. Each test builds its window through makeWindow, showWindow or activeWindow, which use
 * the members that init sets up and cleanup tears down in a fixed order. A shared log records
 * database updates, reads and load phases in the order they happen, so a test can compare the
 * whole launch sequence. Tests drive the window through its view model, commands, sheets and real
 * key presses, then check widgets, the router and the store.
 */
#include "AuthClientFixture.h"
#include "Backend/AnalyticsService.h"
#include "Backend/AnalyticsStore.h"
#include "Backend/AuthService.h"
#include "Backend/ReportService.h"
#include "CatalogRecordBuilder.h"
#include "FakeSleeper.h"
#include "FakeSystemFacts.h"
#include "FakeWorkspace.h"
#include "FocusWalk.h"
#include "InstalledAppFixture.h"
#include "LibraryStoreFixture.h"
#include "LocalBackendProcess.h"
#include "LocalReportFlow.h"
#include "Models/DatabasePaths.h"
#include "Models/ProgramFacts.h"
#include "Platform/BackendConfig.h"
#include "TaskResult.h"
#include "ViewModels/AppListViewModel.h"
#include "ViewModels/CommandRouter.h"
#include "ViewModels/ReportFlowCoordinator.h"
#include "Views/Common/KeyboardFocus.h"
#include "Views/Detail/AppDetailView.h"
#include "Views/Detail/DetailHeaderView.h"
#include "Views/Detail/ElidedLabel.h"
#include "Views/Detail/LoginView.h"
#include "Views/Detail/ReportSheet.h"
#include "Views/Detail/SheetPresenter.h"
#include "Views/Main/AccountButton.h"
#include "Views/Main/AppMatrixView.h"
#include "Views/Main/ContentView.h"
#include "Views/Main/SidebarListModel.h"
#include "Views/Main/SidebarView.h"
#include "WaitingRoom.h"
#include "WindowParts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <QVariantAnimation>

#include <algorithm>
#include <memory>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

// Registers std::optional<QString> so it can be a QTest data column, as in
// inspectorPlaceholder_data and commandsFollowTheShownRows_data.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// One test account: the uid and credentials used to sign in, the record key the uid maps to under
// providers/uids, and the username stored in that record, from which the list paths are built.
struct Person
{
    QString uid;
    QString email;
    QString password;
    QString record;
    QString username;
};

// The account that initTestCase seeds into the local backend and init seeds into the library
// database tree. Its username names the favourites and watching paths that storeJanesLists writes.
const Person jane{u"uid-jane"_s, u"jane@example.com"_s, u"secret-jane"_s, u"rec1"_s, u"jane"_s};

// A database client whose updates can be held back, like a database that does not answer, and
// which writes what happens into a log shared with the rest of the test.
class LoggingDatabase : public FakeFirebaseDatabaseClient
{
public:
    // The name prefixes every log entry, so one shared log tells the two databases apart, e.g.
    // "analytics update" or "library read <path>".
    LoggingDatabase(QString name, std::shared_ptr<QStringList> log)
        : m_name(std::move(name))
        , m_log(std::move(log))
    {}

    // While true, an update logs "update", then waits in heldUpdates before it writes. "answered"
    // is logged only after the write, so a test can hold back the answer to a write and see that
    // it never came.
    bool holdUpdates = false;
    // Updates that are held wait here; releaseAll lets every waiting update go on, which
    // launchSteps and cleanup use.
    WaitingRoom heldUpdates;

    QCoro::Task<void> update(QJsonObject values) override
    {
        // Logged before any holding, so the log shows when the update was asked for even if it is
        // never answered.
        m_log->append(m_name + u" update"_s);
        if (holdUpdates)
            co_await heldUpdates.wait();
        co_await FakeFirebaseDatabaseClient::update(std::move(values));
        m_log->append(m_name + u" answered"_s);
    }

    QCoro::Task<std::optional<QJsonValue>> value(QString path) override
    {
        // Reads are never held; only the request is logged, and the result comes from the base
        // fake's tree.
        m_log->append(m_name + u" read "_s + path);
        return FakeFirebaseDatabaseClient::value(std::move(path));
    }

private:
    QString m_name;
    std::shared_ptr<QStringList> m_log;
};

// Fills the sheet's form in and submits it, as the user does.
void signInThroughSheet(LoginView &view)
{
    // keyClicks goes through the line edits' own key handling, as a user's typing would, so the
    // sheet's bindings see each change; Return in the password field submits.
    QTest::keyClicks(view.emailField(), jane.email);
    QTest::keyClicks(view.passwordField(), jane.password);
    QTest::keyClick(view.passwordField(), Qt::Key_Return);
}

void signOutFromTheSidebar(ContentView &window)
{
    // Finds the entry by its visible text in the sidebar's account menu rather than by position.
    const QList<QAction *> actions = window.sidebar()->accountMenu()->actions();
    const auto signOut = std::find_if(actions.begin(), actions.end(),
                                      [](const QAction *action) { return action->text() == u"Sign Out"_s; });
    // On failure QVERIFY records it and returns from this helper only; the caller goes on.
    QVERIFY(signOut != actions.end());
    (*signOut)->trigger();
}

// Jumps to the end of an inspector animation instead of waiting for it.
void finishInspectorAnimation(ContentView &window)
{
    // The window may have no animation object at this moment. When it has one, setting the time to
    // the duration ends it at once, so the final column widths and visibility can be checked
    // without waiting.
    if (QVariantAnimation *animation = window.inspectorAnimation())
        animation->setCurrentTime(animation->duration());
}

QString pathOf(const InstalledApp &app)
{
    // Row ids in the window are the bundle path as text, so tests select and compare rows by this
    // string.
    return bundlePathText(app.path);
}

} // namespace

// QTest runs every slot on one instance, so per-test state is rebuilt in init and cleared in
// cleanup; only the backend process from initTestCase lives across tests.
class ContentViewTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LocalBackendProcess> m_backend;
    // A new fixture and client are made for each test against the shared backend, whose seeded
    // account persists between tests.
    std::unique_ptr<AuthClientFixture> m_authFixture;
    std::shared_ptr<AuthClient> m_authClient;

    // One log shared by both LoggingDatabases and by launchSteps, which also appends the store's
    // phase changes, so their relative order is visible.
    std::shared_ptr<QStringList> m_log;
    std::unique_ptr<LibraryStoreFixture> m_library;
    // Analytics writes go to this database, while library data such as lists, reports and account
    // records go to the other, so their log entries carry different prefixes.
    std::shared_ptr<LoggingDatabase> m_analyticsDatabase;
    std::shared_ptr<LoggingDatabase> m_libraryDatabase;
    std::shared_ptr<FakeSystemFacts> m_facts;
    std::shared_ptr<AuthService> m_auth;
    std::shared_ptr<FakeWorkspace> m_workspace;
    std::unique_ptr<CommandRouter> m_router;
    // Paths passed to openDetailWindow, in order; the tests compare it to see which detail windows
    // the window asked for.
    QStringList m_openedDetails;
    // What the fake folder chooser returns; an empty list is what a cancelled chooser gives back.
    QList<QUrl> m_chosenFolders;
    // Counts chooser calls, so a test can tell the chooser ran once even when nothing was chosen.
    int m_chooserCalls = 0;
    std::unique_ptr<ContentView> m_window;

    // Alpha is matched by its bundle identifier and can be reported; Beta has no catalog record.
    InstalledApp m_alpha = installedApp(u"Alpha"_s, u"com.example.alpha"_s);
    // Beta has a bundle identifier that no catalog record carries.
    InstalledApp m_beta = installedApp(u"Beta"_s, u"com.example.beta"_s);
    // Gamma has no bundle identifier at all, so it has no match and cannot be reported, though it
    // can still be opened (see commandsFollowTheShownRows).
    InstalledApp m_gamma = installedApp(u"Gamma"_s, std::nullopt);

    // Made lazily, so a test can set an account or sign in before the window exists; makeWindow
    // calls this, so the window gets that same service.
    AuthService &auth()
    {
        if (!m_auth) {
            // Given the library database, whose tree init seeds with Jane's uid-to-record mapping
            // and username.
            m_auth = std::make_shared<AuthService>(m_libraryDatabase, m_authClient);
            QTest::qWait(0); // the listener's first call
        }
        return *m_auth;
    }

    // Builds the window without showing it. The store is made first; the report service shares the
    // library database with auth; analytics goes to the other database with a fixed device
    // snapshot whose release key comes from the fake facts.
    ContentView &makeWindow()
    {
        m_library->make();
        ReportFlowServices services;
        // Called for its effect only: it makes the auth service if the test has not already done
        // so.
        auth();
        services.auth = m_auth;
        services.systemFacts = m_facts;
        services.reportService = std::make_shared<ReportService>(m_libraryDatabase);
        // The analytics store uses the fixture's defaults, the same defaults the window is given.
        auto analyticsStore = std::make_shared<UserDefaultsAnalyticsStore>(m_library->defaults);
        services.analytics = std::make_shared<AnalyticsService>(
            m_analyticsDatabase, analyticsStore,
            DeviceSnapshot{u"MacBookPro18,3"_s, runningReleaseKey(*m_facts), u"arm64"_s, u"1.0"_s});
        ContentView::Environment environment;
        environment.router = m_router.get();
        environment.workspace = m_workspace;
        // Records the path instead of opening a window, so tests can check which rows Return,
        // double-click or the command would open.
        environment.openDetailWindow = [this](const QString &path) { m_openedDetails.append(path); };
        // Each call is counted, and the result is whatever the test put in m_chosenFolders.
        environment.chooseFolders = [this] {
            ++m_chooserCalls;
            return m_chosenFolders;
        };
        environment.website = QUrl(u"https://catalog.example"_s);
        environment.sleeper = std::make_shared<FakeSleeper>();
        m_window =
            std::make_unique<ContentView>(*m_library->store, m_library->defaults, services, environment);
        // 1200 wide leaves room for all three columns: sidebar 240 + inspector 320 + table minimum
        // 480 = 1040.
        m_window->resize(1200, 700);
        return *m_window;
    }

    // Shown, with the launch work run to its end.
    ContentView &showWindow()
    {
        ContentView &window = makeWindow();
        window.show();
        // If making or showing the window already failed, this returns at once instead of waiting
        // for launch work.
        if (QTest::currentTestFailed())
            return window;
        // Waits for the store to report loaded and for the launch task to exist and finish;
        // qWaitFor gives up after its default timeout.
        const bool launched = QTest::qWaitFor([&] {
            return m_library->store->phase() == LoadPhase::loaded() && window.launchTask() &&
                   window.launchTask()->isReady();
        });
        // Only a warning, so the test goes on and its own checks decide the result.
        if (!launched)
            qWarning("the launch work did not end");
        return window;
    }

    // Shown and active, with the inspector shown or hidden and `selected` selected.
    ContentView &activeWindow(bool inspector = false, const std::optional<QString> &selected = std::nullopt)
    {
        ContentView &window = showWindow();
        // The inspector is set and its animation ended before the selection, so the column is in
        // its final state when the selection reaches it.
        window.viewModel().setInspectorPresented(inspector);
        finishInspectorAnimation(window);
        window.setSelectedID(selected);
        window.activateWindow();
        // Focus and key checks depend on the window being active; if it does not become active,
        // this only warns.
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("the window did not become active");
        return window;
    }

    // Writes favourites and watching entries for alpha straight into the library database. The log
    // is then cleared, so this setup write does not appear in a test's expected events.
    void storeJanesLists()
    {
        QVERIFY(runTask(m_libraryDatabase->update(
                            QJsonObject{{DatabasePaths::userFavourites(jane.username) + u"/alpha"_s, true},
                                        {DatabasePaths::userWatching(jane.username) + u"/alpha"_s, true}}))
                    .succeeded());
        m_log->clear();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Makes focus indicators show without a Tab first, which everyControlShowsItsFocus checks.
        KeyboardFocus::showInEveryWindow();
        // US English, so that texts compared literally, such as "Select an app", match.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        BackendConfig config;
        config.websiteURL = QUrl(u"https://catalog.example"_s);
        // If the shared config cannot be installed, no test can run, so the whole case stops here.
        QVERIFY(BackendConfig::installShared(config));
        // The backend starts with one account, Jane's, which sheet sign-ins and client sign-ins
        // use.
        const QJsonObject seed{
            {u"accounts"_s, QJsonArray{LocalBackendProcess::account(jane.uid, jane.email, jane.password)}}};
        m_backend = std::make_unique<LocalBackendProcess>(LocalBackendProcess::Options{seed, {}, 0});
        // The process's error string becomes the failure message if it did not start.
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
    }

    void init()
    {
        m_authFixture = std::make_unique<AuthClientFixture>(*m_backend);
        m_authClient = m_authFixture->makeClient();
        m_log = std::make_shared<QStringList>();
        m_library = std::make_unique<LibraryStoreFixture>();
        m_analyticsDatabase = std::make_shared<LoggingDatabase>(u"analytics"_s, m_log);
        m_libraryDatabase = std::make_shared<LoggingDatabase>(u"library"_s, m_log);
        // The uid maps to record rec1, and rec1 holds the username "jane", so a uid can be
        // followed to the username that names the list paths.
        m_libraryDatabase->tree = QJsonObject{
            {u"providers"_s, QJsonObject{{u"uids"_s, QJsonObject{{jane.uid, jane.record}}}}},
            {u"users"_s, QJsonObject{{jane.record, QJsonObject{{u"username"_s, jane.username}}}}}};
        m_library->database = m_libraryDatabase;
        // Three installed apps. The catalog has one record, whose bundle id matches Alpha only, so
        // one row of three is matched, as allAppsCountsTheRowsShown expects.
        m_library->apps = {m_alpha, m_beta, m_gamma};
        m_library->catalog = catalogIndex(
            {CatalogRecordBuilder(u"alpha"_s, u"Alpha"_s).bundleId(u"com.example.alpha"_s).build()});
        m_facts = std::make_shared<FakeSystemFacts>();
        m_workspace = std::make_shared<FakeWorkspace>();
        m_router = std::make_unique<CommandRouter>();
        // These plain members would otherwise keep values from the previous test on this shared
        // instance.
        m_openedDetails.clear();
        m_chosenFolders.clear();
        m_chooserCalls = 0;
    }

    void cleanup()
    {
        // Whatever is still held ends, so that no task outlives the test.
        m_analyticsDatabase->heldUpdates.releaseAll();
        m_libraryDatabase->heldUpdates.releaseAll();
        QTest::qWait(0);
        // The window goes before the router, auth service and library it was built on. A second
        // turn of the event loop then runs queued work before the store and the auth client are
        // destroyed.
        m_window.reset();
        m_router.reset();
        m_auth.reset();
        QTest::qWait(0);
        m_library.reset();
        m_authClient.reset();
        m_authFixture.reset();
    }

    void launchSteps_data()
    {
        // Set when the store's load is started before the window exists, which is what the
        // column's comment calls another window's load.
        QTest::addColumn<bool>("storeLoading"); // another window started the load already
        QTest::addColumn<bool>("answerRecord"); // the database answers the launch record
        // Closes the window after the store has loaded and before the analytics update is
        // released.
        QTest::addColumn<bool>("closeBeforeAnswer");
        // The full expected log. The favourites and watching reads mark the hand-over of the
        // user's lists to the store.
        QTest::addColumn<QStringList>("events");

        const QString readFavourites = u"library read "_s + DatabasePaths::userFavourites(jane.username);
        const QString readWatching = u"library read "_s + DatabasePaths::userWatching(jane.username);
        // Idle store: the analytics update is asked for and held, the load runs to loaded, and
        // only after the answer are the user's lists read, so the hand-over waits for the
        // analytics answer.
        QTest::newRow("idle store") << false << true << false
                                    << QStringList{u"analytics update"_s,   u"loading"_s,   u"loaded"_s,
                                                   u"analytics answered"_s, readFavourites, readWatching};
        // Updates are not held in this row, so the answer comes at once, and the lists are read
        // before the other load reports loaded.
        QTest::newRow("store already loading: its load is not waited for")
            << true << true << false
            << QStringList{u"loading"_s,   u"analytics update"_s, u"analytics answered"_s,
                           readFavourites, readWatching,          u"loaded"_s};
        // The update is held and never released: the store still loads, but no list is read.
        QTest::newRow("a database that never answers holds back only the hand-over")
            << false << false << false << QStringList{u"analytics update"_s, u"loading"_s, u"loaded"_s};
        // The answer arrives after the close, and no list is read after it.
        QTest::newRow("a window closed before the answer stops")
            << false << true << true
            << QStringList{u"analytics update"_s, u"loading"_s, u"loaded"_s, u"analytics answered"_s};
    }

    void launchSteps()
    {
        QFETCH(bool, storeLoading);
        QFETCH(bool, answerRecord);
        QFETCH(bool, closeBeforeAnswer);
        QFETCH(QStringList, events);

        // An account is set before the window exists, so the hand-over has a user whose lists it
        // can read.
        auth().setAccount(UserAccount{jane.uid, jane.username});
        storeJanesLists();
        AppLibraryStore &store = m_library->make();
        // Phase changes go into the same log as the database entries, which makes their order
        // comparable in one list.
        connect(&store, &AppLibraryStore::phaseChanged, this, [this](const LoadPhase &phase) {
            if (phase == LoadPhase::loading())
                m_log->append(u"loading"_s);
            else if (phase == LoadPhase::loaded())
                m_log->append(u"loaded"_s);
        });
        // Kept in an optional so the task started here lives to the end of the test.
        std::optional<QCoro::Task<void>> otherLoad;
        if (storeLoading)
            otherLoad.emplace(store.load());
        // Held only when the window starts the load itself; in the loading row updates are
        // answered at once.
        m_analyticsDatabase->holdUpdates = !storeLoading;

        ContentView &window = makeWindow();
        window.show();
        QTRY_COMPARE(store.phase(), LoadPhase::loaded());
        if (closeBeforeAnswer)
            window.close();
        // Releasing lets the held analytics update write and log "answered".
        if (answerRecord)
            m_analyticsDatabase->heldUpdates.releaseAll();
        // The launch task is waited for only when it is expected to end; otherwise one turn of the
        // event loop lets pending work run.
        if (!closeBeforeAnswer && answerRecord)
            QTRY_VERIFY(window.launchTask()->isReady());
        else
            QTest::qWait(0);
        // One more turn, for work queued by the turn before.
        QTest::qWait(0);

        QCOMPARE(*m_log, events);
        // The hand-over happened exactly when the favourites read is in the expected log; alpha
        // reaches the store's favourites only then.
        const bool handedOver =
            events.contains(u"library read "_s + DatabasePaths::userFavourites(jane.username));
        QCOMPARE(store.favouriteSlugs().contains(u"alpha"_s), handedOver);
    }

    void launchRunsEachTimeTheWindowIsShown()
    {
        // showWindow has already run the launch once; hiding and showing again runs it a second
        // time.
        ContentView &window = showWindow();
        window.hide();
        window.show();
        QTRY_VERIFY(window.launchTask()->isReady());
        // One analytics update per show: 1 + 1 = 2.
        QCOMPARE(m_log->count(u"analytics update"_s), 2);
        QCOMPARE(m_log->count(u"loading"_s), 0); // connected late: no second load either
        QCOMPARE(m_library->store->phase(), LoadPhase::loaded());
    }

    void accountReactions_data()
    {
        // How the account arrives: through the service's sign-in, restored at the client before
        // the window shows, or restored while it is shown.
        QTest::addColumn<QString>("how");
        QTest::newRow("sign-in through the sheet's service") << u"signIn"_s;
        QTest::newRow("restored before the window shows") << u"restoredBefore"_s;
        QTest::newRow("restored while the window is shown") << u"restoredWhileShown"_s;
    }

    void accountReactions()
    {
        QFETCH(QString, how);

        storeJanesLists();
        if (how == u"restoredBefore"_s) {
            // Signs in at the client, not the service; the service is made afterwards and has to
            // pick the account up, which the QTRY waits for.
            QVERIFY(AuthClientFixture::signIn(*m_authClient, jane.email, jane.password));
            QTRY_VERIFY(auth().account().has_value());
        }
        ContentView &window = showWindow();
        const bool arrivesWhileShown = how != u"restoredBefore"_s;
        // The service's sheet is opened only when the account will arrive while the window is
        // shown, so the check below can show that the arrival closed it.
        auth().setShowLoginSheet(arrivesWhileShown);
        if (how == u"signIn"_s) {
            const auto result = runTask(auth().signIn(jane.email, jane.password));
            QVERIFY2(result.succeeded(), qPrintable(result.errorMessage()));
        } else if (how == u"restoredWhileShown"_s) {
            QVERIFY(AuthClientFixture::signIn(*m_authClient, jane.email, jane.password));
        }

        // The entries written by storeJanesLists reach the store in every row, whichever way the
        // account came.
        QTRY_COMPARE(m_library->store->favouriteSlugs(), QSet<QString>{u"alpha"_s});
        QCOMPARE(m_library->store->watchingSlugs(), QSet<QString>{u"alpha"_s});
        // An account that arrives while the window is shown closes the service's sign-in sheet,
        // also a restored one.
        QVERIFY(!auth().showLoginSheet());

        // Signing out empties the lists, moves a Favourites selection back to All apps and
        // leaves the sheets alone.
        window.viewModel().setSelection(SidebarItem::library(LibraryFilter::favourites));
        // Both sheet flags are turned on so the test can show that signing out leaves them as they
        // are.
        auth().setShowLoginSheet(true);
        window.coordinator().setShowLoginSheet(true);
        signOutFromTheSidebar(window);
        QTRY_VERIFY(m_library->store->favouriteSlugs().isEmpty());
        QVERIFY(m_library->store->watchingSlugs().isEmpty());
        // The Favourites selection falls back to the All apps scope.
        QTRY_COMPARE(window.viewModel().selection(), SidebarItem::scope(StatusScope::all));
        QVERIFY(!auth().account());
        QVERIFY(auth().showLoginSheet());
        QVERIFY(window.coordinator().showLoginSheet());
    }

    void sheetsFollowTheirState()
    {
        ContentView &window = showWindow();
        SheetPresenter &sheets = *window.sheets();
        // No sheet is up before anything asks for one.
        QVERIFY(!sheets.sheet());
        // Cleared so the analytics update seen later can only come from the sign-in.
        m_log->clear();

        // The sidebar's sign-in: success closes the sheet and is counted.
        window.sidebar()->accountButton()->click();
        QVERIFY(auth().showLoginSheet());
        QVERIFY(sheets.loginView());
        signInThroughSheet(*sheets.loginView());
        QTRY_VERIFY(!sheets.sheet());
        QVERIFY(auth().account());
        QVERIFY(!auth().showLoginSheet());
        // The sign-in's analytics update; waited for because it arrives after the sheet closes.
        QTRY_VERIFY(m_log->contains(u"analytics update"_s));

        // A report asked for while signed out waits for this window's own sign-in sheet, then
        // opens; closing it, even by cancelling, reloads the user's reports.
        signOutFromTheSidebar(window);
        QTRY_VERIFY(!auth().account());
        // Alpha is selected because it is the reportable row.
        window.setSelectedID(pathOf(m_alpha));
        // While signed out, the report request turns on the window coordinator's own sign-in
        // sheet, not the service's.
        window.reportCommand().perform();
        QVERIFY(window.coordinator().showLoginSheet());
        QTRY_VERIFY(sheets.loginView());
        signInThroughSheet(*sheets.loginView());
        QTRY_VERIFY(sheets.reportSheet());
        // The pending target survives the sign-in, so the report sheet opens for the row chosen
        // before it.
        QCOMPARE(window.coordinator().reportTarget()->id(), pathOf(m_alpha));
        QVERIFY(!auth().showLoginSheet());
        // No reload before the report sheet closes; cancelling moves the token from 0 to 1, and
        // the detail pane's inputs carry the same value.
        QCOMPARE(window.coordinator().reportsRefreshToken(), 0);
        sheets.reportSheet()->cancelButton()->click();
        QTRY_VERIFY(!sheets.sheet());
        QCOMPARE(window.coordinator().reportsRefreshToken(), 1);
        QCOMPARE(window.detailView()->inputs().reportsRefreshToken, 1);
    }

    void escapeHidesTheInspector_data()
    {
        QTest::addColumn<bool>("presented");
        QTest::newRow("inspector shown") << true;
        QTest::newRow("inspector hidden") << false;
    }

    void escapeHidesTheInspector()
    {
        QFETCH(bool, presented);

        ContentView &window = activeWindow(presented);
        QCOMPARE(window.inspectorColumn()->isVisible(), presented);
        // The Escape action is enabled only while the inspector is shown, so in the hidden row it
        // does nothing.
        QCOMPARE(window.escapeAction()->isEnabled(), presented);

        // Counts change signals: a hidden inspector must stay hidden without emitting, while a
        // shown one emits once.
        QSignalSpy changes(&window.viewModel(), &AppListViewModel::isInspectorPresentedChanged);
        QTest::keyClick(&window, Qt::Key_Escape);
        // Compared at once, without QTRY: the key press changes the view model before keyClick
        // returns.
        QCOMPARE(window.viewModel().isInspectorPresented(), false);
        QCOMPARE(changes.count(), presented ? 1 : 0);
        finishInspectorAnimation(window);
        QTRY_VERIFY(!window.inspectorColumn()->isVisible());
        QVERIFY(!window.escapeAction()->isEnabled());
    }

    void inspectorPlaceholder_data()
    {
        QTest::addColumn<std::optional<QString>>("selected");
        QTest::addColumn<bool>("placeholder");
        QTest::newRow("nothing selected") << std::optional<QString>() << true;
        QTest::newRow("an installed app") << std::optional(pathOf(m_alpha)) << false;
        // A selection that no row has is kept, but the inspector shows the placeholder, as with no
        // selection.
        QTest::newRow("a path no row has") << std::optional(u"/Applications/Gone.app"_s) << true;
    }

    void inspectorPlaceholder()
    {
        QFETCH(std::optional<QString>, selected);
        QFETCH(bool, placeholder);

        ContentView &window = showWindow();
        window.viewModel().setInspectorPresented(true);
        window.setSelectedID(selected);
        // The inspector row is empty exactly when the placeholder is visible.
        QCOMPARE(window.inspectorRow().has_value(), !placeholder);
        QCOMPARE(window.inspectorPlaceholder()->isVisible(), placeholder);
        // Found by object name, so the label's text is checked whatever the placeholder's layout.
        const auto *text = window.inspectorPlaceholder()->findChild<QLabel *>(u"inspectorPlaceholderText"_s);
        QVERIFY(text);
        QCOMPARE(text->text(), u"Select an app"_s);
    }

    void detailPaneShowsTheSelectedRow_data()
    {
        QTest::addColumn<QString>("selected");
        // Alpha is in both of Jane's lists; Gamma has no catalog match and is in neither.
        QTest::addColumn<bool>("listed"); // favourite and watched
        QTest::newRow("matched and in both lists") << pathOf(m_alpha) << true;
        QTest::newRow("without a catalog match") << pathOf(m_gamma) << false;
    }

    void detailPaneShowsTheSelectedRow()
    {
        QFETCH(QString, selected);
        QFETCH(bool, listed);

        // Lists are written and the account is set before the window shows, so the launch
        // hand-over reads them.
        storeJanesLists();
        auth().setAccount(UserAccount{jane.uid, jane.username});
        ContentView &window = showWindow();
        // Waits for the hand-over, so the pane's favourite and watching flags are final before
        // they are read.
        QTRY_VERIFY(m_library->store->favouriteSlugs().contains(u"alpha"_s));
        window.viewModel().setInspectorPresented(true);
        window.setSelectedID(selected);

        const AppDetailView *pane = window.detailView();
        QVERIFY(pane && pane->isVisible());
        const AppDetailView::Inputs &inputs = pane->inputs();
        // The pane gets the selected row, the view model's focus key, the service's account and
        // the inspector context.
        QCOMPARE(inputs.row.id(), selected);
        QCOMPARE(inputs.focusKey, window.viewModel().focusKey());
        QCOMPARE(inputs.account, auth().account());
        QCOMPARE(inputs.context, AppDetailContext::inspector);
        QCOMPARE(inputs.isFavourite, listed);
        QCOMPARE(inputs.isWatching, listed);

        // Opening the row passes its path to the workspace, which records it instead of launching
        // anything.
        inputs.onOpenApp(inputs.row);
        QCOMPARE(m_workspace->openedApplications, QStringList{selected});

        // A favourite toggled from the pane leaves the list at once.
        if (listed) {
            inputs.onToggleFavourite(inputs.row);
            // Checked without waiting: the store drops the slug synchronously, while the pane's
            // inputs follow later, hence QTRY.
            QVERIFY(!m_library->store->favouriteSlugs().contains(u"alpha"_s));
            QTRY_VERIFY(!window.detailView()->inputs().isFavourite);
        }
    }

    void rescanRemovingTheSelectionShowsThePlaceholder()
    {
        ContentView &window = showWindow();
        window.viewModel().setInspectorPresented(true);
        // Beta is shown before the rescan, so the placeholder starts hidden.
        window.setSelectedID(pathOf(m_beta));
        QVERIFY(!window.inspectorPlaceholder()->isVisible());

        // The rescan leaves Beta out. The window keeps Beta's id as its selection, but with no row
        // for it the placeholder shows and opening is disabled.
        m_library->apps = {m_alpha, m_gamma};
        QVERIFY(m_library->rescan());
        QVERIFY(window.inspectorPlaceholder()->isVisible());
        QCOMPARE(window.selectedID(), std::optional(pathOf(m_beta)));
        QVERIFY(!window.openDetailCommand().isEnabled);
    }

    void commandsFollowTheShownRows_data()
    {
        QTest::addColumn<std::optional<QString>>("selected");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("reportEnabled");
        QTest::addColumn<bool>("openEnabled");

        QTest::newRow("nothing selected") << std::optional<QString>() << QString() << false << false;
        QTest::newRow("a reportable row") << std::optional(pathOf(m_alpha)) << QString() << true << true;
        QTest::newRow("a row without a match or identifier")
            << std::optional(pathOf(m_gamma)) << QString() << false << true;
        // Searching "Beta" hides the selected Alpha row, so both commands turn off although the
        // selection is kept.
        QTest::newRow("a search hides the selection")
            << std::optional(pathOf(m_alpha)) << u"Beta"_s << false << false;
        // "alp" still shows Alpha, so both commands stay as for a plain selection.
        QTest::newRow("a search keeps the selection")
            << std::optional(pathOf(m_alpha)) << u"alp"_s << true << true;
    }

    void commandsFollowTheShownRows()
    {
        QFETCH(std::optional<QString>, selected);
        QFETCH(QString, search);
        QFETCH(bool, reportEnabled);
        QFETCH(bool, openEnabled);

        // The inspector is shown and the row selected before the search text is set.
        ContentView &window = activeWindow(true, selected);
        window.searchField()->setText(search);
        // Setting the field's text reaches the view model at once.
        QCOMPARE(window.viewModel().searchText(), search);

        QCOMPARE(window.reportCommand().isEnabled, reportEnabled);
        QCOMPARE(window.openDetailCommand().isEnabled, openEnabled);
        // The menus see the same values, and the window's view model.
        QCOMPARE(m_router->listViewModel(), &window.viewModel());
        QVERIFY(m_router->reportCommand() && m_router->openDetailCommand());
        QCOMPARE(m_router->reportCommand()->isEnabled, reportEnabled);
        QCOMPARE(m_router->openDetailCommand()->isEnabled, openEnabled);
        // The inspector stays on the selected row, shown or not.
        QCOMPARE(window.inspectorPlaceholder()->isVisible(), !selected);

        window.openDetailCommand().perform();
        // Performing a disabled open command records nothing.
        QCOMPARE(m_openedDetails, openEnabled ? QStringList{*selected} : QStringList());
        // Without an account a report request waits for a sign-in.
        window.reportCommand().perform();
        // No account is set here. The expected flag is openEnabled: it is on when a row is shown,
        // Gamma included, and off when nothing is shown.
        QCOMPARE(window.coordinator().showLoginSheet(), openEnabled);
    }

    void chosenFoldersGoToTheSourceFolders_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("a folder chosen") << false;
        QTest::newRow("cancelled") << true;
    }

    void chosenFoldersGoToTheSourceFolders()
    {
        QFETCH(bool, cancelled);

        SourceDirectoryStore &folders = *m_library->sourceStore;
        // Every source folder is removed first, so the table starts in its no-folders state with
        // the add button showing.
        for (const QUrl &folder : folders.directories())
            folders.remove(folder);
        // The temporary directory is deleted when the test ends.
        QTemporaryDir chosen;
        // When cancelled, m_chosenFolders stays empty, and no folder is added.
        if (!cancelled)
            m_chosenFolders = {QUrl::fromLocalFile(chosen.path())};
        ContentView &window = showWindow();
        QCOMPARE(window.table()->contentState(), AppMatrixView::ContentState::noFolders);

        auto *add = window.table()->findChild<QPushButton *>(u"addDirectoryButton"_s);
        QVERIFY(add && add->isVisible());
        add->click();
        QCOMPARE(m_chooserCalls, 1);
        QCOMPARE(folders.directories().size(), cancelled ? 0 : 1);
        if (!cancelled)
            QCOMPARE(folders.directories().first().toLocalFile(), QDir(chosen.path()).canonicalPath());
    }

    void tableSelectionIsTheWindows()
    {
        ContentView &window = showWindow();
        // Selection flows from the table to the window and its inspector, and from the window back
        // to the table.
        window.table()->setSelectedID(pathOf(m_beta));
        QCOMPARE(window.selectedID(), std::optional(pathOf(m_beta)));
        QCOMPARE(window.inspectorRow()->id(), pathOf(m_beta));
        window.setSelectedID(pathOf(m_alpha));
        QCOMPARE(window.table()->selectedID(), std::optional(pathOf(m_alpha)));
    }

    void searchFieldIsBoundBothWays()
    {
        ContentView &window = showWindow();
        QCOMPARE(window.searchField()->placeholderText(), u"Search apps"_s);
        // The view model's text reaches the field, and one typed key goes back: "gam" + "m" =
        // "gamm".
        window.viewModel().setSearchText(u"gam"_s);
        QCOMPARE(window.searchField()->text(), u"gam"_s);
        QTest::keyClicks(window.searchField(), u"m"_s);
        QCOMPARE(window.viewModel().searchText(), u"gamm"_s);
    }

    void layoutKeepsItsColumns()
    {
        ContentView &window = showWindow();
        // The minimum is at least 900×560. expandedTo leaves it unchanged only then: 880×600 would
        // become 900×600 and fail.
        QCOMPARE(window.centralWidget()->minimumSize().expandedTo(QSize(900, 560)),
                 window.centralWidget()->minimumSize());
        QCOMPARE(window.sidebarColumn()->minimumWidth(), 220);
        QCOMPARE(window.sidebarColumn()->maximumWidth(), 300);
        QCOMPARE(window.tableColumn()->minimumSize(), QSize(480, 360));
        QCOMPARE(window.inspectorColumn()->minimumWidth(), 280);
        QCOMPARE(window.inspectorColumn()->maximumWidth(), 420);
        // The sidebar opens at 240, between its 220 minimum and 300 maximum.
        QCOMPARE(window.sidebarColumn()->width(), 240);

        window.viewModel().setInspectorPresented(true);
        finishInspectorAnimation(window);
        QTRY_VERIFY(window.inspectorColumn()->isVisible());
        // The inspector opens at 320, and the sidebar keeps its 240.
        QCOMPARE(window.inspectorColumn()->width(), 320);
        QCOMPARE(window.sidebarColumn()->width(), 240);

        // At its narrowest the window widens for the inspector instead of cutting into a column,
        // and narrows again without it.
        window.viewModel().setInspectorPresented(false);
        finishInspectorAnimation(window);
        // 900 is the window's minimum width, and the QTRY confirms the window reached it.
        window.resize(900, 560);
        QTRY_COMPARE(window.width(), 900);
        window.viewModel().setInspectorPresented(true);
        finishInspectorAnimation(window);
        QTRY_VERIFY(window.inspectorColumn()->isVisible());
        QTRY_VERIFY(window.tableColumn()->width() >= 480);
        QVERIFY(window.inspectorColumn()->width() >= 280);
        QVERIFY(window.sidebarColumn()->width() >= 220);
        // 220 + 480 + 280 = 980 > 900, so the window has to grow to fit the shown inspector.
        QVERIFY(window.width() >= 220 + 480 + 280);
        window.viewModel().setInspectorPresented(false);
        finishInspectorAnimation(window);
        // With the inspector hidden again, the minimum width is back to 900.
        QCOMPARE(window.minimumWidth(), 900);
    }

    // At its smallest the window shows the whole sidebar footer (this computer's facts and the
    // account button) and the table's horizontal scroll bar, with the inspector open or closed.
    void nothingIsCutAtTheSmallestSize_data()
    {
        QTest::addColumn<bool>("inspector");
        QTest::newRow("inspector closed") << false;
        QTest::newRow("inspector open") << true;
    }

    void nothingIsCutAtTheSmallestSize()
    {
        QFETCH(bool, inspector);
        ContentView &window = showWindow();
        // Previous versions are shown so the release columns make the table wider than its view,
        // as the comment below relies on.
        window.viewModel().setShowsPreviousVersions(true);
        window.viewModel().setInspectorPresented(inspector);
        finishInspectorAnimation(window);
        window.setSelectedID(pathOf(m_alpha));
        // A 1×1 request is clamped to the minimum; the QTRY waits until the size equals the larger
        // of the minimum size hint and the minimum size.
        window.resize(1, 1);
        QTRY_COMPARE(window.size(), window.minimumSizeHint().expandedTo(window.minimumSize()));
        QApplication::processEvents();

        const QImage shot = window.grab().toImage();
        // The screenshot is written to the build directory, named "plain" or "inspector" after the
        // data row.
        shot.save(
            QDir(QStringLiteral(QT_TESTCASE_BUILDDIR))
                .filePath(u"contentview-smallest-%1.png"_s.arg(inspector ? u"inspector"_s : u"plain"_s)));
        const QRect shown = window.rect();
        // A part counts when it is visible and its area from areaIn fits inside the window's
        // rectangle.
        const auto wholeInWindow = [&](QWidget *part) {
            return part->isVisible() && shown.contains(areaIn(part, &window));
        };
        SidebarView *sidebar = window.sidebar();
        for (QWidget *part : {static_cast<QWidget *>(sidebar->accountButton()),
                              static_cast<QWidget *>(sidebar->systemLineLabel()),
                              static_cast<QWidget *>(sidebar->macLineLabel())}) {
            QVERIFY2(wholeInWindow(part), part->metaObject()->className());
            // Also not squeezed below the height its minimum size hint asks for.
            QVERIFY(part->height() >= part->minimumSizeHint().height());
        }
        QTableView *table = window.table()->tableView();
        // The release columns are wider than the table here: the scroll bar is up, and whole.
        QScrollBar *scrollBar = table->horizontalScrollBar();
        QTRY_VERIFY(scrollBar->isVisible());
        QVERIFY(wholeInWindow(scrollBar));
        // The scroll bar gets at least the height its size hint asks for.
        QVERIFY(scrollBar->height() >= scrollBar->sizeHint().height());
        QVERIFY(wholeInWindow(table));
        if (inspector)
            QVERIFY(wholeInWindow(window.inspectorColumn()));
    }

    // A list window starts with the keys in its list, whether its rows come before or after it
    // shows: Down chooses the first row and changes nothing in the sidebar.
    void keysStartInTheTable_data()
    {
        QTest::addColumn<bool>("loadedBefore");
        QTest::newRow("rows come after the window shows") << false;
        QTest::newRow("rows are there when it opens") << true;
    }

    void keysStartInTheTable()
    {
        QFETCH(bool, loadedBefore);

        // In the second row the rows are loaded before the window exists.
        if (loadedBefore)
            QVERIFY(m_library->load());
        ContentView &window = activeWindow();
        // The keyboard focus goes to the table view in both rows, without any click.
        QTRY_COMPARE(QApplication::focusWidget(), window.table()->tableView());
        const QString focusKey = window.viewModel().focusKey();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        // Down changes neither the focus key nor the sidebar selection, so the key did not go to
        // the sidebar.
        QCOMPARE(window.viewModel().focusKey(), focusKey);
        QCOMPARE(window.viewModel().selection(), SidebarItem::scope(StatusScope::all));
        // Down selects the first filtered row.
        QCOMPARE(window.selectedID(), std::optional(window.viewModel().filteredRows().at(0).id()));
    }

    // Whatever control holds the keyboard focus looks focused, without a Tab pressed first: the
    // search field, the sidebar's controls, the table and the inspector's.
    void everyControlShowsItsFocus()
    {
        auth().setAccount(UserAccount{jane.uid, jane.username});
        ContentView &window = activeWindow(true, pathOf(m_alpha));
        // The window's tab stops as FocusWalk collects them; the checks need one stop in each
        // column and one inside the inspector.
        const QList<QWidget *> stops = tabStops(window);
        const auto has = [&](const QWidget *control) { return stops.contains(control); };
        QVERIFY(has(window.searchField()));
        QVERIFY(has(window.sidebar()->focusPicker()));
        QVERIFY(has(window.sidebar()->listView()));
        QVERIFY(has(window.table()->tableView()));
        QVERIFY(std::any_of(stops.begin(), stops.end(),
                            [&](QWidget *stop) { return window.inspectorColumn()->isAncestorOf(stop); }));
        // The names of the stops that show no focus indicator become the failure message.
        const QStringList unmarked = controlsWithoutFocusIndicator(stops);
        QVERIFY2(unmarked.isEmpty(), qPrintable(unmarked.join(u", "_s)));

        // Before the table has a current row, the focus marks the whole list.
        window.setSelectedID(std::nullopt);
        window.table()->tableView()->setCurrentIndex({});
        QVERIFY(controlsWithoutFocusIndicator({window.table()->tableView()}).isEmpty());
    }

    // Tab reads the inspector as it shows the pane: the favourite and watch buttons, the cards
    // from top to bottom, the link to the catalog's page last, however the cards were made; each
    // control scrolls into view as it takes the focus.
    void inspectorTabFollowsReadingOrder()
    {
        auth().setAccount(UserAccount{jane.uid, jane.username});
        ContentView &window = activeWindow(true, pathOf(m_alpha));
        // Starting at the table with a Tab focus reason, the round reaches the inspector next.
        window.table()->tableView()->setFocus(Qt::TabFocusReason);

        const TabRound round = tabRound();
        QStringList inspector;
        // Only controls inside the inspector are kept, in the order reached; null entries are
        // skipped.
        for (qsizetype i = 0; i < round.reached.size(); ++i) {
            if (round.reached.at(i) && window.inspectorColumn()->isAncestorOf(round.reached.at(i)))
                inspector.append(round.controls.at(i));
        }
        const QStringList readingOrder{u"Quillmarten::SymbolToggleButton \"Favourite\""_s,
                                       u"Quillmarten::SymbolToggleButton \"Watch\""_s,
                                       u"QPushButton \"Report a Status\""_s,
                                       u"Quillmarten::DisclosureHeader \"General\""_s,
                                       u"Quillmarten::DisclosureHeader \"Storage breakdown\""_s,
                                       u"Quillmarten::DisclosureHeader \"Compatibility\""_s,
                                       u"Quillmarten::DisclosureHeader \"Your Reports\""_s,
                                       u"Quillmarten::DisclosureHeader \"Details\""_s,
                                       u"Quillmarten::LinkButton \"View on Quillmarten\""_s};
        // Joined into strings, so a failure prints both whole orders side by side.
        QCOMPARE(inspector.join(u" | "), readingOrder.join(u" | "));
        // Controls that were out of view when they took the focus are listed in the failure
        // message.
        QVERIFY2(round.outOfView.isEmpty(), qPrintable(round.outOfView.join(u", "_s)));
    }

    void tabMovesBetweenTheColumns_data()
    {
        QTest::addColumn<bool>("backwards");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("Tab") << false << QStringList{u"sidebar"_s, u"table"_s, u"inspector"_s, u"search"_s};
        QTest::newRow("Shift+Tab") << true
                                   << QStringList{u"inspector"_s, u"table"_s, u"sidebar"_s, u"search"_s};
    }

    // Tab and Shift+Tab go around the window's columns, from the search field and back to it; in
    // the table, Tab leaves at once, without moving through its cells.
    void tabMovesBetweenTheColumns()
    {
        QFETCH(bool, backwards);
        QFETCH(QStringList, columns);

        ContentView &window = activeWindow(true, pathOf(m_alpha));
        // The walk starts and ends at the search field.
        window.searchField()->setFocus(Qt::TabFocusReason);

        // Maps a control to its column; anything outside the four is named by controlName, so it
        // shows up in the comparison.
        const auto columnOf = [&](const QWidget *control) {
            if (control == window.searchField())
                return u"search"_s;
            if (control && window.sidebarColumn()->isAncestorOf(control))
                return u"sidebar"_s;
            if (control == window.table()->tableView())
                return u"table"_s;
            if (control && window.inspectorColumn()->isAncestorOf(control))
                return u"inspector"_s;
            return controlName(control);
        };
        QStringList visited;
        // One press per tab stop goes once around the window and back to the search field.
        const int presses = int(tabStops(window).size());
        for (QWidget *control : tabWalk(presses, backwards)) {
            // Consecutive stops in the same column count once, so a column's several controls add
            // one entry.
            if (visited.isEmpty() || visited.constLast() != columnOf(control))
                visited.append(columnOf(control));
        }
        QCOMPARE(visited, columns);
        // Tab left the table without moving its current cell off column 0.
        QCOMPARE(window.table()->tableView()->currentIndex().column(), 0);
    }

    void returnOpensTheSelectedRow_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QStringList>("opened");

        const QStringList alpha{pathOf(m_alpha)};
        QTest::newRow("Return") << true << int(Qt::Key_Return) << Qt::KeyboardModifiers() << alpha;
        QTest::newRow("Enter on the keypad")
            << true << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << alpha;
        // With nothing selected, Return opens nothing.
        QTest::newRow("nothing selected")
            << false << int(Qt::Key_Return) << Qt::KeyboardModifiers() << QStringList();
        // Shift+Return opens nothing either.
        QTest::newRow("with Shift") << true << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                    << QStringList();
    }

    // Return runs the table's primary action, as a double-click does: the row's detail window.
    void returnOpensTheSelectedRow()
    {
        QFETCH(bool, selected);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QStringList, opened);

        ContentView &window = activeWindow(false, selected ? std::optional(pathOf(m_alpha)) : std::nullopt);
        QTableView *table = window.table()->tableView();
        table->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(table, Qt::Key(key), modifiers);
        QCOMPARE(m_openedDetails, opened);
        // Return leaves the selection as it was.
        QCOMPARE(window.selectedID(), selected ? std::optional(pathOf(m_alpha)) : std::nullopt);
    }

    void escapeInTheSearchField_data()
    {
        QTest::addColumn<bool>("inspector");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("inspectorAfter");

        QTest::newRow("text, inspector shown: the text goes") << true << u"be"_s << true;
        QTest::newRow("text, inspector hidden: the text goes") << false << u"be"_s << false;
        // With the field already empty, Escape goes on to the window and hides the inspector.
        QTest::newRow("empty: the inspector closes") << true << QString() << false;
    }

    // Escape empties the search field first; in an empty field it goes on to the window.
    void escapeInTheSearchField()
    {
        QFETCH(bool, inspector);
        QFETCH(QString, text);
        QFETCH(bool, inspectorAfter);

        ContentView &window = activeWindow(inspector);
        window.searchField()->setFocus(Qt::ShortcutFocusReason);
        QTest::keyClicks(window.searchField(), text);
        QTest::keyClick(window.searchField(), Qt::Key_Escape);
        QCOMPARE(window.searchField()->text(), QString());
        QCOMPARE(window.viewModel().searchText(), QString());
        QCOMPARE(window.viewModel().isInspectorPresented(), inspectorAfter);
        // Whichever the row, the focus stays in the search field.
        QVERIFY(window.searchField()->hasFocus());
    }

    void findKeysGoToTheSearchField()
    {
        ContentView &window = showWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The focus starts in the table, so the shortcut has to move it.
        window.table()->tableView()->setFocus();
        window.viewModel().setSearchText(u"be"_s);
        // The platform's Find key sequence moves the focus to the search field.
        QTest::keySequence(&window, QKeySequence::Find);
        QVERIFY(window.searchField()->hasFocus());
        // What is there is chosen, so that typing replaces it.
        QCOMPARE(window.searchField()->selectedText(), u"be"_s);
        QTest::keyClicks(window.searchField(), u"gam"_s);
        QCOMPARE(window.viewModel().searchText(), u"gam"_s);
    }

    void sidebarCanBeHidden()
    {
        ContentView &window = showWindow();
        QVERIFY(window.sidebarColumn()->isVisible());
        const int tableWidth = window.tableColumn()->width();
        window.viewModel().setSidebarPresented(false);
        // The sidebar column hides at once; the table widens afterwards, hence QTRY.
        QVERIFY(!window.sidebarColumn()->isVisible());
        QTRY_VERIFY(window.tableColumn()->width() > tableWidth);
        window.viewModel().setSidebarPresented(true);
        QVERIFY(window.sidebarColumn()->isVisible());
        // Shown again, the sidebar is back at 240.
        QCOMPARE(window.sidebarColumn()->width(), 240);
    }

    // A favourite or watch asked for while signed out is written after the sign-in and shows as
    // soon as it is: the pane's button and the sidebar's count, against the local backend, whose
    // answer to the hand-over's read may come before the write.
    void libraryRequestWhileSignedOutShowsAfterSignIn_data()
    {
        QTest::addColumn<LibraryFilter>("list");
        QTest::newRow("favourite") << LibraryFilter::favourites;
        QTest::newRow("watch") << LibraryFilter::watching;
    }

    void libraryRequestWhileSignedOutShowsAfterSignIn()
    {
        QFETCH(LibraryFilter, list);
        const bool favourite = list == LibraryFilter::favourites;
        // This test uses its own backend and report-flow services rather than the shared fixtures,
        // so its writes and reads go to a live database.
        const std::unique_ptr<LocalBackendProcess> backend = LocalReportFlow::startBackend();
        QVERIFY(backend->isRunning());
        LocalReportFlow local(*backend);
        const std::shared_ptr<FirebaseDatabaseClient> database = local.liveDatabase();
        LibraryStoreFixture library;
        library.libraryDatabase = database;
        library.apps = {m_alpha};
        library.catalog = catalogIndex(
            {CatalogRecordBuilder(u"alpha"_s, u"Alpha"_s).bundleId(u"com.example.alpha"_s).build()});
        AppLibraryStore &store = library.make();
        const ReportFlowServices services = local.services(database);
        ContentView::Environment environment;
        environment.workspace = m_workspace;
        environment.sleeper = std::make_shared<FakeSleeper>();
        // On the stack, the window is destroyed before the library fixture and the backend
        // declared earlier.
        ContentView window(store, library.defaults, services, environment);
        window.resize(1200, 700);
        window.show();
        QTRY_VERIFY(store.phase() == LoadPhase::loaded() && window.launchTask() &&
                    window.launchTask()->isReady());

        window.setSelectedID(pathOf(m_alpha));
        window.viewModel().setInspectorPresented(true);
        QTRY_VERIFY(window.detailView());
        const auto button = [&] {
            DetailHeaderView *header = window.detailView()->header();
            return favourite ? header->favouriteButton() : header->watchButton();
        };
        // The button starts off, since no one is signed in.
        QVERIFY(!button()->isOn());
        // Clicking while signed out brings up the login sheet instead of writing.
        button()->click();
        LoginView *login = window.sheets()->loginView();
        QVERIFY(login);
        QTest::keyClicks(login->emailField(), LocalReportFlow::email.toString());
        QTest::keyClicks(login->passwordField(), LocalReportFlow::password.toString());
        QTest::keyClick(login->passwordField(), Qt::Key_Return);
        // The live backend can be slow, so this wait and the next allow 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!window.sheets()->sheet(), 20000);

        const QString stored = (favourite ? DatabasePaths::userFavourites(LocalReportFlow::jane().username)
                                          : DatabasePaths::userWatching(LocalReportFlow::jane().username)) +
                               u"/alpha"_s;
        // Waits until the backend holds true at the user's list path for alpha.
        QTRY_VERIFY_WITH_TIMEOUT(local.stored(stored) == QJsonValue(true), 20000);
        // Every read of the hand-over has been answered by now; the state stays.
        QTRY_VERIFY(window.launchTask()->isReady());
        // The 200 ms give a late read from the hand-over time to turn the button off, if it could.
        QTest::qWait(200);
        QVERIFY(button()->isOn());
        // The sidebar's count for the list shows the one entry.
        QTRY_COMPARE(window.sidebar()->listModel()->count(SidebarItem::library(list)), 1);
    }

    // "Show Only Matched Apps" shows in the sidebar: All apps counts the rows the table shows.
    void allAppsCountsTheRowsShown_data()
    {
        QTest::addColumn<bool>("onlyMatched");
        QTest::newRow("every app") << false;
        QTest::newRow("only matched apps") << true;
    }

    void allAppsCountsTheRowsShown()
    {
        QFETCH(bool, onlyMatched);
        ContentView &window = showWindow();
        window.viewModel().setShowsOnlyMatched(onlyMatched);
        const int shown = window.table()->tableView()->model()->rowCount();
        // Three rows for every app; only Alpha is matched, so one row.
        QCOMPARE(shown, onlyMatched ? 1 : 3);
        // The sidebar's All apps count follows the table's row count.
        QTRY_COMPARE(window.sidebar()->listModel()->count(SidebarItem::scope(StatusScope::all)), shown);
    }
};

// Makes the QApplication and runs the test slots in their declared order, with init and cleanup
// around each one.
QTEST_MAIN(ContentViewTest)
#include "tst_ContentView.moc"
