/*
 * Exercises the standalone window that shows one bundle path, against a library store fixture, a
 * local backend process with a fake database, and a command router. The Windows fixture builds the
 * report services from the backend, makes the library's favourites follow the signed-in account,
 * and opens windows that share its router, workspace and sleeper. The window's stacked pages
 * follow the store's phases: scanning while it loads or rescans, the detail view once the row is
 * found, and a missing page once it is gone. The tests check the toolbar, the router's report
 * command, tab order and focus frames, storage breakdown focus, and that sign-in and report sheets
 * open only in the window that asked. One backend process starts in initTestCase and serves every
 * test.
 */
#include "Backend/AuthService.h"
#include "FakeFirebaseDatabaseClient.h"
#include "FocusWalk.h"
#include "HostileTexts.h"
#include "InstalledAppFixture.h"
#include "Inventory/AppInfoService.h"
#include "LibraryStoreFixture.h"
#include "LocalReportFlow.h"
#include "Models/CatalogIndex.h"
#include "Models/MacOSVersionTable.h"
#include "Platform/BackendConfig.h"
#include "SheetWindow.h"
#include "TaskResult.h"
#include "ViewModels/CommandRouter.h"
#include "ViewModels/ReportFlowCoordinator.h"
#include "Views/Common/KeyboardFocus.h"
#include "Views/Detail/AppDetailWindow.h"
#include "Views/Detail/ElidedLabel.h"
#include "Views/Detail/ExpansionState.h"
#include "Views/Detail/GeneralSection.h"
#include "Views/Detail/LoginView.h"
#include "Views/Detail/ToneLabel.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSemaphore>
#include <QStackedWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Quillmarten {

namespace {

// Bundle paths of the two library apps; Beta has no catalog record.
const QString alphaPath = u"/Applications/Alpha Tool.app"_s;
const QString betaPath = u"/Applications/Beta.app"_s;

// Its bundle id is the one the catalog record lists, so Alpha Tool matches "alpha-tool".
InstalledApp alphaTool()
{
    return installedApp(u"Alpha Tool"_s, u"com.example.alphatool"_s);
}

// A library with Alpha Tool, which the catalog holds as "alpha-tool", and Beta, which it lacks.
struct Library : LibraryStoreFixture
{
    // The store fixture holds both apps, but the catalog holds only the record for alpha-tool.
    Library()
    {
        apps = {alphaTool(), installedApp(u"Beta"_s, u"com.example.beta"_s)};
        CatalogApp record;
        record.slug = u"alpha-tool"_s;
        record.name = u"Alpha Tool"_s;
        record.bundleIdOsx = QStringList{u"com.example.alphatool"_s};
        // The catalog is keyed by slug; with Beta absent, Beta stays unmatched.
        catalog = CatalogIndex(CatalogApps{{record.slug, record}});
    }
};

// Detail windows over one library store, the report services of the local backend, and a router
// for their commands.
struct Windows
{
    // local is declared before services, which is built from it, so member order sets the order of
    // construction.
    explicit Windows(const LocalBackendProcess &backend)
        : local(backend)
        , services(
              local.services(std::make_shared<FakeFirebaseDatabaseClient>(LocalReportFlow::databaseTree())))
    {
        // As the application does: the favourites follow the signed-in account.
        QObject::connect(services.auth.get(), &AuthService::accountChanged, services.auth.get(),
                         [this](const std::optional<UserAccount> &account) {
                             // Each account change, including sign-out, is handed to the library,
                             // so the favourite and watch sets are the account's.
                             library.make().library().setAccount(account);
                         });
    }

    // Every window shares the fixture's router, workspace and sleeper, so their records can be
    // read after any window's actions.
    std::unique_ptr<AppDetailWindow> open(const QString &path)
    {
        AppDetailWindow::Environment environment;
        environment.router = &router;
        environment.workspace = workspace;
        environment.sleeper = sleeper;
        auto window = std::make_unique<AppDetailWindow>(path, library.make(), services, environment);
        window->resize(460, 640);
        return window;
    }

