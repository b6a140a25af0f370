/*
 * Tests the main window's table of installed applications, which sits over an AppListViewModel and
 * an AppLibraryStore. The Table fixture builds the library from LibraryStoreFixture fields, and
 * the view with recording actions and an icon cache that always gives one colour. It wraps both
 * table models in QAbstractItemModelTester, so every model signal is checked as it is sent. The
 * tests then drive the store (load, rescan, refresh, info patches), the view model (lens, search,
 * sort, older releases, inspector) or real mouse and key events. They check the page shown, the
 * banners, the toolbar, the row menu, the selection, the scroll positions and the painted pixels.
 * Fixture fields such as apps, catalog and unreadable are set before the load or rescan that reads
 * them.
 */
#include "CatalogPrinters.h"
#include "CatalogRecordBuilder.h"
#include "FakeWorkspace.h"
#include "HostileTexts.h"
#include "InstalledAppFixture.h"
#include "LibraryStoreFixture.h"
#include "TaskResult.h"

#include "Inventory/SourceDirectoryStore.h"
#include "ViewModels/AppListViewModel.h"
#include "Views/Common/AppIconCache.h"
#include "Views/Common/KeyboardFocus.h"
#include "Views/Common/Palette.h"
#include "Views/Main/AppMatrixView.h"
#include "Views/Main/AppTableModel.h"
#include "Views/Main/CompatibilityTableModel.h"
#include "Views/Main/InfoTableModel.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QWidgetAction>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

// Registers ContentState so it can be a QTest data column.
Q_DECLARE_METATYPE(Quillmarten::AppMatrixView::ContentState)

namespace {

using ContentState = AppMatrixView::ContentState;

// Sequoia runs: the release columns are Golden Gate, Tahoe and Sequoia.
const QString running = u"macos15"_s;
// The keys of the three release columns, newest first. With older releases hidden, the
// compatibility table has the App column plus these three.
const QStringList runningAndNewer{u"macos27"_s, u"macos26"_s, u"macos15"_s};
// Every icon is a solid square of this colour, so rendering can find the icon in the painted
// image.
const QColor iconColour(120, 60, 200);
// The reveal command is named for the file manager of the system the tests run on.
#if defined(Q_OS_MACOS)
const QString showInFileManager = u"Show in Finder"_s;
#else
// The other branch is for macOS; the menu tests compare against whichever text is compiled in.
const QString showInFileManager = u"Show in File Manager"_s;
#endif

QString pathOf(const QString &name)
{
    // Row ids are the bundle path text. The app is built here without a bundle id, so rowOf and
    // the selection checks rely on the path depending on the name alone.
    return bundlePathText(installedApp(name, std::nullopt).path);
}

// The library the window shows, and the window's side of it. The standard applications, by name:
//   Alpha     matched by bundle id, developer "Acme"; works fine on Sequoia, doesn't work on Tahoe
//             with the developer's "supported", nothing on Golden Gate
//   Beta      matched by bundle id; some problems on Sequoia
//   Delta Studio  a suggestion only (its catalog record is "Delta Studio Pro")
//   Echo      not in the catalog, with a bundle id
//   <b>Fox</b> not in the catalog, without bundle id or version
//   Gamma     matched by bundle id to a record whose slug is empty
struct Table : LibraryStoreFixture
{
    // Records what the view asks the system to reveal or open; contextMenuActions checks it.
    FakeWorkspace workspace;
    // Ignores the path it is given and returns the same 32×32 image for every app.
    AppIconCache icons{[](const QString &) {
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(iconColour);
        return image;
    }};
    // Owned here so that the destructor can reset the testers, the view and the model in a fixed
    // order.
    std::unique_ptr<AppListViewModel> model;
    std::unique_ptr<AppMatrixView> view;
    std::unique_ptr<QAbstractItemModelTester> compatibilityTester;
    std::unique_ptr<QAbstractItemModelTester> infoTester;

    // Records of the view's action calls: the reported rows, the opened detail windows, and the
    // number of folder-chooser calls.
    QList<AppRow> reported;
    QStringList openedWindows;
    QList<QUrl> chosenFolders;
    int chooserCalls = 0;

    void addStandardApps()
    {
        // Six apps, each covering one of the cases listed above the fixture. Fox's name is markup,
        // to check it is shown as written.
        apps = {installedApp(u"Alpha"_s, u"com.example.alpha"_s, u"2.0"_s),
                installedApp(u"Beta"_s, u"com.example.beta"_s, u"1.0"_s),
                installedApp(u"Delta Studio"_s, std::nullopt, u"3.1"_s),
                installedApp(u"Echo"_s, u"org.example.echo"_s, u"1.0"_s),
                installedApp(u"<b>Fox</b>"_s, std::nullopt, std::nullopt),
                installedApp(u"Gamma"_s, u"com.example.gamma"_s, u"5"_s)};
        // Four catalog records. Echo and Fox have none, Delta Studio only resembles its record's
        // name, and Gamma's record has an empty slug.
        catalog = catalogIndex(
            {CatalogRecordBuilder(u"alpha"_s, u"Alpha"_s)
                 .bundleId(u"com.example.alpha"_s)
                 .developer(u"Acme"_s)
                 .reports(running, 4, 0, 0)
                 .reports(u"macos26"_s, 0, 1, 5)
                 .statement(u"macos26"_s, u"supported"_s, u"2.0"_s)
                 .build(),
             CatalogRecordBuilder(u"beta"_s, u"Beta"_s)
                 .bundleId(u"com.example.beta"_s)
                 .reports(running, 1, 3, 0)
                 .build(),
             CatalogRecordBuilder(u"delta-studio-pro"_s, u"Delta Studio Pro"_s).build(),
             CatalogRecordBuilder(QString(), u"Gamma"_s).bundleId(u"com.example.gamma"_s).build()});
    }

