// The program as a user meets it: its real windows on a real X server, over the local backend
// with the demo catalog and a folder of generated application bundles. Run under xvfb-run with
// the xcb platform; the machine is taken to run a macOS release so that reporting is enabled.

#include "App/QuillmartenApp.h"
#include "Backend/AuthService.h"
#include "FakeSystemFacts.h"
#include "FocusWalk.h"
#include "Inventory/AppLibraryStore.h"
#include "LocalBackendProcess.h"
#include "Models/DatabasePaths.h"
#include "Platform/BackendConfig.h"
#include "Platform/UserDefaults.h"
#include "TestFiles.h"
#include "ViewModels/AppListViewModel.h"
#include "Views/Detail/AppDetailView.h"
#include "Views/Detail/AppDetailWindow.h"
#include "Views/Detail/DetailHeaderView.h"
#include "Views/Detail/ElidedLabel.h"
#include "Views/Detail/LoginView.h"
#include "Views/Detail/ProgressButton.h"
#include "Views/Detail/ReportSheet.h"
#include "Views/Detail/YourReportsSection.h"
#include "Views/Main/AccountButton.h"
#include "Views/Main/AppMatrixView.h"
#include "Views/Main/ContentView.h"
#include "Views/Main/SettingsView.h"
#include "Views/Main/SidebarListModel.h"
#include "Views/Main/SidebarView.h"
#include "WindowParts.h"
#include "demodata/DemoData.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QWindow>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

// Timeout in milliseconds for the waits that hang on the backend process, the scan of the
// generated bundles or a round trip to the server; the plain QTRY waits keep Qt Test's own shorter
// default.
constexpr int longWait = 20000;

// Returns the first visible widget of type T among all the application's widgets, or nullptr when
// none is shown, so QTRY loops can poll until a sheet or window the program opens by itself
// appears or goes. When two such widgets are visible, which one comes back follows the order of
// QApplication::allWidgets().
template<typename T> T *visibleWidget()
{
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *found = qobject_cast<T *>(widget); found && found->isVisible())
            return found;
    }
    return nullptr;
}