    // Setting the account also sets the library's account through the connection above.
    void signIn() { services.auth->setAccount(LocalReportFlow::jane()); }

    Library library;
    LocalReportFlow local;
    ReportFlowServices services;
    CommandRouter router;
    // The fake workspace records revealed files and opened URLs for the checks.
    std::shared_ptr<FakeWorkspace> workspace = std::make_shared<FakeWorkspace>();
    std::shared_ptr<FakeSleeper> sleeper = std::make_shared<FakeSleeper>();
};

// Shows, raises and waits for activation; the result is false if the window never became active.
bool activate(QWidget &window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// The central widget is a QStackedWidget, and its current page tells which state the window shows.
QWidget *shownPage(const AppDetailWindow &window)
{
    return qobject_cast<QStackedWidget *>(window.centralWidget())->currentWidget();
}

// A router with no report command counts as disabled.
bool reportCommandEnabled(const CommandRouter &router)
{
    return router.reportCommand() && router.reportCommand()->isEnabled;
}

} // namespace

class TestAppDetailWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<LocalBackendProcess> m_backend;

private Q_SLOTS:
    void initTestCase()
    {
        // Focus frames show without a Tab first, for every window in every test.
        KeyboardFocus::showInEveryWindow();
        BackendConfig config;
        // Web page actions open addresses under this site, for example /app/alpha-tool.
        config.websiteURL = QUrl(u"https://quillmarten.example"_s);
        QVERIFY(BackendConfig::installShared(config));
        // The backend is started once and kept for all tests; each Windows fixture builds services
        // from it.
        m_backend = LocalReportFlow::startBackend();
        QVERIFY(m_backend->isRunning());
    }

    // A window opened before anything loaded the library starts the load and waits for it; it
    // then shows its row, and says the application is gone once a rescan no longer finds it.
    void followsTheStore()
    {
        Windows windows(*m_backend);
        const auto window = windows.open(alphaPath);
        // Opening the window does not start the load; the store is still idle and the window shows
        // its scanning page.
        QCOMPARE(windows.library.make().phase(), LoadPhase::idle());
        QCOMPARE(window->status(), DetailWindowStatus::scanning());
        QCOMPARE(shownPage(*window), window->scanningState());
        QVERIFY(!window->reportAction()->isVisible());
        QVERIFY(!window->moreButton()->isVisible());

        // Activating the window is what starts the load.
        QVERIFY(activate(*window));
        QVERIFY(windows.library.store->phase() != LoadPhase::idle());
        // Waits until the load ends and the row is found.
        QTRY_COMPARE(window->status().kind, DetailWindowStatus::Kind::found);
        QCOMPARE(shownPage(*window), window->detailView());
        QCOMPARE(window->detailView()->inputs().row.installed.name, u"Alpha Tool"_s);
        QCOMPARE(window->detailView()->inputs().context, AppDetailContext::window);
        QCOMPARE(window->windowTitle(), u"Alpha Tool"_s);
        QCOMPARE(window->subtitleLine()->fullText(), u"com.example.alphatool"_s);
        QVERIFY(window->reportAction()->isVisible());
        QVERIFY(reportCommandEnabled(windows.router));

        // While the rescan that drops it runs, the window waits; then it says the app is gone.
        QList<QWidget *> pages;
        // Records the page shown at each store signal, so a scanning page shown only during the
        // rescan is seen.
        const auto record = [&] { pages.append(shownPage(*window)); };
        connect(windows.library.store.get(), &AppLibraryStore::rowsChanged, window.get(), record);
        connect(windows.library.store.get(), &AppLibraryStore::isRefreshingChanged, window.get(), record);
        // Removes Alpha Tool from the apps the next scan finds.
        windows.library.apps.removeFirst();
        QVERIFY(windows.library.rescan());
        QVERIFY(pages.contains(window->scanningState()));
        // After the rescan the last page is the missing page, with the report, favourite and More
        // controls and the subtitle hidden.
        QCOMPARE(pages.constLast(), window->missingState());
        QCOMPARE(window->status(), DetailWindowStatus::missing());
        QCOMPARE(window->missingText()->text(), u"Alpha Tool is no longer installed"_s);
        QVERIFY(!window->reportAction()->isVisible());
        QVERIFY(!window->favouriteAction()->isVisible());
        QVERIFY(!window->moreButton()->isVisible());
        QVERIFY(window->subtitleLine()->isHidden());
        // The command stays registered, but disabled.
        QVERIFY(windows.router.reportCommand());
        QVERIFY(!reportCommandEnabled(windows.router));
    }