    // The view over the store as it is; `osKey` is the running release's key.
    AppMatrixView &show(std::optional<QString> osKey = running)
    {
        make();
        model = std::make_unique<AppListViewModel>(*store, osKey, defaults, [] { return 0.0; });
        AppMatrixView::Actions actions;
        // onReport and openWindow record their argument. chooseFolders counts its calls and
        // returns whatever the test put in chosenFolders.
        actions.onReport = [this](const AppRow &row) { reported.append(row); };
        actions.openWindow = [this](const QString &path) { openedWindows.append(path); };
        actions.chooseFolders = [this] {
            ++chooserCalls;
            return chosenFolders;
        };
        actions.websiteURL = QUrl(u"https://quillmarten.example/"_s);
        view = std::make_unique<AppMatrixView>(*model, workspace, defaults, actions, icons);
        // The testers check each model's signals and data against the model contract. In QtTest
        // mode any violation fails the running test.
        compatibilityTester = std::make_unique<QAbstractItemModelTester>(
            view->compatibilityModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        infoTester = std::make_unique<QAbstractItemModelTester>(
            view->infoModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // A fixed size, so that page layout, scrolling and the header checks do not depend on the
        // screen.
        view->resize(1000, 600);
        return *view;
    }

    AppMatrixView &loadAndShow(std::optional<QString> osKey = running)
    {
        // qFatal ends the whole run, since none of the checks that follow would mean anything.
        if (!load())
            qFatal("the library did not load");
        return show(osKey);
    }

    // The testers watch the view's models, and the view refers to the model. Each is reset before
    // the object it depends on.
    ~Table()
    {
        infoTester.reset();
        compatibilityTester.reset();
        view.reset();
        model.reset();
    }

    QTableView &table() const { return *view->tableView(); }
    AppTableModel &shown() const { return *view->tableModel(); }
    int rowOf(const QString &name) const { return shown().rowOf(pathOf(name)); }

    // The view's stacked widget holds one page per content state. The current page's object name
    // tells which state is shown.
    QWidget *page() const { return view->findChild<QStackedWidget *>()->currentWidget(); }
    QWidget *banner() const { return view->findChild<QWidget *>(u"catalogErrorBanner"_s); }
    QString bannerText() const { return view->findChild<QLabel *>(u"catalogErrorText"_s)->text(); }
    QString emptyText() const { return view->findChild<QLabel *>(u"emptyStateText"_s)->text(); }

    // Loads and shows the view with the row of `name` selected and the table scrolled halfway
    // down; gives the scroll position.
    int loadAndShowScrolledTo(const QString &name)
    {
        // The table is shown before the selection and the scroll are set, so both apply to a
        // laid-out table.
        loadAndShow();
        view->show();
        view->setSelectedID(pathOf(name));
        QScrollBar &bar = *table().verticalScrollBar();
        // Halfway down is only above zero when the rows overflow the viewport, which the callers
        // check.
        bar.setValue(bar.maximum() / 2);
        return bar.value();
    }

    QPoint cellCentre(int row, int column) const
    {
        // The centre of a cell in viewport coordinates, which is where the mouse, context-menu and
        // help events are sent.
        return table().visualRect(shown().index(row, column)).center();
    }

    // Publishes the facts of every row again, one row's size changed, as the application-info
    // service does while it works through the applications.
    void patchSize(const QString &name, qint64 size)
    {
        // Starts from the service's whole current map, so every other row's facts are published
        // again unchanged.
        AppInfoMap facts = store->appInfoService().infoByPath();
        AppInfo info = facts.value(pathOf(name));
        info.sizeBytes = size;
        facts.insert(pathOf(name), info);
        // Emitting the service's signal publishes the map the same way the service does itself.
        Q_EMIT store->appInfoService().infoByPathChanged(facts);
    }
};

// Flattens a menu for comparison: "-" for a separator, and the text of a disabled item in
// parentheses, for example "(Report a Status…)".
QStringList menuItems(const QMenu &menu)
{
    QStringList items;
    for (const QAction *action : menu.actions()) {
        if (action->isSeparator())
            items.append(u"-"_s);
        else
            items.append(action->isEnabled() ? action->text() : u"("_s + action->text() + u")"_s);
    }
    return items;
}

QWidget *widgetOf(QAction *item)
{
    // Toolbar items that hold a widget are QWidgetActions. Any other action gives a null pointer.
    auto *holder = qobject_cast<QWidgetAction *>(item);
    return holder ? holder->defaultWidget() : nullptr;
}

QAction *menuAction(const QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Whether the screen shows `widget` as it paints itself afresh: nothing it painted earlier is
// left behind where it now paints something else.
bool showsWhatItPaints(QWidget &widget)
{
    // Compares the window system's copy of the window with a fresh render of the widget. A region
    // left over from an earlier paint makes the two differ.
    QWidget *window = widget.window();
    const QPixmap screen = window->screen()->grabWindow(window->winId());
    const QRect area(widget.mapTo(window, QPoint(0, 0)), widget.size());
    // Both images are converted to RGB32, so that a difference in format or alpha alone does not
    // count.
    const QImage shown = screen.copy(area).toImage().convertToFormat(QImage::Format_RGB32);
    return shown == widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    // A per-channel tolerance of 3 allows for rounding in blending and antialiasing. Alpha is not
    // compared.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class TestAppMatrixView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void contentStates_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<ContentState>("state");
        QTest::addColumn<QString>("emptyText");

        // The empty-text column is checked only for the empty state.
        QTest::newRow("loaded") << u"loaded"_s << ContentState::table << QString();
        // "idle" shows the view without loading, so the page is scanning even though apps are set.
        QTest::newRow("idle with a folder, whatever the rows")
            << u"idle"_s << ContentState::scanning << QString();
        QTest::newRow("loading without rows") << u"loading"_s << ContentState::scanning << QString();
        QTest::newRow("no folders, rows from an earlier scan")
            << u"no folders"_s << ContentState::noFolders << QString();
        // Adds no apps, so the load finds nothing and the empty page shows its own message.
        QTest::newRow("nothing installed") << u"no apps"_s << ContentState::empty << u"No apps found"_s;
        QTest::newRow("filters leave nothing")
            << u"filtered"_s << ContentState::empty << u"No apps match your filters"_s;
    }

    void contentStates()
    {
        QFETCH(QString, setup);
        QFETCH(ContentState, state);
        QFETCH(QString, emptyText);

        Table table;
        // Every case except "no apps" uses the six standard apps.
        if (setup != u"no apps")
            table.addStandardApps();
        if (setup == u"idle") {
            table.show();
        } else if (setup == u"loading") {
            table.show();
            // The scan starts on the next turn of the event loop, so the rows are still empty.
            table.store->load();
            QCOMPARE(table.store->phase().kind, LoadPhase::Kind::loading);
        } else {
            table.loadAndShow();
        }
        if (setup == u"no folders")
            table.sourceStore->remove(table.store->sourceDirectories().constFirst());
        if (setup == u"filtered")
            table.model->setSearchText(u"no such app"_s);

        QCOMPARE(table.view->contentState(), state);
        const QString pages[] = {u"noFoldersView"_s, u"scanningView"_s, u"emptyStateView"_s, u"tableView"_s};
        // pages[] is indexed by the enum's value, so its order must match ContentState: noFolders,
        // scanning, empty, table.
        QCOMPARE(table.page()->objectName(), pages[int(state)]);
        if (state == ContentState::empty)
            QCOMPARE(table.emptyText(), emptyText);
        if (setup == u"no folders")
            QVERIFY(!table.store->rows().isEmpty());
    }

    // Loading publishes its rows before it turns to loaded: the table shows them at once.
    void loadingWithRowsShowsTheTable()
    {
        Table table;
        table.addStandardApps();
        table.show();
        QList<ContentState> whileLoading;
        // Records the content state at every change made during loading once rows are present. The
        // view is the context object, so the connection goes when the view does.
        connect(table.store.get(), &AppLibraryStore::changed, table.view.get(), [&] {
            if (table.store->phase().kind == LoadPhase::Kind::loading && !table.store->rows().isEmpty())
                whileLoading.append(table.view->contentState());
        });
        QVERIFY(table.load());
        // At least one change came while loading with rows, and the last of those showed the table
        // rather than the scanning page.
        QVERIFY(!whileLoading.isEmpty());
        QCOMPARE(whileLoading.constLast(), ContentState::table);
    }

    void banner_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("shown");

        QTest::newRow("over the table") << QString() << true;
        QTest::newRow("not over the empty view") << u"no such app"_s << false;
    }

    void banner()
    {
        QFETCH(QString, search);
        QFETCH(bool, shown);

        Table table;
        table.addStandardApps();
        // The failure text contains markup and an ampersand, so it is only shown correctly if the
        // label treats it as plain text.
        table.catalogFailure = u"<b>offline</b> & unreachable"_s;
        table.loadAndShow();
        table.view->show();
        table.model->setSearchText(search);
        // The banner is hidden over the empty view, but its text is still set, as the next check
        // shows.
        QCOMPARE(table.banner()->isVisible(), shown);
        // The error text is shown as it is, never as markup.
        QCOMPARE(table.bannerText(), u"Catalog unavailable \u2014 <b>offline</b> & unreachable"_s);
        QCOMPARE(table.view->findChild<QLabel *>(u"catalogErrorText"_s)->textFormat(), Qt::PlainText);

        // A successful refresh clears it.
        table.catalogFailure.reset();
        // runTask runs the refresh through to its result. With no failure set, the refresh
        // succeeds and the banner hides.
        QVERIFY(runTask(table.store->refresh()).succeeded());
        QVERIFY(!table.banner()->isVisible());
    }

    void unreadableBanner_data()
    {
        QTest::addColumn<bool>("withApps");
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<ContentState>("state");

        QTest::newRow("over the table") << true << true << ContentState::table;
        // An unreadable folder may be why nothing was found.
        QTest::newRow("over the empty view") << false << true << ContentState::empty;
        QTest::newRow("not while everything was read") << true << false << ContentState::table;
    }

    void unreadableBanner()
    {
        QFETCH(bool, withApps);
        QFETCH(bool, unreadable);
        QFETCH(ContentState, state);

        Table table;
        if (withApps)
            table.addStandardApps();
        // Two unreadable items, a folder and an app. The banner gives one line for each, naming
        // the kind, the path and the reason.
        if (unreadable)
            table.unreadable = {
                {UnreadableItem::Kind::folder, u"/Volumes/<b>Apps</b>"_s, u"Permission denied"_s},
                {UnreadableItem::Kind::app, u"/Applications/Secret.app"_s,
                 u"Contents/Info.plist: Permission denied"_s}};
        table.loadAndShow();
        table.view->show();
        QCOMPARE(table.view->contentState(), state);
        auto *banner = table.view->findChild<QWidget *>(u"unreadableBanner"_s);
        auto *text = table.view->findChild<QLabel *>(u"unreadableText"_s);
        QCOMPARE(banner->isVisible(), unreadable);
        if (!unreadable)
            return;
        QCOMPARE(
            text->text(),
            u"Couldn't read the folder /Volumes/<b>Apps</b> \u2014 Permission denied\n"
            "Couldn't read the app /Applications/Secret.app \u2014 Contents/Info.plist: Permission denied"_s);
        QCOMPARE(text->textFormat(), Qt::PlainText);

        // A scan that reads everything takes it away.
        table.unreadable.clear();
        // A rescan with nothing unreadable hides the banner.
        QVERIFY(table.rescan());
        QVERIFY(!banner->isVisible());
    }

    void addDirectory_data()
    {
        QTest::addColumn<QList<QUrl>>("chosen");

        QTest::newRow("cancelled") << QList<QUrl>();
        QTest::newRow("two folders") << QList<QUrl>{QUrl::fromLocalFile(u"/Volumes/Apps"_s),
                                                    QUrl::fromLocalFile(u"/Users/me/Applications"_s)};
    }

    void addDirectory()
    {
        QFETCH(QList<QUrl>, chosen);

        Table table;
        // Removing the first folder leaves none, as the noFolders check shows, so the add-folder
        // button is on screen.
        table.sourceStore->remove(table.sourceStore->directories().constFirst());
        table.show();
        QCOMPARE(table.view->contentState(), ContentState::noFolders);
        table.chosenFolders = chosen;
        table.view->findChild<QPushButton *>(u"addDirectoryButton"_s)->click();
        // The chooser is asked once. A cancelled choice, an empty list, adds nothing; two folders
        // are added in the order chosen.
        QCOMPARE(table.chooserCalls, 1);
        QCOMPARE(table.sourceStore->directories(), chosen);
    }

    void titleAndToolbar()
    {
        Table table;
        table.addStandardApps();
        AppMatrixView &view = table.loadAndShow();
        QSignalSpy titles(&view, &QWidget::windowTitleChanged);
        // The compatibility lens is shown first, with its own title.
        QCOMPARE(view.windowTitle(), u"Compatibility"_s);
        const QList<QAction *> items = view.toolbarActions();
        // The four items, used by index below: the lens picker, older versions, refresh, and the
        // inspector.
        QCOMPARE(items.size(), 4);

        // The lens picker's "Info" segment.
        auto *info = widgetOf(items[0])->findChild<QToolButton *>(u"infoLensButton"_s);
        QVERIFY(info);
        QCOMPARE(info->accessibleName(), u"Info view"_s);
        info->click();
        QCOMPARE(table.model->lens(), TableLens::info);
        QCOMPARE(view.windowTitle(), u"App Info"_s);
        // Switching lens changed the title exactly once.
        QCOMPARE(titles.count(), 1);
        QCOMPARE(view.tableView()->model(), view.infoModel());
        // Changing the lens through the model checks the matching segment, so the picker follows
        // the model in both directions.
        table.model->setLens(TableLens::compatibility);
        QVERIFY(widgetOf(items[0])->findChild<QToolButton *>(u"compatibilityLensButton"_s)->isChecked());

        // Older releases.
        QCOMPARE(items[1]->text(), u"Older versions"_s);
        QCOMPARE(items[1]->toolTip(), u"Show macOS versions older than the current release"_s);
        items[1]->trigger();
        QVERIFY(table.model->showsPreviousVersions());
        // With older releases shown there are 17 release columns plus the App column. Hidden,
        // there are 3 plus the App column.
        QCOMPARE(view.compatibilityModel()->columnCount(), 1 + 17);
        table.model->setShowsPreviousVersions(false);
        QVERIFY(!items[1]->isChecked());
        QCOMPARE(view.compatibilityModel()->columnCount(), 1 + 3);

        // The inspector, both ways.
        items[3]->trigger();
        QVERIFY(table.model->isInspectorPresented());
        table.model->setInspectorPresented(false);
        QVERIFY(!items[3]->isChecked());

        // Refreshing: the button gives way to a progress indicator and cannot be pressed.
        auto *refresh = widgetOf(items[2])->findChild<QToolButton *>(u"refreshButton"_s);
        // The refresh item is a stacked widget: page 0 holds the button and page 1 the progress
        // indicator.
        auto *refreshing = qobject_cast<QStackedWidget *>(widgetOf(items[2]));
        QVERIFY(refresh && refresh->isEnabled());
        refresh->click();
        QVERIFY(table.store->isRefreshing());
        QVERIFY(!refresh->isEnabled());
        QCOMPARE(refreshing->currentIndex(), 1);
        // The refresh ends on the event loop. Then the button is back on page 0 and enabled.
        QTRY_VERIFY(!table.store->isRefreshing());
        QVERIFY(refresh->isEnabled());
        QCOMPARE(refreshing->currentIndex(), 0);
    }

    // Older releases are hidden only beside a running release: without one every release is
    // shown already, and the switch, which would change nothing, says why it is off.
    void olderVersionsNeedARunningRelease_data()
    {
        QTest::addColumn<std::optional<QString>>("osKey");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("help");

        QTest::newRow("a running release")
            << std::optional(running) << true << u"Show macOS versions older than the current release"_s;
        QTest::newRow("no running release")
            << std::optional<QString>() << false
            << u"All macOS versions are shown, because this computer runs none of them"_s;
    }

    void olderVersionsNeedARunningRelease()
    {
        QFETCH(std::optional<QString>, osKey);
        QFETCH(bool, enabled);
        QFETCH(QString, help);

        Table table;
        table.addStandardApps();
        AppMatrixView &view = table.loadAndShow(osKey);
        QAction *older = view.toolbarActions().at(1);
        // Without a running release the switch is disabled, and its tooltip explains why.
        QCOMPARE(older->isEnabled(), enabled);
        QCOMPARE(older->toolTip(), help);

        older->trigger();
        // Triggering the disabled switch changes nothing. All 17 release columns are shown anyway.
        QCOMPARE(older->isChecked(), enabled);
        QCOMPARE(table.model->showsPreviousVersions(), enabled);
        QCOMPARE(view.compatibilityModel()->columnCount(), 1 + 17);
    }

    void updateColumnFollowsTheSetting()
    {
        Table table;
        table.addStandardApps();
        table.loadAndShow();
        table.model->setLens(TableLens::info);
        // The info lens has 7 columns with the update column and 6 without it. The setting is read
        // through defaults and applied later, hence QTRY_COMPARE.
        QCOMPARE(table.view->infoModel()->columnCount(), 7);
        table.defaults.setValue(u"checkAppUpdates"_s, false);
        QTRY_COMPARE(table.view->infoModel()->columnCount(), 6);
        table.defaults.setValue(u"checkAppUpdates"_s, true);
        QTRY_COMPARE(table.view->infoModel()->columnCount(), 7);
    }

    void headerClickWritesTheSortOrder_data()
    {
        QTest::addColumn<TableLens>("lens");
        QTest::addColumn<int>("section");
        QTest::addColumn<AppRowComparator::Field>("field");

        // In the compatibility lens the columns are App, Golden Gate, Tahoe and Sequoia, so
        // section 2 is Tahoe (macos26). In the info lens, section 1 is the running release's
        // column.
        QTest::newRow("release column")
            << TableLens::compatibility << 2 << AppRowComparator::Field::version(u"macos26"_s);
        QTest::newRow("focus column") << TableLens::info << 1 << AppRowComparator::Field::version(running);
        QTest::newRow("version") << TableLens::info << 2 << AppRowComparator::Field::installedVersion();
        QTest::newRow("update") << TableLens::info << 3 << AppRowComparator::Field::update();
        QTest::newRow("size") << TableLens::info << 4 << AppRowComparator::Field::size();
        QTest::newRow("architecture") << TableLens::info << 5 << AppRowComparator::Field::architecture();
        QTest::newRow("framework") << TableLens::info << 6 << AppRowComparator::Field::framework();
    }

    void headerClickWritesTheSortOrder()
    {
        QFETCH(TableLens, lens);
        QFETCH(int, section);
        QFETCH(AppRowComparator::Field, field);

        Table table;
        table.addStandardApps();
        table.loadAndShow();
        table.model->setLens(lens);
        table.view->show();
        QHeaderView *header = table.table().horizontalHeader();
        // Clicks 10 px inside the section's left edge, halfway down the header.
        const auto click = [&](int at) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(at) + 10, header->height() / 2));
        };