// The window as the screen shows it, saved into the build folder for a person to look at.
QImage saveScreenshot(QWidget *window, const QString &name)
{
    // Grabs the window's area from its screen by native id, so the picture is what the X server
    // shows rather than a render of the widget tree. The image is returned whether or not saving
    // succeeds, which lets screenshotIsNotBlank inspect it.
    const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
    shot.save(qEnvironmentVariable("QUILLMARTEN_BINARY_DIR") + u'/' + name);
    return shot;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and these build on one another:
// start creates the program, selectedRowShowsInTheInspector picks the row that the favourite,
// report, Ctrl+O, window and quit tests use, and sign-in must come before the favourite and the
// report. Reordering or running one alone breaks the later ones.
class ProgramTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_run;
    // The local backend runs for the whole test case. cleanupTestCase resets it only after the
    // program, so the program never outlives the server it talks to.
    std::unique_ptr<LocalBackendProcess> m_backend;
    // Generated anew for each run; it is seeded into the backend, typed into the sign-in sheet and
    // used again for the test's own sign-in when reading favourites back.
    QString m_password;
    std::unique_ptr<QuillmartenApp> m_app;
    // A QPointer, because closing the main window with the close keys deletes it;
    // mainWindowComesBack relies on this pointer turning null.
    QPointer<ContentView> m_window;
    // Filled by selectedRowShowsInTheInspector: the selected row's id and its catalog slug, which
    // later tests use to find the detail window and the favourite.
    QString m_selectedPath;
    QString m_selectedSlug;

    // Waits until the widget is both visible and enabled before clicking its centre, since buttons
    // often appear or enable only after an asynchronous step.
    void click(QWidget *widget)
    {
        QVERIFY(widget);
        QTRY_VERIFY(widget->isVisible() && widget->isEnabled());
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

private Q_SLOTS:
    // The steps run in a fixed order: the XDG folders move into the run folder first, the backend
    // starts on a free port, and only then are the static files and bundles written, because they
    // embed the backend's base URL.
    void initTestCase()
    {
        // grabWindow, window activation and the exposed and active waits need a real X server.
        QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
        QVERIFY(m_run.isValid());
        QVERIFY(useXdgFoldersUnder(m_run.path()));

        const QJsonObject deployment =
            QJsonDocument::fromJson(readFile(qEnvironmentVariable("QUILLMARTEN_SOURCE_DIR") +
                                             u"/share/quillmarten/backend.json"_s))
                .object();
        // QJsonDocument::fromJson gives a null document for a missing or unparsable file, whose
        // object() is empty, so this catches both.
        QVERIFY(!deployment.isEmpty());
        m_password = DemoData::newPassword();
        const QString staticFolder = m_run.filePath(u"static"_s);
        QVERIFY(QDir().mkpath(staticFolder));
        LocalBackendProcess::Options options;
        // The port is picked before seeding because the seed embeds the backend's URL with that
        // port.
        options.port = LocalBackendProcess::freePort();
        options.seed = DemoData::seed(deployment.value(u"apiKey"_s).toString(), m_password,
                                      QUrl(u"http://127.0.0.1:"_s + QString::number(options.port)));
        options.staticDirectory = staticFolder;
        m_backend = std::make_unique<LocalBackendProcess>(options);
        // When the process did not start, its error text becomes the failure message.
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));

        // The base URL is known only once the backend runs, and both the static files and the
        // bundles are written against it.
        const QUrl base = m_backend->baseUrl();
        QString error = DemoData::writeStaticFiles(staticFolder, base);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QString applications = m_run.filePath(u"Applications"_s);
        error = DemoData::writeApplications(applications, base);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Puts the generated Applications folder first among the source folders in the program's
        // settings file, before the program starts and reads that file.
        error = DemoData::putSourceFolderFirst(UserDefaults().fileName(), applications);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // BackendConfig::parse throws Error on input it rejects; the catch turns that into a test
        // failure with its message instead of an escaping exception.
        try {
            QVERIFY(BackendConfig::installShared(BackendConfig::parse(
                QJsonDocument(DemoData::backendConfig(deployment, base)).toJson(), u"backend.json"_s)));
        } catch (const Error &failure) {
            QFAIL(qPrintable(failure.message()));
        }
    }

    // The program goes before the backend so that its windows and pending requests are torn down
    // while the server still runs.
    void cleanupTestCase()
    {
        m_app.reset();
        m_backend.reset();
    }

    void start()
    {
        // The fake system facts supply what the program reads about the machine;
        // Dependencies::live wires everything else for real.
        auto facts = std::make_shared<FakeSystemFacts>();
        m_app = std::make_unique<QuillmartenApp>(QuillmartenApp::Dependencies::live(facts));
        m_app->start();
        // A fresh start opens exactly one main window; the tests below drive that window.
        QCOMPARE(m_app->mainWindows().size(), 1);
        m_window = qobject_cast<ContentView *>(m_app->mainWindows().constFirst());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void rowsAppearWithVerdicts()
    {
        QVERIFY(m_window);
        const AppMatrixView *table = m_window->table();
        // At least five rows must arrive from the scan of the generated bundles before the
        // verdicts are checked.
        QTRY_VERIFY_WITH_TIMEOUT(table->tableView()->model()->rowCount() >= 5, longWait);
        // Matched rows carry the local catalog's verdicts.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // Loops until some row has a catalog match and at least one verdict cell, which
                // shows the catalog reached the table.
                for (const AppRow &row : m_window->viewModel().filteredRows()) {
                    if (row.match && !row.cells.isEmpty())
                        return true;
                }
                return false;
            }(),
            longWait);
    }

    // The program by keyboard alone: the keys start in the table and show where they are, Tab goes
    // around the window, Return opens a row's detail window, Escape empties the search field and
    // closes the settings window.
    void keyboardWalk()
    {
        QVERIFY(m_window);
        m_window->raise();
        m_window->activateWindow();
        QTRY_VERIFY(m_window->isActiveWindow());
        QTableView *table = m_window->table()->tableView();
        // After activation the keyboard focus must already be in the table, without any click.
        QTRY_COMPARE(QApplication::focusWidget(), table);
        // The short waits before each screenshot give the window time to repaint.
        QTest::qWait(200);
        saveScreenshot(m_window, u"program-keys-start.png"_s);

        // Every tab stop must show where focus is; the names of those that do not become the
        // failure message.
        const QStringList unmarked = controlsWithoutFocusIndicator(tabStops(*m_window));
        QVERIFY2(unmarked.isEmpty(), qPrintable(unmarked.join(u", "_s)));

        // Focus is set with the tab reason, as a keyboard user would get it.
        table->setFocus(Qt::TabFocusReason);
        const QString focusKey = m_window->viewModel().focusKey();
        // Down from no selection selects the first filtered row, and it must do so without
        // changing the focus key.
        QTest::keyClick(table, Qt::Key_Down);
        const QString first = m_window->viewModel().filteredRows().at(0).id();
        QCOMPARE(m_window->selectedID(), std::optional(first));
        QCOMPARE(m_window->viewModel().focusKey(), focusKey);

        // Around the window and back, both ways, through the search field and the sidebar.
        for (const bool backwards : {false, true}) {
            // Walks as many steps as there are tab stops, so a complete circle in either direction
            // ends back in the table after passing the search field and the sidebar's focus
            // picker.
            const QList<QWidget *> visited = tabWalk(int(tabStops(*m_window).size()), backwards);
            QVERIFY(visited.contains(m_window->searchField()));
            QVERIFY(visited.contains(m_window->sidebar()->focusPicker()));
            QCOMPARE(visited.constLast(), table);
        }
        // The walk must leave the table's current cell in column 0.
        QCOMPARE(table->currentIndex().column(), 0);

        QTest::keyClick(table, Qt::Key_Return);
        // The detail window is keyed by the row's id; it is created asynchronously after Return.
        QTRY_VERIFY(m_app->detailWindow(first));
        QWidget *detail = m_app->detailWindow(first);
        QVERIFY(QTest::qWaitForWindowActive(detail));
        // The standard Close keys must close the detail window, which then disappears from the
        // program's register.
        QTest::keySequence(detail, QKeySequence::Close);
        QTRY_VERIFY(!m_app->detailWindow(first));

        m_window->activateWindow();
        QTRY_VERIFY(m_window->isActiveWindow());
        QTest::keySequence(m_window, QKeySequence::Find);
        QTRY_VERIFY(m_window->searchField()->hasFocus());
        // Two characters typed into the search field; Escape must clear the view model's search
        // text entirely, not just the field.
        QTest::keyClicks(m_window->searchField(), u"zz"_s);
        QTest::keyClick(m_window->searchField(), Qt::Key_Escape);
        QCOMPARE(m_window->viewModel().searchText(), QString());

        QTest::keyClick(m_window, Qt::Key_Comma, Qt::ControlModifier);
        // A QPointer, so it turns null once Escape has closed and deleted the settings window.
        QPointer<QWidget> settings;
        QTRY_VERIFY((settings = visibleWidget<SettingsView>()));
        QVERIFY(QTest::qWaitForWindowActive(settings));
        QTest::keyClick(settings, Qt::Key_Escape);
        QTRY_VERIFY(!settings);
        // Focus goes back to the table for the tests that follow.
        table->setFocus(Qt::TabFocusReason);
    }

    void selectedRowShowsInTheInspector()
    {
        QVERIFY(m_window);
        QTableView *view = m_window->table()->tableView();
        int chosen = -1;
        const AppRowList rows = m_window->viewModel().filteredRows();
        // Picks the first row with a match that is not a mere suggestion and has a catalog slug,
        // because the favourite test later looks that slug up in the backend.
        for (int index = 0; index < rows.size(); ++index) {
            const std::optional<AppMatch> &match = rows.at(index).match;
            if (match && match->confidence != AppMatch::Confidence::suggestion &&
                !match->catalogApp.slug.isEmpty()) {
                chosen = index;
                break;
            }
        }
        QVERIFY(chosen >= 0);
        m_selectedPath = rows.at(chosen).id();
        m_selectedSlug = rows.at(chosen).match->catalogApp.slug;
        const QModelIndex cell = view->model()->index(chosen, 0);
        // Scrolling first makes the row's visual rectangle lie inside the viewport so the click
        // lands on it.
        view->scrollTo(cell);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        QTRY_COMPARE(m_window->selectedID(), std::optional<QString>(m_selectedPath));
        // The inspector may already be open from saved state; only when it is not is the toolbar
        // button clicked, since clicking it would otherwise close it.
        if (!m_window->viewModel().isInspectorPresented()) {
            // The inspector's toolbar button, the last of the table's items.
            QAction *inspector = m_window->table()->toolbarActions().constLast();
            click(m_window->toolbar()->widgetForAction(inspector));
        }
        QTRY_VERIFY(m_window->detailView() && m_window->detailView()->isVisible());
        // The inspector must show the row just clicked, compared by id.
        QCOMPARE(m_window->detailView()->inputs().row.id(), m_selectedPath);
    }

    // At its smallest, with the inspector open and closed, the window keeps the sidebar's
    // footer and the table's scroll bar whole.
    void smallestWindowCutsNothing()
    {
        QVERIFY(m_window);
        const QSize before = m_window->size();
        // Previous versions are shown for both rounds and switched back off at the end, with the
        // inspector left open and the old size restored, so later tests see the earlier state.
        m_window->viewModel().setShowsPreviousVersions(true);
        for (const bool inspector : {true, false}) {
            m_window->viewModel().setInspectorPresented(inspector);
            // Waits until the inspector's animation is over, so the measured size is the final
            // one.
            QTRY_VERIFY(!m_window->inspectorAnimation());
            // A request of 1 by 1 pixels is clamped to the minimum size, which the next line waits
            // for.
            m_window->resize(1, 1);
            QTRY_COMPARE(m_window->size(), m_window->minimumSize());
            QTest::qWait(200);
            saveScreenshot(m_window,
                           inspector ? u"program-smallest-inspector.png"_s : u"program-smallest.png"_s);
            const QRect shown = m_window->rect();
            // A part counts as whole when it is visible, at least as tall as its minimum size
            // hint, and lies entirely inside the window's rectangle.
            const auto whole = [&](QWidget *part) {
                return part->isVisible() && part->height() >= part->minimumSizeHint().height() &&
                       shown.contains(areaIn(part, m_window));
            };
            QVERIFY(whole(m_window->sidebar()->accountButton()));
            QVERIFY(whole(m_window->sidebar()->systemLineLabel()));
            QScrollBar *scrollBar = m_window->table()->tableView()->horizontalScrollBar();
            // The horizontal scroll bar must show at the smallest width and also be whole.
            QTRY_VERIFY(scrollBar->isVisible());
            QVERIFY(whole(scrollBar));
        }
        m_window->viewModel().setShowsPreviousVersions(false);
        m_window->viewModel().setInspectorPresented(true);
        m_window->resize(before);
    }

    void signInThroughTheSheet()
    {
        QVERIFY(m_window);
        // The account button opens the sign-in sheet when signed out; visibleWidget finds it
        // because the test holds no handle to it.
        click(m_window->sidebar()->accountButton());
        LoginView *login = nullptr;
        QTRY_VERIFY((login = visibleWidget<LoginView>()));
        QVERIFY(QTest::qWaitForWindowExposed(login->window()));
        saveScreenshot(login->window(), u"program-sign-in.png"_s);
        QTest::keyClicks(login->emailField(), DemoData::account().email);
        QTest::keyClicks(login->passwordField(), m_password);
        // Return in the password field submits the sheet; success shows as the auth service
        // holding an account, after which the sheet closes.
        QTest::keyClick(login->passwordField(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(m_app->auth()->account().has_value(), longWait);
        QTRY_VERIFY(!visibleWidget<LoginView>());
    }

    void favouriteIsStoredInTheBackend()
    {
        QVERIFY(m_window);
        QTRY_VERIFY(m_window->detailView()->header()->favouriteButton());
        click(m_window->detailView()->header()->favouriteButton());
        // The click first shows in the program's own library store, which is polled for the
        // selected slug.
        QTRY_VERIFY_WITH_TIMEOUT(m_app->libraryStore().favouriteSlugs().contains(m_selectedSlug), longWait);

        // A separate sign-in by the test yields a token to read the stored favourites straight
        // from the backend, independently of the program.
        const QString token = m_backend->signIn(DemoData::account().email, m_password);
        QVERIFY(!token.isEmpty());
        // The path is the user's favourites location plus ".json" with the token as the auth
        // query; the test waits until that object holds the selected slug.
        const QString path =
            u"/"_s + DatabasePaths::userFavourites(DemoData::account().username) + u".json?auth="_s + token;
        QTRY_VERIFY_WITH_TIMEOUT(m_backend->get(path).json().toObject().contains(m_selectedSlug), longWait);
    }

    void reportAppearsInYourReports()
    {
        QVERIFY(m_window);
        // The count from before the report lets the check below require growth rather than a fixed
        // number.
        const qsizetype before = m_window->detailView()->yourReportsSection()->reports().size();
        click(m_window->detailView()->reportButton());
        ReportSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = visibleWidget<ReportSheet>()));
        click(sheet->submitButton());
        // The sheet thanks the user and closes itself a moment later.
        QTRY_VERIFY_WITH_TIMEOUT(!visibleWidget<ReportSheet>(), longWait);
        // The new report must reach the detail view's Your reports section, which may need a round
        // trip to the backend.
        QTRY_VERIFY_WITH_TIMEOUT(m_window->detailView()->yourReportsSection()->reports().size() > before,
                                 longWait);
    }

    void ctrlOOpensTheDetailWindow()
    {
        QVERIFY(m_window);
        m_window->activateWindow();
        QTRY_VERIFY(m_window->isActiveWindow());
        // Ctrl+O opens the selected row in a window of its own, keyed by the selected row's id.
        QTest::keyClick(m_window, Qt::Key_O, Qt::ControlModifier);
        QTRY_VERIFY(m_app->detailWindow(m_selectedPath));
        auto *detail = qobject_cast<AppDetailWindow *>(m_app->detailWindow(m_selectedPath));
        QVERIFY(detail);
        QVERIFY(QTest::qWaitForWindowExposed(detail));
        QTest::qWait(200);
        saveScreenshot(detail, u"program-detail-window.png"_s);

        // At its smallest the toolbar keeps every control and the pane its column.
        const QSize before = detail->size();
        // Shrunk as far as it goes, the window settles at its minimum size; the checks below then
        // require every toolbar control and the More button to lie within it.
        detail->resize(1, 1);
        QTRY_COMPARE(detail->size(), detail->minimumSize());
        QTest::qWait(200);
        saveScreenshot(detail, u"program-detail-smallest.png"_s);
        const QRect shown = detail->rect();
        for (QAction *control : {detail->reportAction(), detail->favouriteAction(), detail->watchAction()}) {
            QWidget *button = detail->toolBar()->widgetForAction(control);
            QVERIFY(button && button->isVisible());
            QVERIFY(shown.contains(areaIn(button, detail)));
        }
        QVERIFY(detail->moreButton()->isVisible());
        QVERIFY(shown.contains(areaIn(detail->moreButton(), detail)));
        // The central area keeps at least the window's minimum content height.
        QVERIFY(detail->centralWidget()->height() >= AppDetailWindow::minimumContentSize.height());
        // The pane does not scroll sideways: its cards fit its width.
        QVERIFY(detail->detailView()->widget()->width() <= detail->detailView()->viewport()->width());
        // The earlier size comes back, and the window stays open for mainWindowComesBack.
        detail->resize(before);
    }

    void screenshotIsNotBlank()
    {
        QVERIFY(m_window);
        m_window->raise();
        m_window->activateWindow();
        QTest::qWait(200);
        const QImage shot = saveScreenshot(m_window, u"program-main-window.png"_s);
        QVERIFY(!shot.isNull());
        QSet<QRgb> colours;
        // Samples every seventh pixel in both directions; more than 16 distinct colours rules out
        // a blank or single-colour capture.
        for (int y = 0; y < shot.height(); y += 7) {
            for (int x = 0; x < shot.width(); x += 7)
                colours.insert(shot.pixel(x, y));
        }
        QVERIFY2(colours.size() > 16, "the main window's screenshot is blank");
    }

    // The find keys reach the search field, the View menu hides and shows the sidebar, and "Show
    // Only Matched Apps" shows in the sidebar's All apps count.
    void keyboardAndViewConventions()
    {
        QVERIFY(m_window);
        m_window->raise();
        m_window->activateWindow();
        QTRY_VERIFY(m_window->isActiveWindow());
        // The table gets focus first, so that the Find keys are seen to move it into the search
        // field.
        m_window->table()->tableView()->setFocus();
        QTest::keySequence(m_window, QKeySequence::Find);
        QTRY_VERIFY(m_window->searchField()->hasFocus());

        // F9 toggles the sidebar column; pressing it twice must hide and show it again.
        QTest::keyClick(m_window, Qt::Key_F9);
        QTRY_VERIFY(!m_window->sidebarColumn()->isVisible());
        QTest::qWait(200);
        saveScreenshot(m_window, u"program-sidebar-hidden.png"_s);
        QTest::keyClick(m_window, Qt::Key_F9);
        QTRY_VERIFY(m_window->sidebarColumn()->isVisible());

        // The item is found by its text in the menu bar and must be enabled before it is
        // triggered.
        QAction *onlyMatched = actionWithText(m_window->menuBar(), u"Show Only Matched Apps"_s);
        QVERIFY(onlyMatched && onlyMatched->isEnabled());
        onlyMatched->trigger();
        QVERIFY(onlyMatched->isChecked());
        const SidebarListModel *sidebar = m_window->sidebar()->listModel();
        // With only matched apps shown, and again after turning it off, the sidebar's All apps
        // count must equal the table's row count.
        QTRY_COMPARE(sidebar->count(SidebarItem::scope(StatusScope::all)),
                     m_window->table()->tableView()->model()->rowCount());
        QTest::qWait(200);
        saveScreenshot(m_window, u"program-only-matched.png"_s);
        onlyMatched->trigger();
        QTRY_COMPARE(sidebar->count(SidebarItem::scope(StatusScope::all)),
                     m_window->table()->tableView()->model()->rowCount());
    }

    // Ctrl+W closes the main window in front; the detail window stays, and its Window menu brings
    // a new main window, with the program's icon like every window.
    void mainWindowComesBack()
    {
        QVERIFY(m_window);
        auto *detail = qobject_cast<AppDetailWindow *>(m_app->detailWindow(m_selectedPath));
        QVERIFY(detail);
        // Window icons are compared by the sizes they offer, on the detail window now and on the
        // new main window later.
        QCOMPARE(detail->windowIcon().availableSizes(), QuillmartenApp::programIcon().availableSizes());
        // Where the user left it.
        const QRect place(140, 60, 1180, 780);
        m_window->resize(place.size());
        m_window->move(place.topLeft());
        // Waits until the window manager has applied both the size and the position.
        QTRY_COMPARE(QRect(m_window->pos(), m_window->size()), place);
        m_window->activateWindow();
        QTRY_VERIFY(m_window->isActiveWindow());
        QTest::keySequence(m_window, QKeySequence::Close);
        // The close keys delete the main window, so the QPointer goes null, the program lists no
        // main window, and the detail window stays shown.
        QTRY_VERIFY(!m_window);
        QVERIFY(m_app->mainWindows().isEmpty());
        QVERIFY(detail->isVisible());

        detail->activateWindow();
        QTRY_VERIFY(detail->isActiveWindow());
        // Ctrl+0 from the detail window asks for a main window; the new one must open at the
        // remembered place.
        QTest::keyClick(detail, Qt::Key_0, Qt::ControlModifier);
        QTRY_COMPARE(m_app->mainWindows().size(), 1);
        // m_window now tracks the new main window, which quit uses.
        m_window = qobject_cast<ContentView *>(m_app->mainWindows().constFirst());
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QCOMPARE(QRect(m_window->pos(), m_window->size()), place);
        QCOMPARE(m_window->windowIcon().availableSizes(), QuillmartenApp::programIcon().availableSizes());
        // The new window loads its rows again before the screenshot.
        QTRY_VERIFY_WITH_TIMEOUT(m_window->table()->tableView()->model()->rowCount() >= 5, longWait);
        QTest::qWait(200);
        saveScreenshot(m_window, u"program-main-window-again.png"_s);
    }

    void quit()
    {
        QVERIFY(m_window);
        m_window->activateWindow();
        QTRY_VERIFY(m_window->isActiveWindow());
        // Ctrl+Q must close the main window, deleted or hidden, and every detail window with it.
        QTest::keyClick(m_window, Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY(!m_window || !m_window->isVisible());
        QTRY_VERIFY(!m_app->detailWindow(m_selectedPath));
    }
};

// Creates the application object, runs the slots in declaration order and returns the failure
// count as the exit code.
QTEST_MAIN(ProgramTest)
#include "e2e_Program.moc"
