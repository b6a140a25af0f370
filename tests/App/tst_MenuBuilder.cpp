/*
 * Checks the menu bars that MenuBuilder builds: one builder populates a main window's bar, a
 * detail window's bar and a bar of no window, each returning its own MenuBarActions. A Harness
 * wires the builder to a CommandRouter, an auth service, an updater, a list view model and
 * counting callbacks, then opens real windows that publish commands to the router as the program's
 * windows do. bringToFront activates one window and waits until the router has noticed it, because
 * item states follow the router's front window and the list view model it publishes. The tests
 * then read enablement, check marks and texts, press shortcuts and trigger items, and compare
 * against counters, the view model, the workspace and the auth state.
 */
#include "App/MenuBuilder.h"
#include "App/UpdaterViewModel.h"
#include "Backend/AuthService.h"
#include "FakeFirebaseDatabaseClient.h"
#include "FakeWorkspace.h"
#include "HostileTexts.h"
#include "InstalledAppFixture.h"
#include "Inventory/SourceDirectoryStore.h"
#include "LibraryStoreFixture.h"
#include "OfflineAuthClient.h"
#include "PendingCalls.h"
#include "Platform/HttpClient.h"
#include "ProgramFeed.h"
#include "ScriptedUpdateController.h"
#include "TestHttpServer.h"
#include "Updates/AppcastUpdateController.h"
#include "Updates/LiveSparkleAppcastClient.h"
#include "ViewModels/AppListViewModel.h"
#include "ViewModels/CommandRouter.h"
#include "WindowParts.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

// The window, dialog or absence of windows that bringToFront puts in front before a check; each
// value has its own wait in that method.
enum class Front
{
    main,
    detail,
    settings,
    // The settings window, the last one open.
    settingsAlone,
    // A dialog over the main window, which holds that window only, and one that holds them all.
    sheet,
    applicationModal,
    none,
};

// The release key the view model treats as the running system's; choosing Status sorts by this
// release ascending, as byRunningRelease expects.
const QString runningKey = u"macos14"_s;