        // The first click sorts ascending and a second click on the same section turns it
        // descending. A click on section 0 replaces the order with the name, ascending, so the
        // order holds one comparator at a time.
        click(section);
        QCOMPARE(table.model->sortOrder(), (QList<AppRowComparator>{{field, Qt::AscendingOrder}}));
        QCOMPARE(header->sortIndicatorSection(), section);
        click(section);
        QCOMPARE(table.model->sortOrder(), (QList<AppRowComparator>{{field, Qt::DescendingOrder}}));
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        click(0);
        QCOMPARE(table.model->sortOrder(),
                 (QList<AppRowComparator>{{AppRowComparator::Field::name(), Qt::AscendingOrder}}));
        QCOMPARE(header->sortIndicatorSection(), 0);
        // The view model sorts; the table shows its order.
        QVERIFY(!table.table().isSortingEnabled());
        // The first row of the table is the view model's first filtered row.
        QCOMPARE(table.shown().row(0).installed.name, table.model->filteredRows().at(0).installed.name);
    }

    void contextMenu_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<std::optional<QString>>("osKey");
        QTest::addColumn<QStringList>("items");

        // A report is offered for a confident match, and for an app outside the catalog that has a
        // bundle id. It is disabled for a suggestion, for an app without a version or bundle id,
        // and when the running release is unknown.
        const QString report = u"Report a Status\u2026"_s;
        const QString disabledReport = u"("_s + report + u")"_s;
        const QStringList head{u"View Details"_s, u"Open in New Window"_s};
        const QStringList tail{u"-"_s, showInFileManager};
        // The catalog page item needs a record with a non-empty slug, so Echo, Fox and Gamma go
        // without it.
        const QString catalogPage = u"View on Quillmarten"_s;
        QTest::newRow("confident match") << u"Alpha"_s << std::optional(running)
                                         << head + QStringList{report} + tail + QStringList{catalogPage};
        QTest::newRow("suggestion: no report")
            << u"Delta Studio"_s << std::optional(running)
            << head + QStringList{disabledReport} + tail + QStringList{catalogPage};
        QTest::newRow("not in catalog, with a bundle id")
            << u"Echo"_s << std::optional(running) << head + QStringList{report} + tail;
        QTest::newRow("no version, no bundle id")
            << u"<b>Fox</b>"_s << std::optional(running) << head + QStringList{disabledReport} + tail;
        QTest::newRow("empty slug: no catalog page")
            << u"Gamma"_s << std::optional(running) << head + QStringList{report} + tail;
        QTest::newRow("running release unknown")
            << u"Alpha"_s << std::optional<QString>()
            << head + QStringList{disabledReport} + tail + QStringList{catalogPage};
    }

    void contextMenu()
    {
        QFETCH(QString, app);
        QFETCH(std::optional<QString>, osKey);
        QFETCH(QStringList, items);

        Table table;
        table.addStandardApps();
        table.loadAndShow(osKey);
        table.view->show();
        // rowOf must find the app among the table's rows before a cell can be clicked.
        const int row = table.rowOf(app);
        QVERIFY(row >= 0);

        // A right click on the row opens its menu and leaves the selection alone.
        QContextMenuEvent click(QContextMenuEvent::Mouse, table.cellCentre(row, 0),
                                table.table().viewport()->mapToGlobal(table.cellCentre(row, 0)));
        // The event is sent to the viewport, with the position in viewport coordinates and in
        // global ones.
        QApplication::sendEvent(table.table().viewport(), &click);
        QMenu *menu = table.view->rowMenu();
        QVERIFY(menu);
        QCOMPARE(menuItems(*menu), items);
        // No row was selected before the click, and none is after it.
        QCOMPARE(table.view->selectedID(), std::nullopt);
    }

    void contextMenuActions()
    {
        Table table;
        table.addStandardApps();
        table.loadAndShow();
        const QString alpha = pathOf(u"Alpha"_s);
        // Opens the menu for a single row id at a fixed point. qFatal ends the run if no menu
        // opens.
        const auto open = [&](const QString &name) -> QMenu & {
            if (!table.view->openRowMenu({pathOf(name)}, QPoint(10, 10)))
                qFatal("no menu");
            return *table.view->rowMenu();
        };

        // View Details selects the row and shows the inspector without opening a window.
        menuAction(open(u"Alpha"_s), u"View Details"_s)->trigger();
        QCOMPARE(table.view->selectedID(), alpha);
        QVERIFY(table.model->isInspectorPresented());
        QVERIFY(table.openedWindows.isEmpty());

        // Open in New Window opens Beta's window and also selects Beta.
        menuAction(open(u"Beta"_s), u"Open in New Window"_s)->trigger();
        QCOMPARE(table.openedWindows, QStringList{pathOf(u"Beta"_s)});
        QCOMPARE(table.view->selectedID(), pathOf(u"Beta"_s));

        // Reporting passes the row itself to onReport; its id is the path.
        menuAction(open(u"Alpha"_s), u"Report a Status\u2026"_s)->trigger();
        QCOMPARE(table.reported.size(), 1);
        QCOMPARE(table.reported.constFirst().id(), alpha);

        menuAction(open(u"Alpha"_s), showInFileManager)->trigger();
        QCOMPARE(table.workspace.revealedFiles, QStringList{alpha});

        menuAction(open(u"Alpha"_s), u"View on Quillmarten"_s)->trigger();
        // The catalog page's URL is websiteURL followed by "app/" and the record's slug.
        QCOMPARE(table.workspace.openedURLs, QList<QUrl>{QUrl(u"https://quillmarten.example/app/alpha"_s)});

        // Nothing to open a menu for.
        QVERIFY(!table.view->openRowMenu({}, QPoint()));
        // A path with no row gets no menu, and neither does a row the search has filtered out.
        QVERIFY(!table.view->openRowMenu({u"/Applications/Gone.app"_s}, QPoint()));
        table.model->setSearchText(u"beta"_s);
        QVERIFY(!table.view->openRowMenu({alpha}, QPoint()));
    }

    void rightClickBelowTheRows()
    {
        Table table;
        table.addStandardApps();
        table.loadAndShow();
        table.view->show();
        // Five pixels above the bottom of the viewport, below the six rows in a 600-px window;
        // indexAt confirms no cell is there.
        const QPoint below(20, table.table().viewport()->height() - 5);
        QVERIFY(!table.table().indexAt(below).isValid());
        QContextMenuEvent click(QContextMenuEvent::Mouse, below,
                                table.table().viewport()->mapToGlobal(below));
        QApplication::sendEvent(table.table().viewport(), &click);
        // A right click on no row opens no menu.
        QVERIFY(!table.view->rowMenu());
    }

    void doubleClickOpensTheDetailWindow()
    {
        Table table;
        table.addStandardApps();
        table.loadAndShow();
        table.view->show();
        const int row = table.rowOf(u"Beta"_s);
        // A double click arrives after the press and release of its first click.
        QTest::mouseClick(table.table().viewport(), Qt::LeftButton, {}, table.cellCentre(row, 1));
        QTest::mouseDClick(table.table().viewport(), Qt::LeftButton, {}, table.cellCentre(row, 1));
        // The double click opens Beta's detail window and selects Beta, but it does not show the
        // inspector.
        QCOMPARE(table.openedWindows, QStringList{pathOf(u"Beta"_s)});
        QCOMPARE(table.view->selectedID(), pathOf(u"Beta"_s));
        QVERIFY(!table.model->isInspectorPresented());
    }

    void keysMoveFromRowToRow_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("target"); // where the selection goes from Beta
        QTest::addColumn<bool>("scrolled");

        QTest::newRow("Down") << int(Qt::Key_Down) << u"next"_s << false;
        QTest::newRow("Up") << int(Qt::Key_Up) << u"previous"_s << false;
        QTest::newRow("Right scrolls") << int(Qt::Key_Right) << u"same"_s << true;
        QTest::newRow("Left at the start") << int(Qt::Key_Left) << u"same"_s << false;
        QTest::newRow("End") << int(Qt::Key_End) << u"last"_s << false;
        QTest::newRow("Home") << int(Qt::Key_Home) << u"first"_s << false;
    }

    // The keys move from row to row and keep the App column in view; sideways the rows scroll.
    void keysMoveFromRowToRow()
    {
        QFETCH(int, key);
        QFETCH(QString, target);
        QFETCH(bool, scrolled);

        Table table;
        table.addStandardApps();
        table.loadAndShow();
        // Showing older releases adds columns, so a 480-px window has to scroll sideways.
        table.model->setShowsPreviousVersions(true);
        table.view->resize(480, 400);
        table.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(table.view.get()));
        const int beta = table.rowOf(u"Beta"_s);
        // Beta must have a row above it and a row below, so that Up and Down both have somewhere
        // to go.
        QVERIFY(beta > 0 && beta < table.shown().rowCount() - 1);
        QTest::mouseClick(table.table().viewport(), Qt::LeftButton, {}, table.cellCentre(beta, 0));
        QScrollBar *sideways = table.table().horizontalScrollBar();
        QVERIFY(sideways->maximum() > 0);
        QCOMPARE(sideways->value(), 0);

        // Maps each target name to its row. "same" is Beta's row, for the sideways keys.
        const QHash<QString, int> rows{{u"next"_s, beta + 1},
                                       {u"previous"_s, beta - 1},
                                       {u"same"_s, beta},
                                       {u"first"_s, 0},
                                       {u"last"_s, table.shown().rowCount() - 1}};
        QTest::keyClick(&table.table(), Qt::Key(key));
        QCOMPARE(table.view->selectedID(), table.shown().rowID(rows.value(target)));
        // Whatever the key, the current cell stays in column 0, so Right scrolls the view instead
        // of moving to another column.
        QCOMPARE(table.table().currentIndex().column(), 0);
        QCOMPARE(sideways->value() > 0, scrolled);
    }

    void selectionFollowsTheBinding()
    {
        Table table;
        table.addStandardApps();
        table.loadAndShow();
        table.view->show();
        // Counts every change of the selected id. Only the click and the two setSelectedID calls
        // change it, giving 3 at the end.
        QSignalSpy selections(table.view.get(), &AppMatrixView::selectedIDChanged);
        const auto selectedRows = [&] { return table.table().selectionModel()->selectedRows(); };

        QTest::mouseClick(table.table().viewport(), Qt::LeftButton, {},
                          table.cellCentre(table.rowOf(u"Echo"_s), 2));
        QCOMPARE(table.view->selectedID(), pathOf(u"Echo"_s));
        QCOMPARE(selections.count(), 1);

        table.view->setSelectedID(pathOf(u"Alpha"_s));
        QCOMPARE(selectedRows().size(), 1);
        QCOMPARE(selectedRows().constFirst().row(), table.rowOf(u"Alpha"_s));

        // Filtered out, the row stays the selected one and is selected again when it comes back.
        table.model->setSearchText(u"beta"_s);
        QCOMPARE(table.view->selectedID(), pathOf(u"Alpha"_s));
        // While Alpha is filtered out, the selected id stays Alpha even though no table row is
        // selected.
        QVERIFY(selectedRows().isEmpty());
        table.model->setSearchText(QString());
        QCOMPARE(selectedRows().size(), 1);
        QCOMPARE(selectedRows().constFirst().row(), table.rowOf(u"Alpha"_s));

        // The selection carries over to the other lens.
        table.model->setLens(TableLens::info);
        QCOMPARE(selectedRows().size(), 1);
        QCOMPARE(table.shown().rowID(selectedRows().constFirst().row()), pathOf(u"Alpha"_s));

        table.view->setSelectedID(std::nullopt);
        QVERIFY(selectedRows().isEmpty());
        QCOMPARE(selections.count(), 3);
    }

    // The store publishes its rows again and again while facts and update results arrive; the
    // table keeps its rows, selection, scroll position and an open menu.
    void patchStormKeepsTheView()
    {
        Table table;
        // 150 apps, each with a size of 1000 + i bytes, so rows overflow the window and every row
        // has facts.
        for (int i = 0; i < 150; ++i) {
            // Zero-padded to three digits, so name order matches number order, for example "App
            // 007".
            const QString name = u"App %1"_s.arg(i, 3, 10, QChar(u'0'));
            table.apps.append(installedApp(name, u"com.example.app"_s + QString::number(i)));
            table.infoByPath.insert(pathOf(name),
                                    AppInfo{1000 + i, AppFramework::appKit, std::nullopt, std::nullopt});
        }
        const int scrolled = table.loadAndShowScrolledTo(u"App 080"_s);
        QVERIFY(scrolled > 0);
        QTableView &view = table.table();
        const QString selected = pathOf(u"App 080"_s);
        // A menu for App 075 opens and has to stay open through all the patches.
        QVERIFY(table.view->openRowMenu({pathOf(u"App 075"_s)}, QPoint(50, 50)));
        QPointer<QMenu> menu = table.view->rowMenu();

        QSignalSpy resets(&table.shown(), &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&table.shown(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&table.shown(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&table.shown(), &QAbstractItemModel::dataChanged);
        // Sixty results in one turn reach the table as one patch, announced for the rows they touch.
        for (int round = 0; round < 60; ++round)
            table.patchSize(u"App %1"_s.arg(round * 7 % 150, 3, 10, QChar(u'0')), 5000 + round);
        // No dataChanged has been sent yet: the patches are applied later on the event loop, not
        // one per emission.
        QCOMPARE(changed.count(), 0);
        const QString last = u"App %1"_s.arg(59 * 7 % 150, 3, 10, QChar(u'0'));
        QTRY_COMPARE(table.shown().row(table.rowOf(last)).info->sizeBytes, std::optional<qint64>(5059));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(removed.count(), 0);
        // The patch comes as between one and sixty dataChanged signals, with no reset, insertion
        // or removal.
        QVERIFY(changed.count() >= 1 && changed.count() <= 60);
        QCOMPARE(view.verticalScrollBar()->value(), scrolled);
        QCOMPARE(table.view->selectedID(), selected);
        QCOMPARE(view.selectionModel()->selectedRows().constFirst().row(), table.rowOf(u"App 080"_s));
        QVERIFY(menu && menu->isVisible());

        // Sorted by size, a patch moves the selected row; the selection goes with it.
        table.model->setSortOrder({{AppRowComparator::Field::size(), Qt::AscendingOrder}});
        // All other sizes are 1000 or more, so a size of 1 moves App 080 to row 0 under the
        // ascending size sort.
        table.patchSize(u"App 080"_s, 1);
        QTRY_COMPARE(table.rowOf(u"App 080"_s), 0);
        QCOMPARE(view.selectionModel()->selectedRows().constFirst().row(), 0);

        // A rescan that drops one application and finds another inserts and removes rows only.
        table.apps.removeAt(3);
        table.apps.append(installedApp(u"Newcomer"_s, u"com.example.new"_s));
        QVERIFY(table.rescan());
        QCOMPARE(resets.count(), 0);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(table.view->selectedID(), selected);
        QCOMPARE(table.shown().rowID(view.selectionModel()->selectedRows().constFirst().row()), selected);
        QVERIFY(menu && menu->isVisible());
        // Closes the menu, which stayed open throughout.
        menu->close();
    }

    void backgroundUpdatesKeepTheView_data()
    {
        QTest::addColumn<bool>("catalogRefresh"); // else the facts and results a warm start's caches hold

        QTest::newRow("catalog refresh") << true;
        QTest::newRow("warm fill") << false;
    }

    // The rows a catalog refresh rebuilds, and the facts and update results that fill them after a
    // warm start's first rows, all arrive while the user has a row selected further down.
    void backgroundUpdatesKeepTheView()
    {
        QFETCH(bool, catalogRefresh);

        Table table;
        // Every other application is in the catalog, with reports on the running release or not.
        const auto catalogWith = [&](qint64 reports) {
            QList<CatalogApp> records;
            // Apps with an even index get a record named after the app, with its bundle id; that
            // makes 75 records. The lambda runs only after the loop below has filled apps.
            for (int i = 0; i < 150; i += 2) {
                records.append(CatalogRecordBuilder(u"app-%1"_s.arg(i), table.apps.at(i).name)
                                   .bundleId(*table.apps.at(i).bundleId)
                                   .reports(running, reports, 0, 0)
                                   .build());
            }
            return catalogIndex(records);
        };
        for (int i = 0; i < 150; ++i) {
            table.apps.append(installedApp(u"App %1"_s.arg(i, 3, 10, QChar(u'0')),
                                           u"com.example.app"_s + QString::number(i)));
        }
        table.catalog = catalogWith(0);
        const int scrolled = table.loadAndShowScrolledTo(u"App 080"_s);
        QVERIFY(scrolled > 0);
        QTableView &view = table.table();
        const QString selected = pathOf(u"App 080"_s);

        QSignalSpy resets(&table.shown(), &QAbstractItemModel::modelReset);
        QSignalSpy changed(&table.shown(), &QAbstractItemModel::dataChanged);
        if (catalogRefresh) {
            // The refresh swaps in records with 3 reports each instead of none. The matched rows
            // change in place.
            table.catalog = catalogWith(3);
            QVERIFY(runTask(table.store->refresh()).succeeded());
            QTRY_VERIFY(!changed.isEmpty());
        } else {
            // Every app is given a size of 4096. App 149, the last row by name, showing it is the
            // point at which the fill has arrived.
            AppInfoMap facts;
            for (const InstalledApp &installed : std::as_const(table.apps))
                facts.insert(bundlePathText(installed.path),
                             AppInfo{4096, AppFramework::appKit, std::nullopt, std::nullopt});
            Q_EMIT table.store->appInfoService().infoByPathChanged(facts);
            QTRY_COMPARE(table.shown().row(table.rowOf(u"App 149"_s)).info->sizeBytes,
                         std::optional<qint64>(4096));
        }
        QCOMPARE(resets.count(), 0);
        QCOMPARE(view.verticalScrollBar()->value(), scrolled);
        QCOMPARE(table.view->selectedID(), selected);
        QCOMPARE(table.shown().rowID(view.selectionModel()->selectedRows().constFirst().row()), selected);
    }

    // Help texts carry catalog texts; a status that looks like markup shows as written.
    void tooltipsArePlainText()
    {
        Table table;
        table.addStandardApps();
        table.catalog = catalogIndex({CatalogRecordBuilder(u"alpha"_s, u"Alpha"_s)
                                          .bundleId(u"com.example.alpha"_s)
                                          .statement(running, u"<b>beta</b>"_s)
                                          .build()});
        table.loadAndShow();
        table.view->show();
        QTableView &view = table.table();
        // Column 3 is Sequoia, the running release, where Alpha's statement with markup sits.
        const QPoint at = table.cellCentre(table.rowOf(u"Alpha"_s), 3);
        QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
        QApplication::sendEvent(view.viewport(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(HostileTexts::asShownInToolTip(QToolTip::text()),
                 u"No reports \u2014 No reports\nDeveloper: <b>beta</b>"_s);
        QToolTip::hideText();
    }

    // Past the last column the header goes on as an empty section, not as a blank strip.
    void headerReachesTheEdge_data()
    {
        QTest::addColumn<TableLens>("lens");
        QTest::newRow("compatibility") << TableLens::compatibility;
        QTest::newRow("information") << TableLens::info;
    }

    void headerReachesTheEdge()
    {
        QFETCH(TableLens, lens);

        Table table;
        table.addStandardApps();
        table.loadAndShow();
        table.model->setLens(lens);
        table.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(table.view.get()));
        QHeaderView &header = *table.table().horizontalHeader();
        // Where the last section ends, in viewport coordinates. The header must be more than 40 px
        // wider than that, so there is an area beyond the sections.
        const int end = header.length() - header.offset();
        QVERIFY(end + 40 < header.width());

        const QImage image = header.viewport()->grab().toImage();
        const int last = header.count() - 1;
        // The empty end of the last section, clear of its label and of its edge line.
        const QPoint inSection(header.sectionViewportPosition(last) + header.sectionSize(last) - 6,
                               header.height() / 2);
        const QPoint beyond(end + 20, header.height() / 2);
        // Both the point 20 px past the last section and the point 3 px from the header's right
        // edge must have the same colour as the section's empty end.
        QCOMPARE(image.pixelColor(beyond), image.pixelColor(inSection));
        QCOMPARE(image.pixelColor(QPoint(header.width() - 3, header.height() / 2)),
                 image.pixelColor(inSection));
    }

    // The table painted offscreen: verdict colours, the focus column's tint and the stripes.
    void rendering()
    {
        Table table;
        table.addStandardApps();
        table.loadAndShow();
        table.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(table.view.get()));
        QTableView &view = table.table();
        // Golden Gate, Tahoe, Sequoia; the focus is the running release, Sequoia.
        QCOMPARE(table.model->focusKey(), running);
        // Column 3 is Sequoia, the focus column, and column 1 is Golden Gate.
        const int focusColumn = 3;
        const int otherColumn = 1;
        // Waits for Alpha's icon to load, so that the grab includes it.
        QTRY_VERIFY(table.icons.icon(pathOf(u"Alpha"_s)).has_value());
        const QImage image = view.viewport()->grab().toImage();
        const QPalette palette = view.palette();

        // Alpha works fine on Sequoia: a green badge; its icon beside its name.
        const int alpha = table.rowOf(u"Alpha"_s);
        const QPoint badge = table.cellCentre(alpha, focusColumn);
        // The point 8 px left of the cell's centre is taken as lying on the badge: green on
        // Sequoia, red on Tahoe (column 2).
        QVERIFY(near(image.pixelColor(badge - QPoint(8, 0)), Palette::tint(Palette::Tint::green)));
        const QPoint tahoe = table.cellCentre(alpha, 2);
        QVERIFY(near(image.pixelColor(tahoe - QPoint(8, 0)), Palette::tint(Palette::Tint::red)));
        const QRect name = view.visualRect(table.shown().index(alpha, 0));
        // 6 + 14 px from the left edge of the name cell is taken as lying inside the icon.
        QVERIFY(near(image.pixelColor(name.left() + 6 + 14, name.center().y()), iconColour));

        for (int row = 0; row < 2; ++row) {
            const QRect focus = view.visualRect(table.shown().index(row, focusColumn));
            const QRect other = view.visualRect(table.shown().index(row, otherColumn));
            // Even rows take one stripe colour and odd rows the other.
            const QColor stripe = Palette::rowBackground(palette, row % 2 == 0);
            // A corner of the cell, away from the badge.
            QVERIFY(near(image.pixelColor(other.topLeft() + QPoint(2, 2)), stripe));
            // In the focus column the stripe is blended 10% toward the accent colour.
            QVERIFY(near(image.pixelColor(focus.topLeft() + QPoint(2, 2)),
                         Palette::blend(stripe, Palette::accent(palette), 0.1)));
        }
        // Rows alternate.
        const QRect first = view.visualRect(table.shown().index(0, otherColumn));
        const QRect second = view.visualRect(table.shown().index(1, otherColumn));
        QVERIFY(image.pixelColor(first.topLeft() + QPoint(2, 2)) !=
                image.pixelColor(second.topLeft() + QPoint(2, 2)));
    }

    void focusMarkLeavesNothingBehind_data()
    {
        QTest::addColumn<QList<int>>("keys");

        QTest::newRow("Down chooses the first row") << QList<int>{Qt::Key_Down};
        QTest::newRow("Right, three times, after it")
            << QList<int>{Qt::Key_Down, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right};
        QTest::newRow("Right before a row is chosen") << QList<int>{Qt::Key_Right, Qt::Key_Right};
        QTest::newRow("End scrolls down") << QList<int>{Qt::Key_Down, Qt::Key_End};
    }

    // The focus outlines the whole list until a row is chosen, then marks that row. After every
    // key the screen shows only that: no edge of the outline stays behind, and no scrolling
    // carries a piece of either mark into the rows.
    void focusMarkLeavesNothingBehind()
    {
        QFETCH(QList<int>, keys);

        KeyboardFocus::showInEveryWindow();
        Table table;
        table.addStandardApps();
        // More rows than the window holds, and more columns.
        for (int i = 0; i < 10; ++i)
            table.apps.append(installedApp(u"Zulu %1"_s.arg(i), std::nullopt, u"1.0"_s));
        table.loadAndShow();
        table.model->setShowsPreviousVersions(true);
        table.view->resize(480, 360);
        table.view->show();
        table.view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(table.view.get()));
        // Waits for every row's icon, so that a late icon repaint cannot make the two images
        // differ.
        for (const AppRow &row : table.model->filteredRows())
            QTRY_VERIFY(table.icons.icon(row.id()).has_value());
        QWidget &rows = *table.table().viewport();
        table.table().setFocus(Qt::TabFocusReason);
        // No row is current yet, so the focus outlines the whole list.
        QVERIFY(!table.table().currentIndex().isValid());
        QTRY_VERIFY(showsWhatItPaints(rows));
        QVERIFY(table.table().verticalScrollBar()->maximum() > 0);
        QVERIFY(table.table().horizontalScrollBar()->maximum() > 0);

        for (const int key : keys) {
            QTest::keyClick(&table.table(), Qt::Key(key));
            // QTRY_VERIFY2 gives the repaint time to finish; a failure names the key that was
            // pressed last.
            QTRY_VERIFY2(showsWhatItPaints(rows), qPrintable(QKeySequence(key).toString()));
        }
    }
};

QTEST_MAIN(TestAppMatrixView)
#include "tst_AppMatrixView.moc"