    void pathNeverHeld_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");

        QTest::newRow("plain") << u"Gamma"_s << u"Gamma"_s;
        // The title shows the stored form of the name, which lacks the override character.
        QTest::newRow("right-to-left override is taken out")
            << HostileTexts::reversed() << HostileTexts::reversedAsStored();
    }

    // A path the store never held: the window's title is the bundle's file name.
    void pathNeverHeld()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);

        Windows windows(*m_backend);
        // The library is loaded before opening, so the window knows at once that the path is
        // missing.
        QVERIFY(windows.library.load());
        // The path's file name, without .app, becomes the title.
        const auto window = windows.open(u"/Applications/"_s + name + u".app"_s);
        QVERIFY(activate(*window));
        QCOMPARE(window->status(), DetailWindowStatus::missing());
        QCOMPARE(window->windowTitle(), title);
        QCOMPARE(window->titleLine()->fullText(), title);
        QCOMPARE(window->missingText()->text(), title + u" is no longer installed"_s);
        QCOMPARE(shownPage(*window), window->missingState());
    }

    void toolbar_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<std::optional<int>>("macOSMajor");
        QTest::addColumn<bool>("libraryButtons");
        QTest::addColumn<bool>("reportable");
        QTest::addColumn<QString>("reportHelp");

        const QString defaultHelp = u"Submit a compatibility report for this app"_s;
        QTest::newRow("matched") << alphaPath << std::optional(14) << true << true << defaultHelp;
        // Beta can be reported, but has no favourite, watch or web page controls.
        QTest::newRow("not in the catalog") << betaPath << std::optional(14) << false << true << defaultHelp;
        // Release 99 is not in the table, so reporting is refused with this help.
        QTest::newRow("a release the table lacks") << alphaPath << std::optional(99) << true << false
                                                   << u"This macOS version isn’t in the catalog yet."_s;
        // No macOS major means not on macOS, so reporting is refused.
        QTest::newRow("not on macOS") << alphaPath << std::optional<int>() << true << false
                                      << u"Reports are sent from the Mac that runs the app."_s;
    }

    // The toolbar, the menu's report command and the pane's focus, for the running release.
    void toolbar()
    {
        QFETCH(QString, path);
        QFETCH(std::optional<int>, macOSMajor);
        QFETCH(bool, libraryButtons);
        QFETCH(bool, reportable);
        QFETCH(QString, reportHelp);

        Windows windows(*m_backend);
        // The machine's release is set before the load, so the window reads it when it builds its
        // controls.
        windows.local.facts->macOSMajor = macOSMajor;
        QVERIFY(windows.library.load());
        const auto window = windows.open(path);
        QVERIFY(activate(*window));

        QVERIFY(window->reportAction()->isVisible());
        QCOMPARE(window->reportAction()->isEnabled(), reportable);
        QCOMPARE(window->reportAction()->toolTip(), reportHelp);
        QCOMPARE(reportCommandEnabled(windows.router), reportable);
        QCOMPARE(window->favouriteAction()->isVisible(), libraryButtons);
        QCOMPARE(window->watchAction()->isVisible(), libraryButtons);
        // The web page action exists only for a catalog match.
        QCOMPARE(window->webPageAction() != nullptr, libraryButtons);
        QVERIFY(window->showInFinderAction()->isVisible());
        const QString focus = window->detailView()->inputs().focusKey;
        // On release 14 the focus key is that release; otherwise it falls back to the first key of
        // the version table.
        QCOMPARE(focus, macOSMajor == 14 ? u"macos14"_s : MacOSVersionTable::allKeys().constFirst());

        // Show in Finder reveals the window's own bundle path through the workspace.
        window->showInFinderAction()->trigger();
        QCOMPARE(windows.workspace->revealedFiles, QStringList{path});
        // Only a matched app has the web page action, which opens its page on the configured site.
        if (QAction *page = window->webPageAction()) {
            page->trigger();
            QCOMPARE(windows.workspace->openedURLs.size(), 1);
            QCOMPARE(windows.workspace->openedURLs.constFirst().toString(),
                     u"https://quillmarten.example/app/alpha-tool"_s);
        }
    }

    void favouriteAndWatch_data()
    {
        QTest::addColumn<bool>("byKeys");
        QTest::newRow("clicked") << false;
        // No menu item reaches them: they take the focus, and Space presses them.
        QTest::newRow("Space on the focused button") << true;
    }

    // Signed in, the favourite and watch buttons toggle through the library at once and show the
    // store's sets.
    void favouriteAndWatch()
    {
        // Selects clicking or Space on the focused button for both toggles.
        QFETCH(bool, byKeys);

        Windows windows(*m_backend);
        QVERIFY(windows.library.load());
        // Signing in before opening lets the toggles act without a sign-in sheet.
        windows.signIn();
        const auto window = windows.open(alphaPath);
        QVERIFY(activate(*window));
        QCOMPARE(window->favouriteAction()->text(), u"Favourite"_s);
        QCOMPARE(window->favouriteAction()->toolTip(), u"Add to favourites"_s);
        QCOMPARE(window->watchAction()->text(), u"Watch"_s);
        QCOMPARE(window->watchAction()->toolTip(), u"Watch for updates"_s);

        for (QAction *toggle : {window->favouriteAction(), window->watchAction()}) {
            // The toolbar's button for each action must be a tab stop, since only the keyboard
            // path reaches it without a mouse.
            QWidget *button = window->toolBar()->widgetForAction(toggle);
            QVERIFY(tabStops(*window).contains(button));
            if (byKeys) {
                button->setFocus(Qt::TabFocusReason);
                QTest::keyClick(button, Qt::Key_Space);
            } else {
                QTest::mouseClick(button, Qt::LeftButton);
            }
        }
        // The texts follow the store's favourite and watch sets, which may change on a later turn
        // of the event loop, hence the waits.
        QTRY_COMPARE(window->favouriteAction()->text(), u"Favourited"_s);
        QCOMPARE(window->favouriteAction()->toolTip(), u"Remove from favourites"_s);
        QTRY_COMPARE(window->watchAction()->text(), u"Watching"_s);
        QCOMPARE(window->watchAction()->toolTip(), u"Stop watching for updates"_s);
        // The pane's inputs carry the same favourite and watch state.
        QVERIFY(window->detailView()->inputs().isFavourite);
        QVERIFY(window->detailView()->inputs().isWatching);
    }

    // Whatever control holds the keyboard focus looks focused, in the window and in its two
    // sheets, without a Tab pressed first.
    void everyControlShowsItsFocus()
    {
        Windows windows(*m_backend);
        QVERIFY(windows.library.load());
        const auto window = windows.open(alphaPath);
        QVERIFY(activate(*window));
        // Lists the names of tab stops without a focus frame; the message shows them if any.
        QStringList unmarked = controlsWithoutFocusIndicator(tabStops(*window));
        QVERIFY2(unmarked.isEmpty(), qPrintable(unmarked.join(u", "_s)));

        // Signed out, the favourite action opens the sign-in sheet instead of toggling.
        window->favouriteAction()->trigger();
        QDialog *signIn = window->sheets().sheet();
        QVERIFY(signIn && QTest::qWaitForWindowActive(signIn));
        const QList<QWidget *> signInControls = tabStops(*signIn);
        QVERIFY(signInControls.contains(window->sheets().loginView()->emailField()));
        unmarked = controlsWithoutFocusIndicator(signInControls);
        QVERIFY2(unmarked.isEmpty(), qPrintable(unmarked.join(u", "_s)));
        // Cancelling closes the sheet before the report sheet is opened.
        QTest::mouseClick(window->sheets().loginView()->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!window->sheets().sheet());

        // Signed in, the report action opens the report sheet in this window.
        windows.signIn();
        window->reportAction()->trigger();
        QDialog *report = window->sheets().sheet();
        QVERIFY(report && window->sheets().reportSheet() && QTest::qWaitForWindowActive(report));
        unmarked = controlsWithoutFocusIndicator(tabStops(*report));
        QVERIFY2(unmarked.isEmpty(), qPrintable(unmarked.join(u", "_s)));
    }

    void tabFollowsReadingOrder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QStringList>("controls"); // from the "More" button round to it
        QTest::addColumn<bool>("scrolls");         // the cards are taller than the window

        const auto card = [](const QString &title) -> QString {
            return u"Quillmarten::DisclosureHeader \""_s + title + u'"';
        };
        const auto toolbar = [](const QString &button) -> QString {
            return u"QToolButton \""_s + button + u'"';
        };
        const QString page = u"Quillmarten::LinkButton \"View on Quillmarten\""_s;
        // Signed out there is no Your Reports card; the cards are taller than the window, so it
        // scrolls.
        QTest::newRow("matched, signed out")
            << alphaPath << false << QStringList{card(u"General"_s),
                                                 card(u"Storage breakdown"_s),
                                                 card(u"Compatibility"_s),
                                                 card(u"Details"_s),
                                                 page,
                                                 toolbar(u"Favourite"_s),
                                                 toolbar(u"Watch"_s),
                                                 toolbar(u"More"_s)}
            << true;
        // Signing in adds Your Reports between Compatibility and Details.
        QTest::newRow("matched, signed in")
            << alphaPath << true
            << QStringList{card(u"General"_s),      card(u"Storage breakdown"_s), card(u"Compatibility"_s),
                           card(u"Your Reports"_s), card(u"Details"_s),           page,
                           toolbar(u"Favourite"_s), toolbar(u"Watch"_s),          toolbar(u"More"_s)}
            << true;
        // Beta has no catalog record, so Compatibility, Your Reports, the page link and the
        // favourite and watch buttons are absent, and nothing scrolls.
        QTest::newRow("not in the catalog") << betaPath << false
                                            << QStringList{card(u"General"_s), card(u"Storage breakdown"_s),
                                                           card(u"Details"_s), toolbar(u"More"_s)}
                                            << false;
    }

    // Tab reads the window as it shows it: the toolbar's favourite, watch and "More" buttons,
    // then the cards from top to bottom and the link to the catalog's page last, however the
    // cards were made; each control scrolls into view as it takes the focus. Shift+Tab goes the
    // same way back.
    void tabFollowsReadingOrder()
    {
        QFETCH(QString, path);
        QFETCH(bool, signedIn);
        QFETCH(QStringList, controls);
        QFETCH(bool, scrolls);

        Windows windows(*m_backend);
        QVERIFY(windows.library.load());
        if (signedIn)
            windows.signIn();
        const auto window = windows.open(path);
        // At 360 high the matched cards overflow and the pane scrolls.
        window->resize(460, 360);
        QVERIFY(activate(*window));
        // New facts make the General card's content anew, after the cards below it.
        AppInfoService &facts = windows.library.store->appInfoService();
        // Copies the current info, changes the size of this path to 4,200,000 bytes, and emits the
        // whole map as a change.
        AppInfoMap infoByPath = facts.infoByPath();
        AppInfo info = infoByPath.value(path);
        info.sizeBytes = 4'200'000;
        infoByPath.insert(path, info);
        Q_EMIT facts.infoByPathChanged(infoByPath);
        // Waits until the pane's row carries a size.
        QTRY_VERIFY(window->detailView()->inputs().row.info &&
                    window->detailView()->inputs().row.info->sizeBytes);
        // The content made anew shows on a later turn of the event loop.
        const auto storageRowShown = [&] {
            const QList<QAbstractButton *> buttons =
                window->detailView()->generalSection()->findChildren<QAbstractButton *>();
            return std::any_of(buttons.begin(), buttons.end(), [](const QAbstractButton *button) {
                return button->text() == u"Storage breakdown"_s && button->isVisible();
            });
        };
        QTRY_VERIFY(storageRowShown());

        QScrollBar *scroll = window->detailView()->verticalScrollBar();
        // The scroll bar has a range exactly when the data row says the cards overflow.
        QTRY_COMPARE(scroll->maximum() > 0, scrolls);

        // The round starts at More and goes on with Tab until it reaches it again.
        window->moreButton()->setFocus(Qt::TabFocusReason);
        const TabRound forwards = tabRound();
        QCOMPARE(forwards.controls.join(u" | "), controls.join(u" | "));
        // Every control must be scrolled into view when it takes the focus.
        QVERIFY2(forwards.outOfView.isEmpty(), qPrintable(forwards.outOfView.join(u", "_s)));
        // Back from the toolbar, the pane's last control is the first reached.
        scroll->setValue(0);
        const TabRound back = tabRound(true);
        QStringList backwards = back.controls;
        // The backward round also ends at More, so reversing every entry but that last one puts it
        // in the forward order.
        std::reverse(backwards.begin(), backwards.end() - 1);
        QCOMPARE(backwards.join(u" | "), controls.join(u" | "));
        QVERIFY2(back.outOfView.isEmpty(), qPrintable(back.outOfView.join(u", "_s)));
    }

    void storageBreakdownKeepsTheFocus_data()
    {
        QTest::addColumn<bool>("measuredBefore");
        QTest::newRow("measured after the press") << false;
        // The breakdown comes at once, inside the press.
        QTest::newRow("measured before the press") << true;
    }

    // Space on "Storage breakdown" opens it and leaves the focus on it, its focus frame shown,
    // while the breakdown is measured and once it has come; the next Tab goes on to the card
    // under General.
    void storageBreakdownKeepsTheFocus()
    {
        QFETCH(bool, measuredBefore);

        Windows windows(*m_backend);
        // Each walk waits on its pool thread until the test lets it go.
        auto walking = std::make_shared<QSemaphore>();
        auto letGo = std::make_shared<QSemaphore>();
        // Replaces the storage walk with one that blocks on its pool thread until letGo and
        // returns a fixed breakdown.
        windows.library.storage = [walking, letGo](const InstalledApp &) {
            walking->release();
            letGo->acquire();
            return std::optional(StorageBreakdown{1'000, 2'000, 3'000, 4'000});
        };
        // At the end of the test, up to 100 waiting walks are let go so none is left blocked.
        const auto noWalkLeftWaiting = qScopeGuard([letGo] { letGo->release(100); });
        QVERIFY(windows.library.load());
        if (measuredBefore) {
            // One walk is let through, and the storage task for Alpha Tool is run to completion
            // before the window opens.
            letGo->release();
            QVERIFY(runTask(windows.library.store->appInfoService().storage(alphaTool())).succeeded());
        }
        const auto window = windows.open(alphaPath);
        QVERIFY(activate(*window));
        GeneralSection *general = window->detailView()->generalSection();
        // The section has no breakdown until it asks for one.
        QVERIFY(!general->storage());

        window->moreButton()->setFocus(Qt::TabFocusReason);
        // Two Tabs from More: General, then Storage breakdown.
        const QPointer<QWidget> pressed = tabWalk(2).constLast();
        QCOMPARE(controlName(pressed), u"Quillmarten::DisclosureHeader \"Storage breakdown\""_s);
        // Space expands the breakdown; the focus must stay on the pressed header.
        QTest::keyClick(pressed, Qt::Key_Space);
        QVERIFY(general->storageExpansion().isExpanded());
        const auto focusStays = [&] {
            return pressed && QApplication::focusWidget() == pressed && KeyboardFocus::isShown(*pressed);
        };
        QVERIFY2(focusStays(), qPrintable(controlName(QApplication::focusWidget())));
        // Waits up to 5000 ms for the walk to start, then lets it finish.
        if (!measuredBefore) {
            QVERIFY(walking->tryAcquire(1, 5000));
            letGo->release();
        }
        // The breakdown arrives, and the focus must still be on the header with its frame shown.
        QTRY_VERIFY(general->storage());
        QVERIFY2(focusStays(), qPrintable(controlName(QApplication::focusWidget())));

        // The next Tab goes to the card under General.
        QCOMPARE(controlName(tabWalk(1).constFirst()), u"Quillmarten::DisclosureHeader \"Compatibility\""_s);
    }

    // Each window has its own sheets: a request in the detail window opens its sheet there and
    // never over the main window; a cancelled sign-in drops the waiting request, a successful
    // one carries it out.
    void sheetsOpenOnlyInTheirWindow()
    {
        Windows windows(*m_backend);
        QVERIFY(windows.library.load());
        // The main window uses the same services, so a sheet opened in the wrong window would show
        // on its presenter.
        SheetWindow main(SheetWindow::flowOf(windows.services));
        QVERIFY(main.show());
        const auto window = windows.open(alphaPath);
        QVERIFY(activate(*window));

        // Signed out, the favourite request waits in this window's coordinator while the sign-in
        // sheet is open.
        window->favouriteAction()->trigger();
        QVERIFY(window->sheets().loginView());
        QVERIFY(window->coordinator().pendingFavouriteRow());
        QVERIFY(!main.presenter->sheet());
        // Cancelling closes the sheet and drops the waiting favourite.
        QTest::mouseClick(window->sheets().loginView()->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!window->sheets().sheet());
        QTRY_VERIFY(!window->coordinator().pendingFavouriteRow());

        // A sign-in through this window's sheet carries out the favourite it asked for.
        window->favouriteAction()->trigger();
        LoginView *login = window->sheets().loginView();
        QVERIFY(login);
        // Types the local backend's credentials; Return in the password field submits them.
        QTest::keyClicks(login->emailField(), LocalReportFlow::email.toString());
        QTest::keyClicks(login->passwordField(), LocalReportFlow::password.toString());
        QTest::keyClick(login->passwordField(), Qt::Key_Return);
        QTRY_VERIFY(!window->sheets().sheet());
        // After sign-in the account is jane, and the waiting favourite is carried out in this
        // window.
        QCOMPARE(windows.services.auth->account(), std::optional(LocalReportFlow::jane()));
        QTRY_COMPARE(window->favouriteAction()->text(), u"Favourited"_s);
        QVERIFY(!main.presenter->sheet());

        // The window is active again before the router's report command is checked and performed.
        QVERIFY(activate(*window));
        QVERIFY(reportCommandEnabled(windows.router));
        windows.router.reportCommand()->perform();
        QVERIFY(window->sheets().reportSheet());
        QVERIFY(!main.presenter->sheet());
        // The main window's coordinator never got a report target.
        QCOMPARE(main.coordinator.reportTarget(), std::nullopt);

        // Closing the sheet without a report still reloads the pane's reports.
        QTest::keyClick(window->sheets().sheet(), Qt::Key_Escape);
        QTRY_VERIFY(!window->sheets().sheet());
        QCOMPARE(window->coordinator().reportsRefreshToken(), 1);
        QCOMPARE(window->detailView()->inputs().reportsRefreshToken, 1);
    }
};

} // namespace Quillmarten

// Builds a main that runs every private slot of the test class in turn.
QTEST_MAIN(Quillmarten::TestAppDetailWindow)
#include "tst_AppDetailWindow.moc"