// Shows and activates the window, then returns whether it became active within Qt Test's wait; the
// callers fold that into their own result.
bool activate(QWidget &window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// Two windows with the program's menus that publish as a main window and a detail window do, and a
// settings window that publishes nothing, over the shared objects of the application.
struct Harness
{
    LibraryStoreFixture library;
    // Built in the constructor over the fixture's database and an offline auth client, before the
    // menus that take it.
    std::shared_ptr<AuthService> auth;
    // Besides routing commands it is the context of the connection on the auth client's state, so
    // that connection ends when the harness does.
    CommandRouter router;
    // Points at the updater's controller when the flag constructor built a scripted one; it stays
    // null with the constructor that takes any controller.
    ScriptedUpdateController *updates = nullptr;
    std::unique_ptr<UpdaterViewModel> updater;
    std::shared_ptr<FakeWorkspace> workspace = std::make_shared<FakeWorkspace>();

    // Answers handed out one per call of the folder chooser, first in, first out; when none are
    // left the chooser returns an empty list, which the menus treat as cancelled.
    QList<QList<QUrl>> chooserAnswers;
    // Counters of each callback and command, read by the tests to see what an item or shortcut
    // actually did.
    int chooserCalls = 0;
    int signOuts = 0;
    int exports = 0;
    int settingsShown = 0;
    int quits = 0;
    int reportsPerformed = 0;
    int detailsOpened = 0;
    int detailReportsPerformed = 0;

    // Declared before the windows, so members are destroyed with the windows and their menu bars
    // first and the builder after them.
    std::unique_ptr<MenuBuilder> menus;
    std::unique_ptr<AppListViewModel> viewModel;
    // Closing them deletes them, as the application's windows are.
    std::unique_ptr<QMainWindow> mainWindow = std::make_unique<QMainWindow>();
    std::unique_ptr<QMainWindow> detailWindow = std::make_unique<QMainWindow>();
    QLabel settingsWindow;
    // A menu bar of no window, as the one bar that serves every window where the system has one.
    QMenuBar sharedBar;
    // The actions that populate returned for each bar; each bar has its own set.
    MenuBarActions mainMenus;
    MenuBarActions detailMenus;
    MenuBarActions sharedMenus;

    MenuLayout layout;
    int mainWindowsShown = 0;

    // Over a scripted updater with this flag.
    explicit Harness(bool canCheckForUpdates = true, MenuLayout layout = MenuLayout::applicationMenu)
        : Harness(std::make_unique<ScriptedUpdateController>(canCheckForUpdates), layout)
    {
        // The delegated constructor handed a ScriptedUpdateController to the updater, so the
        // updater's controller is that object and the cast gives back its type.
        updates = static_cast<ScriptedUpdateController *>(&updater->controller());
    }

    // The order matters: auth and the updater must exist before makeMenus hands them to the
    // builder, and the list view model is made after the menus.
    explicit Harness(std::unique_ptr<UpdateController> controller,
                     MenuLayout layout = MenuLayout::applicationMenu)
        : layout(layout)
    {
        // The offline client works over the fixture's settings, so sign-ins and sign-outs need no
        // network.
        const std::shared_ptr<AuthClient> client = offlineAuthClient(library.defaults);
        auth = std::make_shared<AuthService>(library.database, client);
        // The signed-out state the client reports at once, before the test sets an account.
        QCoreApplication::sendPostedEvents();
        // Every sign-out of the client reports a signed-out state once.
        QObject::connect(client.get(), &AuthClient::stateChanged, &router,
                         [this](const std::optional<AuthUser> &user) {
                             // Only null states count, so signOuts counts signed-out reports; the
                             // initial one was already delivered by sendPostedEvents, before this
                             // connection existed.
                             if (!user)
                                 ++signOuts;
                         });
        updater = std::make_unique<UpdaterViewModel>(std::move(controller));
        makeMenus();
        // The view model reads the library fixture's store and settings, with runningKey as the
        // running release.
        viewModel = std::make_unique<AppListViewModel>(library.make(), runningKey, library.defaults,
                                                       [] { return qreal(2000); });
    }

    // One builder fills three bars; each populate call returns a separate MenuBarActions, so the
    // tests can check that every bar follows the same front window.
    void makeMenus()
    {
        MenuBuilder::Dependencies dependencies;
        dependencies.router = &router;
        dependencies.auth = auth;
        dependencies.updater = updater.get();
        dependencies.workspace = workspace;
        // Counts every call, including those that return nothing; addFolderToScan relies on the
        // count to tell a chooser shown from one skipped.
        dependencies.chooseFolders = [this] {
            ++chooserCalls;
            return chooserAnswers.isEmpty() ? QList<QUrl>() : chooserAnswers.takeFirst();
        };
        dependencies.exportDiagnostics = [this] { ++exports; };
        dependencies.showSettings = [this] { ++settingsShown; };
        dependencies.showMainWindow = [this] { ++mainWindowsShown; };
        dependencies.quit = [this] { ++quits; };
        dependencies.websiteURL = QUrl(u"https://catalog.quillmarten.example"_s);
        dependencies.helpURL = QUrl(u"https://catalog.quillmarten.example/help/mac-app"_s);
        dependencies.feedbackURL = QUrl(u"https://catalog.quillmarten.example/contact"_s);
        dependencies.bugReportURL = QUrl(u"https://catalog.quillmarten.example/contact?bug"_s);
        // Matches the application version set in initTestCase, which the about box and the update
        // feeds compare against.
        dependencies.version = u"2.0.1"_s;
        dependencies.layout = layout;
        menus = std::make_unique<MenuBuilder>(dependencies);
        // Populating happens before the central widgets and sizes are set; the windows are not
        // shown until openWindows.
        mainMenus = menus->populate(*mainWindow->menuBar());
        detailMenus = menus->populate(*detailWindow->menuBar());
        sharedMenus = menus->populate(sharedBar);
        mainWindow->setCentralWidget(new QLabel(u"main"_s));
        detailWindow->setCentralWidget(new QLabel(u"detail"_s));
        mainWindow->resize(400, 300);
        detailWindow->resize(400, 300);
        settingsWindow.resize(200, 100);
    }

    // The main window publishes its list view model and both commands, the detail window its
    // report command.
    bool openWindows(bool reportPossible = true, bool rowSelected = true, bool detailReportPossible = true)
    {
        mainWindow->show();
        detailWindow->show();
        if (!QTest::qWaitForWindowExposed(mainWindow.get()) ||
            !QTest::qWaitForWindowExposed(detailWindow.get()))
            return false;
        // Only the main window publishes the list view model, which enables the View items and the
        // check marks.
        router.setListViewModel(mainWindow->windowHandle(), viewModel.get());
        // Each command carries whether it is possible and what it does; the flags decide the
        // enabled states the tests expect.
        router.setReportCommand(mainWindow->windowHandle(),
                                ReportCommand{{reportPossible, [this] { ++reportsPerformed; }}});
        router.setOpenDetailCommand(mainWindow->windowHandle(),
                                    OpenDetailCommand{{rowSelected, [this] { ++detailsOpened; }}});
        // The detail window publishes only a report command, so in front it enables New Status
        // Report and nothing of the View menu.
        router.setReportCommand(detailWindow->windowHandle(),
                                ReportCommand{{detailReportPossible, [this] { ++detailReportsPerformed; }}});
        return true;
    }

    // Each case waits until the router reflects the new front window: a list view model for the
    // main window, a report command for the detail window, and no front window for the settings
    // window, dialogs or none. Without the wait, the items would still show the previous window.
    bool bringToFront(Front front)
    {
        switch (front) {
        case Front::main:
            return activate(*mainWindow) && QTest::qWaitFor([this] { return router.listViewModel(); });
        case Front::detail:
            return activate(*detailWindow) &&
                   QTest::qWaitFor([this] { return router.reportCommand().has_value(); });
        case Front::settings:
            return activate(settingsWindow) && QTest::qWaitFor([this] { return !router.frontWindow(); });
        case Front::settingsAlone:
            // Deleting both windows leaves the settings window as the last one open.
            mainWindow.reset();
            detailWindow.reset();
            return activate(settingsWindow) && QTest::qWaitFor([this] { return !router.frontWindow(); });
        case Front::sheet:
        case Front::applicationModal: {
            // Parented to the main window, so the dialog goes when that window does; the sheet
            // case blocks only its parent, the application-modal case every window.
            auto *dialog = new QDialog(mainWindow.get());
            dialog->setWindowModality(front == Front::sheet ? Qt::WindowModal : Qt::ApplicationModal);
            dialog->resize(200, 100);
            return activate(*dialog) && QTest::qWaitFor([this] { return !router.frontWindow(); });
        }
        case Front::none:
            // The last windows are closed: only the shared menu bar is left.
            mainWindow.reset();
            detailWindow.reset();
            return QTest::qWaitFor([] { return !QGuiApplication::focusWindow(); }) && !router.frontWindow();
        }
        // Reached only for a value outside the enumeration.
        return false;
    }
};

// The items that act on the window in front, by name.
QHash<QString, QAction *> windowItems(const MenuBarActions &menus)
{
    // The keys are the names used in the enabled lists of enabledForTheWindowInFront_data; the
    // filter and sort entries are their submenus' own actions.
    return {
        {u"rescan"_s, menus.rescan},
        {u"refresh"_s, menus.refreshCatalog},
        {u"report"_s, menus.newStatusReport},
        {u"open"_s, menus.openInNewWindow},
        {u"addFolder"_s, menus.addFolder},
        {u"compatibility"_s, menus.compatibilityLens},
        {u"info"_s, menus.infoLens},
        {u"filter"_s, menus.filterMenu->menuAction()},
        {u"onlyMatched"_s, menus.showOnlyMatched},
        {u"sort"_s, menus.sortMenu->menuAction()},
        {u"sidebar"_s, menus.toggleSidebar},
        {u"inspector"_s, menus.showInspector},
    };
}

// The items that work whatever window is in front.
QList<QAction *> applicationItems(const MenuBarActions &menus)
{
    // Twelve items that must stay enabled whichever window, dialog or none is in front.
    return {menus.about,      menus.checkForUpdates, menus.settings,
            menus.quit,       menus.signIn,          menus.closeWindow,
            menus.mainWindow, menus.support,         menus.exportDiagnostics,
            menus.website,    menus.feedback,        menus.reportBug};
}

// Collects checked texts in a fixed order: the six items as listed, then the filter scopes in
// their order. The expected lists follow it, for example "as Compatibility", "Show Only Matched
// Apps", "Name", "Show Inspector", "All apps".
QStringList checkedNames(const MenuBarActions &menus)
{
    QStringList checked;
    const QList<QAction *> items = {menus.compatibilityLens, menus.infoLens,     menus.showOnlyMatched,
                                    menus.sortByName,        menus.sortByStatus, menus.showInspector};
    QList<QAction *> all = items;
    all.append(menus.filterScopes);
    for (QAction *item : all) {
        if (item->isChecked())
            checked.append(item->text());
    }
    return checked;
}

// Closes the modal dialog that the next action opens, once it shows, after handing it to look.
void closeNextModalDialog(std::function<void(QMessageBox &)> look)
{
    // Queued before the action runs, so it fires from inside the modal dialog's own event loop
    // once the dialog shows; rejecting the box ends that loop and lets the trigger call return.
    QTimer::singleShot(0, [look = std::move(look)] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        look(*box);
        box->reject();
    });
}

// Closes the modal dialog that the next action opens, once it shows, and keeps its text.
void closeNextModalDialog(QString *text)
{
    // Joins the title and the text with a newline, so aboutBox can check the title as the first
    // line.
    closeNextModalDialog([text](QMessageBox &box) { *text = box.windowTitle() + u'\n' + box.text(); });
}

// The first visible top-level message box, or nullptr; the update result box is not modal, so the
// tests find it this way after the trigger returns.
QMessageBox *openUpdateResult()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

// Local file URLs named folder0 up to folder(count-1) under base; for example base "/a" and count
// 2 give /a/folder0 and /a/folder1.
QList<QUrl> folders(const QString &base, int count)
{
    QList<QUrl> list;
    for (int index = 0; index < count; ++index)
        list.append(QUrl::fromLocalFile(base + u"/folder%1"_s.arg(index)));
    return list;
}

} // namespace

class MenuBuilderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Set to the same version as the builder's dependencies, so the about box and the update
    // checks see one version.
    void initTestCase() { QCoreApplication::setApplicationVersion(u"2.0.1"_s); }

    void cleanup()
    {
        // An update result left open by a failed test.
        while (QMessageBox *box = openUpdateResult())
            delete box;
    }

    // The default harness uses the application-menu layout, which puts a menu titled with the
    // program's name first; separators are compared as "-".
    void menusInTheirOrder()
    {
        Harness harness;
        QStringList titles;
        for (QAction *menu : harness.mainWindow->menuBar()->actions())
            titles.append(menu->text());
        QCOMPARE(titles, (QStringList{u"Quillmarten"_s, u"&File"_s, u"&View"_s, u"&Account"_s, u"&Window"_s,
                                      u"&Help"_s}));

        const auto texts = [](QMenu *menu) {
            QStringList list;
            for (QAction *item : menu->actions())
                list.append(item->isSeparator() ? u"-"_s : item->text());
            return list;
        };
        QCOMPARE(texts(harness.mainWindow->menuBar()->actions().at(0)->menu()),
                 (QStringList{u"About Quillmarten"_s, u"Check for Updates…"_s, u"-"_s, u"Settings…"_s, u"-"_s,
                              u"Quit Quillmarten"_s}));
        QCOMPARE(texts(harness.mainMenus.fileMenu),
                 (QStringList{u"Rescan Applications"_s, u"Refresh Catalog"_s, u"-"_s, u"New Status Report…"_s,
                              u"Open in New Window"_s, u"-"_s, u"Add Folder to Scan…"_s, u"-"_s,
                              u"Close Window"_s}));
        QCOMPARE(texts(harness.mainMenus.viewMenu),
                 (QStringList{u"as Compatibility"_s, u"as Info"_s, u"-"_s, u"Filter by Status"_s,
                              u"Show Only Matched Apps"_s, u"Sort By"_s, u"-"_s, u"Show Sidebar"_s,
                              u"Show Inspector"_s}));
        QCOMPARE(texts(harness.mainMenus.windowMenu), QStringList{u"Main Window"_s});
        QCOMPARE(texts(harness.mainMenus.filterMenu),
                 (QStringList{u"All apps"_s, u"Works fine"_s, u"Some problems"_s, u"Doesn't work"_s,
                              u"Unknown / No reports"_s}));
        QCOMPARE(texts(harness.mainMenus.sortMenu), (QStringList{u"Name"_s, u"Status"_s}));
        QCOMPARE(texts(harness.mainMenus.helpMenu),
                 (QStringList{u"Quillmarten Support"_s, u"Export Diagnostics…"_s, u"-"_s,
                              u"Quillmarten Website"_s, u"Submit Feedback…"_s, u"Report a Bug…"_s}));
    }

    // The main window always enables rescan, refresh, add folder and the View items, and adds
    // report and open when its commands allow them; the detail window enables at most report; the
    // settings window and no window enable none of the window items.
    void enabledForTheWindowInFront_data()
    {
        QTest::addColumn<Front>("front");
        QTest::addColumn<bool>("reportPossible");
        QTest::addColumn<bool>("rowSelected");
        QTest::addColumn<QStringList>("enabled");

        const QStringList view{u"compatibility"_s, u"info"_s,    u"filter"_s,   u"onlyMatched"_s,
                               u"sort"_s,          u"sidebar"_s, u"inspector"_s};
        const QStringList mainAlways = QStringList{u"rescan"_s, u"refresh"_s, u"addFolder"_s} + view;
        QTest::newRow("main window") << Front::main << true << true
                                     << mainAlways + QStringList{u"report"_s, u"open"_s};
        QTest::newRow("main window, the selected app cannot be reported")
            << Front::main << false << true << mainAlways + QStringList{u"open"_s};
        QTest::newRow("main window, nothing selected") << Front::main << false << false << mainAlways;
        QTest::newRow("detail window") << Front::detail << true << true << QStringList{u"report"_s};
        QTest::newRow("detail window, its app cannot be reported")
            << Front::detail << false << true << QStringList{};
        QTest::newRow("settings window") << Front::settings << true << true << QStringList{};
        QTest::newRow("no window") << Front::none << true << true << QStringList{};
    }

    // The detail window's report flag is the same as the main window's in this test.
    void enabledForTheWindowInFront()
    {
        QFETCH(Front, front);
        QFETCH(bool, reportPossible);
        QFETCH(bool, rowSelected);
        QFETCH(QStringList, enabled);

        Harness harness;
        QVERIFY(harness.openWindows(reportPossible, rowSelected, reportPossible));
        QVERIFY(harness.bringToFront(front));

        // Every menu bar shows the state of the window in front.
        QList<const MenuBarActions *> bars{&harness.sharedMenus};
        // With no window the two window bars are gone with their windows, so only the shared bar
        // is checked.
        if (front != Front::none)
            bars += {&harness.mainMenus, &harness.detailMenus};
        for (const MenuBarActions *menus : bars) {
            const QHash<QString, QAction *> items = windowItems(*menus);
            for (auto item = items.cbegin(); item != items.cend(); ++item)
                QVERIFY2(item.value()->isEnabled() == enabled.contains(item.key()), qPrintable(item.key()));
            // Application items must be enabled in every case, including the Check for Updates
            // item, since the default harness's updater can check.
            for (QAction *item : applicationItems(*menus))
                QVERIFY2(item->isEnabled(), qPrintable(item->text()));
        }
    }

    // Rescan needs the main window's list view model, so it flips as the front window changes from
    // the detail window to the main window.
    void followsTheWindowThatComesToTheFront()
    {
        Harness harness;
        QVERIFY(harness.openWindows());
        QVERIFY(harness.bringToFront(Front::detail));
        QVERIFY(!harness.mainMenus.rescan->isEnabled());
        QVERIFY(harness.bringToFront(Front::main));
        QVERIFY(harness.mainMenus.rescan->isEnabled());

        // A command published anew reaches the menus at once.
        harness.router.setOpenDetailCommand(harness.mainWindow->windowHandle(),
                                            OpenDetailCommand{{false, [] {}}});
        // No event loop runs between publishing and this check, so the router must update the
        // items synchronously; a withdrawn command also leaves the item disabled.
        QVERIFY(!harness.mainMenus.openInNewWindow->isEnabled());
        harness.router.setOpenDetailCommand(harness.mainWindow->windowHandle(), std::nullopt);
        QVERIFY(!harness.mainMenus.openInNewWindow->isEnabled());
    }

    void checkedForTheListState_data()
    {
        QTest::addColumn<std::function<void(AppListViewModel &)>>("arrange");
        QTest::addColumn<QStringList>("checked");

        using Arrange = std::function<void(AppListViewModel &)>;
        using Field = AppRowComparator::Field;
        // Builds an arrangement that sorts descending by a single field.
        const auto sortedBy = [](Field field) {
            return Arrange([field](AppListViewModel &model) {
                model.setSortOrder({{field, Qt::DescendingOrder}});
            });
        };
        // The row names give the state; the expected check marks follow checkedNames's fixed
        // order.
        QTest::newRow("as it starts") << Arrange([](AppListViewModel &) {})
                                      << QStringList{u"as Compatibility"_s, u"Name"_s, u"All apps"_s};
        QTest::newRow("information lens")
            << Arrange([](AppListViewModel &model) { model.setLens(TableLens::info); })
            << QStringList{u"as Info"_s, u"Name"_s, u"All apps"_s};
        QTest::newRow("a status scope") << Arrange([](AppListViewModel &model) {
            model.setSelection(SidebarItem::scope(StatusScope::doesntWork));
        }) << QStringList{u"as Compatibility"_s, u"Name"_s, u"Doesn't work"_s};
        // Library and inventory selections are not status scopes, so the filter menu still checks
        // All apps.
        QTest::newRow("favourites") << Arrange([](AppListViewModel &model) {
            model.setSelection(SidebarItem::library(LibraryFilter::favourites));
        }) << QStringList{u"as Compatibility"_s, u"Name"_s, u"All apps"_s};
        QTest::newRow("updates available") << Arrange([](AppListViewModel &model) {
            model.setSelection(SidebarItem::inventory(InventoryFilter::updatesAvailable));
        }) << QStringList{u"as Compatibility"_s, u"Name"_s, u"All apps"_s};
        // A sort by any release's verdict checks Status, while a sort by installed version or no
        // sort order checks Name.
        QTest::newRow("sorted by another release")
            << sortedBy(Field::version(u"macos13"_s))
            << QStringList{u"as Compatibility"_s, u"Status"_s, u"All apps"_s};
        QTest::newRow("sorted by installed version")
            << sortedBy(Field::installedVersion())
            << QStringList{u"as Compatibility"_s, u"Name"_s, u"All apps"_s};
        QTest::newRow("no sort order") << Arrange([](AppListViewModel &model) { model.setSortOrder({}); })
                                       << QStringList{u"as Compatibility"_s, u"Name"_s, u"All apps"_s};
        QTest::newRow("only matched apps, inspector shown")
            << Arrange([](AppListViewModel &model) {
                   model.setShowsOnlyMatched(true);
                   model.setInspectorPresented(true);
               })
            << QStringList{u"as Compatibility"_s, u"Show Only Matched Apps"_s, u"Name"_s, u"Show Inspector"_s,
                           u"All apps"_s};
    }

    // Checks the marks with the main window in front after the arrangement, then again with the
    // settings window in front.
    void checkedForTheListState()
    {
        QFETCH(std::function<void(AppListViewModel &)>, arrange);
        QFETCH(QStringList, checked);

        Harness harness;
        QVERIFY(harness.openWindows());
        QVERIFY(harness.bringToFront(Front::main));
        arrange(*harness.viewModel);
        QCOMPARE(checkedNames(harness.mainMenus), checked);

        // Without a list view model in front nothing is checked but the defaults.
        QVERIFY(harness.bringToFront(Front::settings));
        // With no list view model in front the lens and toggle items drop their marks, while the
        // sort and filter menus keep Name and All apps.
        QCOMPARE(checkedNames(harness.mainMenus), (QStringList{u"Name"_s, u"All apps"_s}));
    }

    // Each row arranges the view model, names the item to choose, tests the view model after the
    // choice and lists the marks then expected.
    void choosingViewItems_data()
    {
        QTest::addColumn<std::function<void(AppListViewModel &)>>("arrange");
        QTest::addColumn<QString>("item");
        QTest::addColumn<std::function<bool(const AppListViewModel &)>>("outcome");
        QTest::addColumn<QStringList>("checked");

        using Arrange = std::function<void(AppListViewModel &)>;
        using Outcome = std::function<bool(const AppListViewModel &)>;
        using Field = AppRowComparator::Field;
        const QList<AppRowComparator> byName{{Field::name(), Qt::AscendingOrder}};
        const QList<AppRowComparator> byRunningRelease{{Field::version(runningKey), Qt::AscendingOrder}};

        QTest::newRow("a status scope ends a favourites selection") << Arrange([](AppListViewModel &model) {
            model.setSelection(SidebarItem::library(LibraryFilter::favourites));
        }) << u"Works fine"_s << Outcome([](const AppListViewModel &model) {
            return model.selection() == SidebarItem::scope(StatusScope::worksFine);
        }) << QStringList{u"as Compatibility"_s, u"Name"_s, u"Works fine"_s};
        // Choosing Status after a sort by another release sorts by the running release ascending.
        QTest::newRow("status sorts by the focus release") << Arrange([](AppListViewModel &model) {
            model.setSortOrder({{AppRowComparator::Field::version(u"macos13"_s), Qt::DescendingOrder}});
        }) << u"Status"_s << Outcome([byRunningRelease](const AppListViewModel &model) {
            return model.sortOrder() == byRunningRelease;
        }) << QStringList{u"as Compatibility"_s, u"Status"_s, u"All apps"_s};
        // Choosing Name drops every key of a two-field order and leaves a single ascending sort by
        // name.
        QTest::newRow("name replaces the whole sort order") << Arrange([](AppListViewModel &model) {
            model.setSortOrder({{AppRowComparator::Field::size(), Qt::DescendingOrder},
                                {AppRowComparator::Field::name(), Qt::DescendingOrder}});
        }) << u"Name"_s << Outcome([byName](const AppListViewModel &model) {
            return model.sortOrder() == byName;
        }) << QStringList{u"as Compatibility"_s, u"Name"_s, u"All apps"_s};
        // Changing the lens resets the sort order to name ascending, while choosing the lens
        // already shown keeps the order as it was.
        QTest::newRow("another lens resets the sort order")
            << Arrange([byRunningRelease](AppListViewModel &model) { model.setSortOrder(byRunningRelease); })
            << u"as Info"_s << Outcome([byName](const AppListViewModel &model) {
                   return model.lens() == TableLens::info && model.sortOrder() == byName;
               })
            << QStringList{u"as Info"_s, u"Name"_s, u"All apps"_s};
        QTest::newRow("the lens shown changes nothing")
            << Arrange([byRunningRelease](AppListViewModel &model) { model.setSortOrder(byRunningRelease); })
            << u"as Compatibility"_s << Outcome([byRunningRelease](const AppListViewModel &model) {
                   return model.lens() == TableLens::compatibility && model.sortOrder() == byRunningRelease;
               })
            << QStringList{u"as Compatibility"_s, u"Status"_s, u"All apps"_s};
        QTest::newRow("only matched apps")
            << Arrange([](AppListViewModel &) {}) << u"Show Only Matched Apps"_s
            << Outcome([](const AppListViewModel &model) { return model.showsOnlyMatched(); })
            << QStringList{u"as Compatibility"_s, u"Show Only Matched Apps"_s, u"Name"_s, u"All apps"_s};
        QTest::newRow("all apps again")
            << Arrange([](AppListViewModel &model) { model.setShowsOnlyMatched(true); })
            << u"Show Only Matched Apps"_s
            << Outcome([](const AppListViewModel &model) { return !model.showsOnlyMatched(); })
            << QStringList{u"as Compatibility"_s, u"Name"_s, u"All apps"_s};
        QTest::newRow("inspector shown")
            << Arrange([](AppListViewModel &) {}) << u"Show Inspector"_s
            << Outcome([](const AppListViewModel &model) { return model.isInspectorPresented(); })
            << QStringList{u"as Compatibility"_s, u"Name"_s, u"Show Inspector"_s, u"All apps"_s};
        QTest::newRow("inspector hidden")
            << Arrange([](AppListViewModel &model) { model.setInspectorPresented(true); })
            << u"Show Inspector"_s
            << Outcome([](const AppListViewModel &model) { return !model.isInspectorPresented(); })
            << QStringList{u"as Compatibility"_s, u"Name"_s, u"All apps"_s};
        QTest::newRow("sidebar hidden")
            << Arrange([](AppListViewModel &) {}) << u"Show Sidebar"_s
            << Outcome([](const AppListViewModel &model) { return !model.isSidebarPresented(); })
            << QStringList{u"as Compatibility"_s, u"Name"_s, u"All apps"_s};
        QTest::newRow("sidebar shown again")
            << Arrange([](AppListViewModel &model) { model.setSidebarPresented(false); }) << u"Show Sidebar"_s
            << Outcome([](const AppListViewModel &model) { return model.isSidebarPresented(); })
            << QStringList{u"as Compatibility"_s, u"Name"_s, u"All apps"_s};
    }

    // The item is looked up among the View menu's items, the filter scopes and the sort menu's
    // items by exact text; the first match is triggered.
    void choosingViewItems()
    {
        QFETCH(std::function<void(AppListViewModel &)>, arrange);
        QFETCH(QString, item);
        QFETCH(std::function<bool(const AppListViewModel &)>, outcome);
        QFETCH(QStringList, checked);

        Harness harness;
        QVERIFY(harness.openWindows());
        QVERIFY(harness.bringToFront(Front::main));
        arrange(*harness.viewModel);
        QList<QAction *> items = harness.mainMenus.viewMenu->actions();
        items.append(harness.mainMenus.filterScopes);
        items.append(harness.mainMenus.sortMenu->actions());
        const auto chosen =
            std::find_if(items.cbegin(), items.cend(), [&](QAction *a) { return a->text() == item; });
        QVERIFY(chosen != items.cend());
        (*chosen)->trigger();
        QVERIFY(outcome(*harness.viewModel));
        QCOMPARE(checkedNames(harness.mainMenus), checked);
        // Every menu bar shows the window in front.
        QCOMPARE(checkedNames(harness.detailMenus), checked);
    }

    void shortcuts_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("item");

        QTest::newRow("rescan") << QKeySequence(u"Ctrl+R"_s) << u"Rescan Applications"_s;
        QTest::newRow("refresh") << QKeySequence(u"Ctrl+Shift+R"_s) << u"Refresh Catalog"_s;
        QTest::newRow("new report") << QKeySequence(u"Ctrl+N"_s) << u"New Status Report…"_s;
        QTest::newRow("open in new window") << QKeySequence(u"Ctrl+O"_s) << u"Open in New Window"_s;
        QTest::newRow("add folder") << QKeySequence(u"Ctrl+Shift+O"_s) << u"Add Folder to Scan…"_s;
        QTest::newRow("compatibility lens") << QKeySequence(u"Ctrl+1"_s) << u"as Compatibility"_s;
        QTest::newRow("information lens") << QKeySequence(u"Ctrl+2"_s) << u"as Info"_s;
        QTest::newRow("inspector") << QKeySequence(u"Ctrl+Alt+I"_s) << u"Show Inspector"_s;
        QTest::newRow("settings") << QKeySequence(u"Ctrl+,"_s) << u"Settings…"_s;
        QTest::newRow("quit") << QKeySequence(u"Ctrl+Q"_s) << u"Quit Quillmarten"_s;
        QTest::newRow("close window") << QKeySequence(QKeySequence::Close) << u"Close Window"_s;
        QTest::newRow("sidebar") << QKeySequence(u"F9"_s) << u"Show Sidebar"_s;
        QTest::newRow("main window") << QKeySequence(u"Ctrl+0"_s) << u"Main Window"_s;
    }

    // The one empty answer lets the Add Folder shortcut reach a chooser that returns nothing; the
    // spy then requires exactly one trigger per key sequence.
    void shortcuts()
    {
        QFETCH(QKeySequence, keys);
        QFETCH(QString, item);

        Harness harness;
        harness.chooserAnswers.append(QList<QUrl>());
        QVERIFY(harness.openWindows());
        QVERIFY(harness.bringToFront(Front::main));
        QAction *target = actionWithText(harness.mainWindow->menuBar(), item);
        QVERIFY(target);
        QSignalSpy triggered(target, &QAction::triggered);
        QTest::keySequence(harness.mainWindow.get(), keys);
        QCOMPARE(triggered.size(), 1);
    }

    // The application items live as long as their menu bar in both layouts: on macOS in the File
    // menu, from where the system takes them into its application menu, elsewhere in a menu of
    // their own. The menus keep them current on every change of the account and the updater.
    void everyItemLivesInItsMenuBar_data()
    {
        // The two layouts differ in the menus shown, the Close item's text and the sidebar item's
        // text.
        QTest::addColumn<MenuLayout>("layout");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("closeWindow");
        QTest::addColumn<QString>("sidebar");

        QTest::newRow("macOS") << MenuLayout::macOS
                               << QStringList{u"&File"_s, u"&View"_s, u"&Account"_s, u"&Window"_s, u"&Help"_s}
                               << u"Close"_s << u"Hide Sidebar"_s;
        QTest::newRow("application menu")
            << MenuLayout::applicationMenu
            << QStringList{u"Quillmarten"_s, u"&File"_s, u"&View"_s, u"&Account"_s, u"&Window"_s, u"&Help"_s}
            << u"Close Window"_s << u"Show Sidebar"_s;
    }

    // The harness starts with an updater that cannot check, so the report(true) below must enable
    // Check for Updates in every bar.
    void everyItemLivesInItsMenuBar()
    {
        QFETCH(MenuLayout, layout);
        QFETCH(QStringList, titles);
        QFETCH(QString, closeWindow);
        QFETCH(QString, sidebar);

        Harness harness(false, layout);
        QVERIFY(harness.openWindows());
        QVERIFY(harness.bringToFront(Front::main));
        QStringList shownTitles;
        for (QAction *menu : harness.mainWindow->menuBar()->actions())
            shownTitles.append(menu->text());
        QCOMPARE(shownTitles, titles);
        // Only the macOS layout builds no application menu.
        QCOMPARE(harness.mainMenus.applicationMenu == nullptr, layout == MenuLayout::macOS);
        QCOMPARE(harness.mainMenus.closeWindow->text(), closeWindow);
        QCOMPARE(harness.mainMenus.toggleSidebar->text(), sidebar);

        // Every item is alive after the account and the updater changed, and in a menu of its bar.
        harness.auth->setAccount(UserAccount{u"uid-1"_s, u"jane"_s});
        harness.updates->report(true);
        harness.auth->setAccount(std::nullopt);
        for (const MenuBarActions *menus : {&harness.mainMenus, &harness.detailMenus, &harness.sharedMenus}) {
            QList<QAction *> reachable;
            // The parent of the File menu is its menu bar; the items reachable are those of each
            // top menu plus one level of submenus.
            for (QAction *menu : menus->fileMenu->parentWidget()->actions()) {
                reachable.append(menu->menu()->actions());
                for (QAction *item : menu->menu()->actions()) {
                    if (item->menu())
                        reachable.append(item->menu()->actions());
                }
            }
            for (QAction *item : applicationItems(*menus))
                QVERIFY2(reachable.contains(item), qPrintable(item->text()));
            for (QAction *item : windowItems(*menus))
                QVERIFY2(reachable.contains(item), qPrintable(item->text()));
            QVERIFY(menus->checkForUpdates->isEnabled());
        }

        // The items stay wired to their callbacks after those changes: each trigger calls its
        // callback once.
        harness.mainMenus.settings->trigger();
        harness.mainMenus.quit->trigger();
        QCOMPARE(harness.settingsShown, 1);
        QCOMPARE(harness.quits, 1);
    }

    // Each row names the front window, the keys pressed and what must happen, in the order the
    // test assembles it.
    void shortcutsAnswerFromEveryWindow_data()
    {
        QTest::addColumn<Front>("front");
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QStringList>("outcome");

        const QKeySequence quit(u"Ctrl+Q"_s);
        const QKeySequence settings(u"Ctrl+,"_s);
        const QKeySequence mainWindow(u"Ctrl+0"_s);
        const QKeySequence close(QKeySequence::Close);
        const QKeySequence rescan(u"Ctrl+R"_s);
        const QKeySequence report(u"Ctrl+N"_s);
        const QKeySequence addFolder(u"Ctrl+Shift+O"_s);
        const QKeySequence info(u"Ctrl+2"_s);
        const QKeySequence sidebar(u"F9"_s);

        QTest::newRow("main window: close") << Front::main << close << QStringList{u"main closed"_s};
        QTest::newRow("main window: add folder") << Front::main << addFolder << QStringList{u"chooser"_s};
        QTest::newRow("detail window: quit") << Front::detail << quit << QStringList{u"quit"_s};
        QTest::newRow("detail window: settings") << Front::detail << settings << QStringList{u"settings"_s};
        QTest::newRow("detail window: close") << Front::detail << close << QStringList{u"detail closed"_s};
        QTest::newRow("detail window: its report")
            << Front::detail << report << QStringList{u"detail report"_s};
        QTest::newRow("detail window: no lens") << Front::detail << info << QStringList{};
        QTest::newRow("settings: quit") << Front::settings << quit << QStringList{u"quit"_s};
        QTest::newRow("settings: settings") << Front::settings << settings << QStringList{u"settings"_s};
        QTest::newRow("settings: main window")
            << Front::settings << mainWindow << QStringList{u"main window"_s};
        QTest::newRow("settings: close") << Front::settings << close << QStringList{u"settings closed"_s};
        // The window commands act on no window hidden behind it.
        QTest::newRow("settings: no rescan") << Front::settings << rescan << QStringList{};
        QTest::newRow("settings: no report") << Front::settings << report << QStringList{};
        QTest::newRow("settings: no folder chooser") << Front::settings << addFolder << QStringList{};
        QTest::newRow("settings: no lens") << Front::settings << info << QStringList{};
        QTest::newRow("settings: no sidebar") << Front::settings << sidebar << QStringList{};
        QTest::newRow("settings alone: quit") << Front::settingsAlone << quit << QStringList{u"quit"_s};
        QTest::newRow("settings alone: main window")
            << Front::settingsAlone << mainWindow << QStringList{u"main window"_s};
        QTest::newRow("sheet: quit") << Front::sheet << quit << QStringList{u"quit"_s};
        QTest::newRow("sheet: no report") << Front::sheet << report << QStringList{};
        // An application-modal dialog blocks even the program's own commands.
        QTest::newRow("application-modal dialog: no quit")
            << Front::applicationModal << quit << QStringList{};
        QTest::newRow("application-modal dialog: no close")
            << Front::applicationModal << close << QStringList{};
    }

    // A window without the menus answers their shortcuts as one with them does: the program's
    // commands from every window, a window's commands where that window published them, each
    // once.
    void shortcutsAnswerFromEveryWindow()
    {
        QFETCH(Front, front);
        QFETCH(QKeySequence, keys);
        QFETCH(QStringList, outcome);

        // The settings window is shown too, so the close and main window keys have a window to act
        // on in every case.
        Harness harness;
        harness.chooserAnswers.append(QList<QUrl>());
        QVERIFY(harness.openWindows());
        harness.settingsWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&harness.settingsWindow));
        QVERIFY(harness.bringToFront(front));
        // Rescan has no callback of its own, so a spy on the shared bar's item counts it.
        QSignalSpy rescans(harness.sharedMenus.rescan, &QAction::triggered);
        QWidget *inFront = QApplication::activeWindow();
        QVERIFY(inFront);
        // QPointers skip windows that bringToFront already deleted; the dialog entry exists only
        // for the two dialog cases.
        const QList<std::pair<QString, QPointer<QWidget>>> windows{
            {u"main"_s, harness.mainWindow.get()},
            {u"detail"_s, harness.detailWindow.get()},
            {u"settings"_s, &harness.settingsWindow},
            {u"dialog"_s, front == Front::sheet || front == Front::applicationModal ? inFront : nullptr}};

        QTest::keySequence(inFront, keys);
        // Lets the effects of the key press run before the results are read.
        QCoreApplication::processEvents();

        // Collects outcomes in a fixed order: closed windows first, then counters (a name once, or
        // with "N times" when more), then a lens change and a hidden sidebar. For example, Close
        // with the detail window in front gives just "detail closed".
        QStringList happened;
        for (const auto &[name, window] : windows) {
            // A window counts as closed when it still exists but is no longer visible.
            if (window && !window->isVisible())
                happened.append(name + u" closed"_s);
        }
        const QList<std::pair<QString, int>> counts{{u"quit"_s, harness.quits},
                                                    {u"settings"_s, harness.settingsShown},
                                                    {u"main window"_s, harness.mainWindowsShown},
                                                    {u"chooser"_s, harness.chooserCalls},
                                                    {u"main report"_s, harness.reportsPerformed},
                                                    {u"detail report"_s, harness.detailReportsPerformed},
                                                    {u"rescan"_s, int(rescans.size())}};
        for (const auto &[name, count] : counts) {
            if (count > 1)
                happened.append(name + u" "_s + QString::number(count) + u" times"_s);
            else if (count == 1)
                happened.append(name);
        }
        if (harness.viewModel->lens() != TableLens::compatibility)
            happened.append(u"lens"_s);
        if (!harness.viewModel->isSidebarPresented())
            happened.append(u"sidebar"_s);
        QCOMPARE(happened, outcome);
    }

    // With no window left only the shared bar exists; its Main Window item must stay enabled and
    // call the callback once.
    void mainWindowItem()
    {
        Harness harness;
        QVERIFY(harness.bringToFront(Front::none));
        QVERIFY(harness.sharedMenus.mainWindow->isEnabled());
        harness.sharedMenus.mainWindow->trigger();
        QCOMPARE(harness.mainWindowsShown, 1);
    }

    // The detail window cannot report and has no rescan command, so neither shortcut may trigger
    // an item or perform a command of either window.
    void shortcutsOfDisabledItemsDoNothing()
    {
        Harness harness;
        QVERIFY(harness.openWindows(true, true, false));
        QVERIFY(harness.bringToFront(Front::detail));
        QSignalSpy rescans(harness.detailMenus.rescan, &QAction::triggered);
        QTest::keySequence(harness.detailWindow.get(), QKeySequence(u"Ctrl+R"_s));
        QTest::keySequence(harness.detailWindow.get(), QKeySequence(u"Ctrl+N"_s));
        QCOMPARE(rescans.size(), 0);
        QCOMPARE(harness.detailReportsPerformed, 0);
        QCOMPARE(harness.reportsPerformed, 0);
    }

    void commandsOfTheWindowInFront_data()
    {
        QTest::addColumn<Front>("front");
        QTest::addColumn<int>("mainReports");
        QTest::addColumn<int>("detailReports");

        QTest::newRow("main window") << Front::main << 1 << 0;
        QTest::newRow("detail window") << Front::detail << 0 << 1;
    }

    // Both items are triggered from the main window's bar, yet the commands that run are those of
    // the window in front; open exists only for the main window, so detailsOpened follows
    // mainReports.
    void commandsOfTheWindowInFront()
    {
        QFETCH(Front, front);
        QFETCH(int, mainReports);
        QFETCH(int, detailReports);

        Harness harness;
        QVERIFY(harness.openWindows());
        QVERIFY(harness.bringToFront(front));
        harness.mainMenus.newStatusReport->trigger();
        harness.mainMenus.openInNewWindow->trigger();
        QCOMPARE(harness.reportsPerformed, mainReports);
        QCOMPARE(harness.detailReportsPerformed, detailReports);
        QCOMPARE(harness.detailsOpened, mainReports);
    }

    // Each scan waits in PendingCalls until the test settles it, so the runs overlap on purpose.
    void rescanAndRefreshOverlap()
    {
        Harness harness;
        PendingCalls<QList<InstalledApp>, QList<QUrl>> scans;
        harness.library.scan = [&scans](QList<QUrl> folders) {
            return everythingRead(scans.call(std::move(folders)));
        };
        QVERIFY(harness.openWindows());
        QVERIFY(harness.bringToFront(Front::main));
        AppLibraryStore &store = harness.viewModel->store();

        harness.mainMenus.rescan->trigger();
        QTRY_COMPARE(scans.count(), 1);
        QVERIFY(store.isRefreshing());
        // Still offered while a run goes on; each choice starts another.
        QVERIFY(harness.mainMenus.rescan->isEnabled());
        QVERIFY(harness.mainMenus.refreshCatalog->isEnabled());
        // Refresh Catalog also runs a scan: one rescan, one refresh and one more rescan make three
        // pending calls, and the store stops refreshing only after all three succeed.
        harness.mainMenus.refreshCatalog->trigger();
        harness.mainMenus.rescan->trigger();
        QTRY_COMPARE(scans.count(), 3);
        for (int call = 0; call < 3; ++call)
            scans.succeed(call, {});
        QTRY_VERIFY(!store.isRefreshing());
    }

    // The stored count is checked against a limit of 20 folders. With 18 stored and five chosen,
    // the first two in the chooser's order are added and the item turns off; with 20 stored the
    // chooser is not even shown.
    void addFolderToScan_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QList<QList<QUrl>>>("answers");
        QTest::addColumn<int>("chooserCalls");
        QTest::addColumn<QList<QUrl>>("added");
        QTest::addColumn<bool>("enabledAfter");

        const QString chosen = u"/Volumes/Mac/chosen"_s;
        const QUrl applications = QUrl::fromLocalFile(u"/Volumes/Mac/Applications"_s);
        QTest::newRow("18 folders, 5 chosen")
            << 18 << QList<QList<QUrl>>{folders(chosen, 5)} << 1 << folders(chosen, 2) << false;
        QTest::newRow("20 folders") << 20 << QList<QList<QUrl>>{folders(chosen, 1)} << 0 << QList<QUrl>()
                                    << false;
        QTest::newRow("cancelled") << 3 << QList<QList<QUrl>>{{}} << 1 << QList<QUrl>() << true;
        // With three stored, /Volumes/Mac/stored/folder1 is already listed, so of the two chosen
        // only the Applications folder is added.
        QTest::newRow("one of two already listed")
            << 3 << QList<QList<QUrl>>{{QUrl::fromLocalFile(u"/Volumes/Mac/stored/folder1"_s), applications}}
            << 1 << QList<QUrl>{applications} << true;
    }

    // The fixture's own source folders are removed first, so the stored count is exactly the
    // row's.
    void addFolderToScan()
    {
        QFETCH(int, stored);
        QFETCH(QList<QList<QUrl>>, answers);
        QFETCH(int, chooserCalls);
        QFETCH(QList<QUrl>, added);
        QFETCH(bool, enabledAfter);

        Harness harness;
        SourceDirectoryStore &sources = harness.library.store->sourceStore();
        while (!sources.directories().isEmpty())
            sources.remove(sources.directories().first());
        sources.add(folders(u"/Volumes/Mac/stored"_s, stored));
        harness.chooserAnswers = answers;
        QVERIFY(harness.openWindows());
        QVERIFY(harness.bringToFront(Front::main));
        QCOMPARE(harness.mainMenus.addFolder->isEnabled(), stored < 20);
        // Lets queued work from the setup finish before the spy starts counting writes to the
        // settings.
        QTest::qWait(0);

        QSignalSpy saves(&harness.library.defaults, &UserDefaults::changed);
        harness.mainMenus.addFolder->trigger();
        QCOMPARE(harness.chooserCalls, chooserCalls);
        // In the chooser's order, the first ones that fit.
        QCOMPARE(sources.directories().mid(stored), added);
        QCOMPARE(harness.mainMenus.addFolder->isEnabled(), enabledAfter);
        QCOMPARE(harness.detailMenus.addFolder->isEnabled(), enabledAfter);
        // When nothing was added, the settings must not be written, even after queued work has
        // run.
        if (added.isEmpty()) {
            // Nothing handed over, nothing written.
            QTest::qWait(0);
            QCOMPARE(saves.size(), 0);
        }
    }

    // The texts expected for the account menu's visible items, including an empty user name, an
    // ampersand and a name with a right-to-left override.
    void accountMenu_data()
    {
        QTest::addColumn<std::optional<UserAccount>>("account");
        QTest::addColumn<QStringList>("shown");

        QTest::newRow("signed out") << std::optional<UserAccount>() << QStringList{u"Sign In…"_s};
        QTest::newRow("signed in") << std::optional<UserAccount>(UserAccount{u"uid-1"_s, u"jane"_s})
                                   << QStringList{u"Signed in as @jane"_s, u"Sign Out"_s};
        QTest::newRow("empty user name") << std::optional<UserAccount>(UserAccount{u"uid-2"_s, QString()})
                                         << QStringList{u"Signed in as @"_s, u"Sign Out"_s};
        QTest::newRow("a name with an ampersand")
            << std::optional<UserAccount>(UserAccount{u"uid-3"_s, u"R&D"_s})
            << QStringList{u"Signed in as @R&D"_s, u"Sign Out"_s};
        QTest::newRow("a right-to-left override is taken out")
            << std::optional<UserAccount>(UserAccount{u"uid-4"_s, HostileTexts::reversed()})
            << QStringList{u"Signed in as @"_s + HostileTexts::reversedAsStored(), u"Sign Out"_s};
    }

    // The account is set with the settings window in front, since the account items belong to the
    // application.
    void accountMenu()
    {
        QFETCH(std::optional<UserAccount>, account);
        QFETCH(QStringList, shown);

        Harness harness;
        // Whatever window is in front.
        QVERIFY(harness.openWindows());
        QVERIFY(harness.bringToFront(Front::settings));
        harness.auth->setAccount(account);
        QStringList visible;
        for (QAction *item : harness.mainMenus.accountMenu->actions()) {
            if (item->isVisible())
                visible.append(item->iconText());
        }
        QCOMPARE(visible, shown);
        // The Signed in as line is shown but never enabled.
        QCOMPARE(harness.mainMenus.signedInAs->isEnabled(), false);
    }

    // Signing out through the menu reports one signed-out state and swaps the visible items; Sign
    // In then asks the auth service to show its sheet, without another sign-out.
    void signOutAndSignIn()
    {
        Harness harness;
        harness.auth->setAccount(UserAccount{u"uid-1"_s, u"jane"_s});
        harness.mainMenus.signOut->trigger();
        QCOMPARE(harness.signOuts, 1);
        QCOMPARE(harness.auth->account(), std::nullopt);
        QVERIFY(harness.mainMenus.signIn->isVisible());
        QVERIFY(!harness.mainMenus.signOut->isVisible());
        QVERIFY(!harness.auth->showLoginSheet());

        harness.mainMenus.signIn->trigger();
        QVERIFY(harness.auth->showLoginSheet());
        QCOMPARE(harness.signOuts, 1);
    }

    void helpItems_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QUrl>("opened");

        QTest::newRow("support") << u"Quillmarten Support"_s
                                 << QUrl(u"https://catalog.quillmarten.example/help/mac-app"_s);
        QTest::newRow("website") << u"Quillmarten Website"_s
                                 << QUrl(u"https://catalog.quillmarten.example"_s);
        QTest::newRow("feedback") << u"Submit Feedback…"_s
                                  << QUrl(u"https://catalog.quillmarten.example/contact"_s);
        QTest::newRow("bug") << u"Report a Bug…"_s
                             << QUrl(u"https://catalog.quillmarten.example/contact?bug"_s);
        // Export Diagnostics opens no page; it calls the export callback instead, so an empty URL
        // here expects no page and one export.
        QTest::newRow("diagnostics") << u"Export Diagnostics…"_s << QUrl();
    }

    void helpItems()
    {
        QFETCH(QString, item);
        QFETCH(QUrl, opened);

        Harness harness;
        // Triggers the Help menu item whose text matches exactly, then checks the workspace's
        // opened URLs and the export count.
        for (QAction *action : harness.mainMenus.helpMenu->actions()) {
            if (action->text() == item)
                action->trigger();
        }
        QCOMPARE(harness.workspace->openedURLs, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{opened});
        QCOMPARE(harness.exports, opened.isEmpty() ? 1 : 0);
    }

    void settingsItem()
    {
        Harness harness;
        harness.mainMenus.settings->trigger();
        QCOMPARE(harness.settingsShown, 1);
    }

    // The about box's text is read and the box rejected by closeNextModalDialog while trigger
    // waits in the dialog's loop.
    void aboutBox()
    {
        Harness harness;
        QString shown;
        closeNextModalDialog(&shown);
        harness.mainMenus.about->trigger();
        QVERIFY(shown.startsWith(u"About Quillmarten\n"_s));
        QVERIFY(shown.contains(u"Version 2.0.1"_s));
        QVERIFY(shown.contains(u"Made by the Quillmarten developers.<br>"
                               u"Compatibility data from the community at catalog.quillmarten.example."_s));
        // Exactly one newline means the credits hold two lines.
        QCOMPARE(harness.menus->credits().count(u'\n'), 1);
    }

    // The about box shows the program's icon and a plain OK button, also in a style that puts
    // stock icons on standard buttons.
    void aboutBoxLooks()
    {
        // A style that claims standard dialog buttons carry icons; the about box must still show
        // its OK button without one.
        class StockIconsStyle : public QProxyStyle
        {
        public:
            int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                          QStyleHintReturn *returned) const override
            {
                if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
                    return 1;
                return QProxyStyle::styleHint(hint, option, widget, returned);
            }
        };
        // The window icon and the style are changed for this test and restored after the about box
        // has closed.
        const QIcon before = QApplication::windowIcon();
        QPixmap program(64, 64);
        program.fill(Qt::darkCyan);
        QApplication::setWindowIcon(QIcon(program));
        // Setting a style deletes the one before, so it can only come back by name.
        const QString previousStyle = QApplication::style()->name();
        auto *style = new StockIconsStyle;
        QApplication::setStyle(style);

        Harness harness;
        QImage shownIcon;
        QStringList buttons;
        bool buttonIcons = false;
        closeNextModalDialog([&](QMessageBox &box) {
            shownIcon = box.iconPixmap().toImage();
            for (QAbstractButton *button : box.buttons()) {
                buttons.append(button->text().remove(u'&'));
                buttonIcons = buttonIcons || !button->icon().isNull();
            }
            // A picture of the box goes into the build folder for a person to look at.
            box.grab().save(QDir(QStringLiteral(QT_TESTCASE_BUILDDIR)).filePath(u"about-box.png"_s));
        });
        harness.mainMenus.about->trigger();
        QApplication::setStyle(previousStyle);
        QApplication::setWindowIcon(before);

        // The box must show the application's window icon, the 64 pixel dark cyan square set
        // above, at its full size.
        QCOMPARE(shownIcon.size(), QSize(64, 64));
        QCOMPARE(shownIcon.pixelColor(32, 32), QColor(Qt::darkCyan));
        QCOMPARE(buttons, QStringList{u"OK"_s});
        QVERIFY(!buttonIcons);
    }

    // Check for Updates follows each report of the scripted updater in both window bars, and a
    // trigger runs exactly one check.
    void updaterFlag()
    {
        // Before the updater says a check is possible.
        Harness harness(false);
        QVERIFY(!harness.mainMenus.checkForUpdates->isEnabled());
        harness.updates->report(true);
        QVERIFY(harness.mainMenus.checkForUpdates->isEnabled());
        QVERIFY(harness.detailMenus.checkForUpdates->isEnabled());
        harness.mainMenus.checkForUpdates->trigger();
        QCOMPARE(harness.updates->checks, 1);
        harness.updates->report(false);
        QVERIFY(!harness.mainMenus.checkForUpdates->isEnabled());
    }

    // Each row gives the feed's HTTP status and body, the result text, the buttons and the pages
    // the first button opens.
    void updateCheckAgainstALocalFeed_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QList<QUrl>>("opened");

        QTest::newRow("a newer version")
            << 200
            << programFeed(programFeedItem("2.0.1", "https://quillmarten.example/download/2.0.1") + "\n" +
                           programFeedItem("2.1.0", "https://quillmarten.example/download/2.1.0"))
            << u"Quillmarten 2.1.0 is available; you have 2.0.1. Would you like to open its download page?"_s
            << QStringList{u"Open Download Page"_s, u"Not Now"_s}
            << QList<QUrl>{QUrl(u"https://quillmarten.example/download/2.1.0"_s)};
        QTest::newRow("up to date") << 200
                                    << programFeed(programFeedItem(
                                           "2.0.1", "https://quillmarten.example/download/2.0.1"))
                                    << u"Quillmarten 2.0.1 is the newest version available."_s
                                    << QStringList{u"OK"_s} << QList<QUrl>{};
        QTest::newRow("no feed") << 404 << QByteArray("gone")
                                 << u"The server couldn't complete the request (HTTP 404)."_s
                                 << QStringList{u"OK"_s} << QList<QUrl>{};
    }

    // The real appcast controller and HTTP client read a feed from a local test server; only the
    // feed URL and the client are replaced in the live dependencies.
    void updateCheckAgainstALocalFeed()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(QStringList, buttons);
        QFETCH(QList<QUrl>, opened);

        TestHttpServer server;
        QVERIFY(server.isListening());
        server.setReply("/appcast/quillmarten.xml",
                        {status, {{"Content-Type", "application/rss+xml"}}, body});
        AppcastUpdateController::Dependencies dependencies = AppcastUpdateController::Dependencies::live();
        dependencies.feedURL = [url = server.url(u"/appcast/quillmarten.xml"_s)] { return url; };
        dependencies.appcastClient =
            std::make_shared<LiveSparkleAppcastClient>(std::make_shared<NetworkHttpClient>());

        Harness harness(std::make_unique<AppcastUpdateController>(dependencies));
        QVERIFY(harness.openWindows());
        QVERIFY(harness.bringToFront(Front::main));

        QVERIFY(harness.mainMenus.checkForUpdates->isEnabled());
        harness.mainMenus.checkForUpdates->trigger();
        // Not again while the check runs.
        QVERIFY(!harness.mainMenus.checkForUpdates->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(openUpdateResult(), 20000);
        QVERIFY(harness.mainMenus.checkForUpdates->isEnabled());

        QMessageBox *box = openUpdateResult();
        QCOMPARE(box->informativeText(), message);
        QStringList texts;
        for (QAbstractButton *button : box->buttons())
            texts.append(button->text().remove(u'&'));
        // Buttons are compared sorted, since the order a message box lays them out in depends on
        // the platform and style.
        texts.sort();
        QStringList expected = buttons;
        expected.sort();
        QCOMPARE(texts, expected);
        // The first offer is taken.
        for (QAbstractButton *button : box->buttons()) {
            if (button->text().remove(u'&') == buttons.first())
                button->click();
        }
        QTRY_VERIFY(!openUpdateResult());
        QCOMPARE(harness.workspace->openedURLs, opened);
    }

    // The result dialog is built straight from a result whose headline and message hold markup and
    // a right-to-left override.
    void updateResultTextsStayPlain()
    {
        Harness harness;
        UpdateCheckResult result;
        result.outcome = UpdateCheckResult::Outcome::updateAvailable;
        result.headline = u"<b>A new version</b>"_s;
        // The version comes from the feed.
        result.message = u"Quillmarten <img src=x> "_s + HostileTexts::reversed() + u" is available."_s;
        const QString shownMessage =
            u"Quillmarten <img src=x> "_s + HostileTexts::reversedAsStored() + u" is available."_s;
        result.downloadPage = QUrl(u"https://quillmarten.example/download"_s);
        QPointer<QWidget> dialog = harness.menus->showUpdateResult(result);
        QVERIFY(dialog);
        const QList<QLabel *> labels = dialog->findChildren<QLabel *>();
        int plain = 0;
        for (QLabel *label : labels) {
            // Exactly two labels must show the headline as given and the message with the override
            // taken out, both as plain text so the markup shows literally.
            if (label->text() == result.headline || label->text() == shownMessage) {
                QCOMPARE(label->textFormat(), Qt::PlainText);
                ++plain;
            }
        }
        QCOMPARE(plain, 2);
        // The dialog was handed back and is deleted here.
        delete dialog.data();
    }
};

// Creates the application object and runs every slot in declaration order, with each test's data
// rows.
QTEST_MAIN(MenuBuilderTest)
#include "tst_MenuBuilder.moc"
