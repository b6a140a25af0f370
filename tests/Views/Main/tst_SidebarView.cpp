/*
 * Drives SidebarView on screen against a local backend process. Each test builds a Window: a
 * seeded library store, an authentication service talking to the backend, the window's list view
 * model and fake system facts. It then shows the sidebar and acts through the settings, the
 * account, the view model, the mouse and the keyboard. The view model holds the selection. The
 * sidebar highlights its row and writes clicks and key moves back to it, so most checks compare
 * both. The helpers read the list as shown, a row's count and whether its badge is actually drawn,
 * found by inspecting the grabbed pixels.
 */
#include "AuthClientFixture.h"
#include "Backend/AuthService.h"
#include "CatalogPrinters.h"
#include "FakeSystemFacts.h"
#include "HostileTexts.h"
#include "InstalledAppFixture.h"
#include "LibraryStoreFixture.h"
#include "LocalBackendProcess.h"
#include "Models/CatalogDecoder.h"
#include "Models/DatabasePaths.h"
#include "TaskResult.h"
#include "ViewModels/AppListViewModel.h"
#include "Views/Detail/ElidedLabel.h"
#include "Views/Main/AccountButton.h"
#include "Views/Main/SidebarItemDelegate.h"
#include "Views/Main/SidebarListModel.h"
#include "Views/Main/SidebarView.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QJsonArray>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

// These metatypes let the footer test use std::optional<int> and OSVersion as data columns.
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(Quillmarten::OSVersion)

namespace {

// The view model is built with the running release as its focus; "older" is the release picked
// later in the focus picker.
const QString running = u"macos15"_s;
const QString older = u"macos14"_s;

const SidebarItem all = SidebarItem::scope(StatusScope::all);
const SidebarItem worksFine = SidebarItem::scope(StatusScope::worksFine);
const SidebarItem someProblems = SidebarItem::scope(StatusScope::someProblems);
const SidebarItem doesntWork = SidebarItem::scope(StatusScope::doesntWork);
const SidebarItem unknown = SidebarItem::scope(StatusScope::unknown);
const SidebarItem favourites = SidebarItem::library(LibraryFilter::favourites);
const SidebarItem watching = SidebarItem::library(LibraryFilter::watching);
const SidebarItem updates = SidebarItem::inventory(InventoryFilter::updatesAvailable);

// Jane's credentials match the account seeded into the backend in initTestCase, and her uid u1 is
// what the database tree maps to her record.
const QString janeEmail = u"jane@example.com"_s;
const QString janePassword = u"secret"_s;
const UserAccount jane{u"u1"_s, u"jane"_s};

// Four applications. At the running release Alpha works fine, Beta doesn't work, Gamma has some
// problems and Delta is not in the catalog; at the older release only Alpha has reports (it
// doesn't work). Alpha has a newer version, Delta is up to date. Jane's favourite is Alpha, she
// watches Beta.
struct SidebarLibrary : LibraryStoreFixture
{
    // At the running release this gives counts of All 4, Works fine 1 (Alpha), Some problems 1
    // (Gamma), Doesn't work 1 (Beta) and Unknown 1 (Delta), with one update, Alpha's.
    SidebarLibrary()
    {
        apps = {installedApp(u"Alpha"_s, u"com.example.alpha"_s),
                installedApp(u"Beta"_s, u"com.example.beta"_s),
                installedApp(u"Gamma"_s, u"com.example.gamma"_s),
                installedApp(u"Delta"_s, u"org.example.delta"_s)};
        catalog = CatalogIndex(decodeCatalog(R"({
            "alpha": {"name": "Alpha", "bundle_id_osx": ["com.example.alpha"],
                      "statuses": {"osx": {"macos15": {"1": {"Works fine": 3}}, "macos14": {"1": {"Doesn't work": 2}}}}},
            "beta": {"name": "Beta", "bundle_id_osx": ["com.example.beta"],
                     "statuses": {"osx": {"macos15": {"1": {"Doesn't work": 4}}}}},
            "gamma": {"name": "Gamma", "bundle_id_osx": ["com.example.gamma"],
                      "statuses": {"osx": {"macos15": {"1": {"Some problems": 3}}}}}
        })"));
        UpdateInfo newer;
        newer.latestVersion = u"2.0"_s;
        // apps[0] is Alpha and apps[3] is Delta; update facts are keyed by the bundle path's text.
        updateByPath.insert(bundlePathText(apps[0].path), newer);
        UpdateInfo same;
        same.latestVersion = u"1.0"_s;
        updateByPath.insert(bundlePathText(apps[3].path), same);

        // Provider uid u1 points at record rec1, whose username is jane, so signing in resolves to
        // "jane" and finds the favourites and watching written below.
        database->tree = json(R"({
            "providers": {"uids": {"u1": "rec1"}},
            "users": {"rec1": {"username": "jane"}}
        })")
                             .toObject();
        // QVERIFY works here because a constructor returns nothing; on failure it returns from the
        // constructor early.
        QVERIFY(runTask(database->update(
                            QJsonObject{{DatabasePaths::userFavourites(jane.username) + u"/alpha"_s, true},
                                        {DatabasePaths::userWatching(jane.username) + u"/beta"_s, true}}))
                    .succeeded());
        // Clears what the setup's own write left in database->updates before any test runs.
        database->updates.clear();
    }
};

// A main window's share of the sidebar: the store, the authentication service, the window's
// list view model and this computer's facts.
struct Window
{
    // Members are initialised in declaration order, and auth uses library.database while
    // authClient comes from authFixture, so this order must be kept. The sidebar, declared last,
    // is destroyed first, before the view model and service it refers to.
    SidebarLibrary library;
    AuthClientFixture authFixture;
    std::shared_ptr<AuthClient> authClient;
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<AppListViewModel> viewModel;
    FakeSystemFacts facts;
    std::unique_ptr<SidebarView> sidebar;

    // The view model gets the library's store, the running release as its focus, the shared
    // defaults and a callable that always returns 0.0.
    explicit Window(const LocalBackendProcess &backend)
        : authFixture(backend)
        , authClient(authFixture.makeClient())
        , auth(std::make_unique<AuthService>(library.database, authClient))
        , viewModel(std::make_unique<AppListViewModel>(library.make(), running, library.defaults,
                                                       [] { return 0.0; }))
    {
        // The service's first news from the client (nobody signed in) is behind us.
        [[maybe_unused]] const bool known = QTest::qWaitFor([this] { return authClient->isStateKnown(); });
        QTest::qWait(1);
    }

    // The sidebar is made here rather than in the constructor, so a test can set defaults, the
    // account and the facts before the sidebar first reads them.
    SidebarView &show(QSize size = QSize(240, 640))
    {
        sidebar = std::make_unique<SidebarView>(*viewModel, *auth, library.defaults, facts);
        sidebar->resize(size);
        sidebar->show();
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(sidebar.get());
        return *sidebar;
    }

    // Signs in as the main window would see it: the account, then the window's hand-over.
    bool signIn()
    {
        // Each step runs only if the one before succeeded.
        return runTask(auth->signIn(janeEmail, janePassword)).succeeded() && auth->account() == jane &&
               runTask(viewModel->accountDidChange(auth->account())).succeeded();
    }
};

QString idOf(const std::optional<SidebarItem> &item)
{
    return item ? item->id() : u"none"_s;
}

// The one highlighted row of the list; "none" without one, "several" with more.
QString highlighted(const SidebarView &sidebar)
{
    // More than one selected row is reported as "several", so a test can catch two rows
    // highlighted at once.
    const QModelIndexList rows = sidebar.listView()->selectionModel()->selectedRows();
    if (rows.size() > 1)
        return u"several"_s;
    return rows.isEmpty() ? u"none"_s : idOf(sidebar.listModel()->itemAt(rows.constFirst()));
}

// The rows the list shows from top to bottom, headers in brackets.
QStringList shownRows(const SidebarView &sidebar)
{
    QStringList rows;
    const QTreeView *view = sidebar.listView();
    // indexBelow walks rows as displayed and enters only expanded items, so a collapsed section
    // would show just its header here.
    for (QModelIndex index = view->model()->index(0, 0); index.isValid(); index = view->indexBelow(index)) {
        const QString title = index.data().toString();
        rows.append(index.data(SidebarListModel::SectionHeaderRole).toBool() ? u'[' + title + u']' : title);
    }
    return rows;
}

int shownCount(const SidebarView &sidebar, const SidebarItem &item)
{
    const QModelIndex index = sidebar.listModel()->indexOf(item);
    // -1 marks a row that isn't in the model, as opposed to a listed row whose count is 0.
    return index.isValid() ? index.data(SidebarListModel::CountRole).toInt() : -1;
}

// Whether anything is drawn where the row's badge goes.
bool drawsBadge(const SidebarView &sidebar, const SidebarItem &item)
{
    // The badge area comes from the delegate's own geometry, one digit's width and 0.8 of the font
    // height, clipped to the row. More than a quarter of its pixels must differ from the
    // background. A 30 by 14 area, 420 pixels, needs over 105.
    const QTreeView *view = sidebar.listView();
    const QRect row = view->visualRect(sidebar.listModel()->indexOf(item));
    const QImage image = view->viewport()->grab().toImage();
    const QFontMetricsF metrics(view->font());
    const QRect area =
        SidebarItemDelegate::badgeRect(row, metrics.horizontalAdvance(u"0"_s), metrics.height() * 0.8)
            .toAlignedRect()
            .intersected(row);
    // The grabbed image is in device pixels while the rects are logical, so each logical
    // coordinate is scaled by the ratio and one device pixel per logical pixel is sampled.
    const qreal ratio = image.devicePixelRatio();
    // The highlight's or the list's own colour, just beyond the badge's end.
    const QColor plain = image.pixelColor(int((area.right() + 3) * ratio), int(row.center().y() * ratio));
    int inked = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            inked += image.pixelColor(int(x * ratio), int(y * ratio)) != plain ? 1 : 0;
    }
    return inked > area.width() * area.height() / 4;
}

void clickRow(SidebarView &sidebar, const QModelIndex &index, Qt::KeyboardModifiers modifiers = {})
{
    // Mouse events of an item view arrive on its viewport, at the row's centre.
    QTest::mouseClick(sidebar.listView()->viewport(), Qt::LeftButton, modifiers,
                      sidebar.listView()->visualRect(index).center());
}

const QStringList compatibilityRows{u"All apps"_s,      u"[Compatibility]"_s, u"Works fine"_s,
                                    u"Some problems"_s, u"Doesn't work"_s,    u"Unknown / No reports"_s};
const QStringList libraryRows{u"[Library]"_s, u"Favourites"_s, u"Watching"_s};
const QStringList inventoryRows{u"[Inventory]"_s, u"Updates Available"_s};

} // namespace

class TestSidebarView : public QObject
{
    Q_OBJECT

    std::unique_ptr<LocalBackendProcess> m_backend;

private Q_SLOTS:
    // One backend process, seeded with Jane's account, serves every test in the class; each Window
    // connects to it afresh.
    void initTestCase()
    {
        const QJsonObject seed{
            {u"accounts"_s, QJsonArray{LocalBackendProcess::account(jane.uid, janeEmail, janePassword)}}};
        m_backend = std::make_unique<LocalBackendProcess>(LocalBackendProcess::Options{seed, {}, 0});
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
    }

    // An invalid QVariant means the checkAppUpdates key is never written, which counts as checks
    // on; the string "no" also counts as on, since only a Boolean false turns checks off.
    void sectionsFollowTheAccountAndTheSetting_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QVariant>("checkAppUpdates"); // invalid: never set
        QTest::addColumn<QStringList>("rows");

        QTest::newRow("signed out, setting never changed")
            << false << QVariant() << compatibilityRows + inventoryRows;
        QTest::newRow("signed in, checks on")
            << true << QVariant(true) << compatibilityRows + libraryRows + inventoryRows;
        QTest::newRow("signed in, checks off") << true << QVariant(false) << compatibilityRows + libraryRows;
        QTest::newRow("signed out, checks off") << false << QVariant(false) << compatibilityRows;
        QTest::newRow("a setting that is not a Boolean means on")
            << false << QVariant(u"no"_s) << compatibilityRows + inventoryRows;
    }

    // The account and the setting are set before show, so the first list already reflects them;
    // afterwards both are flipped and the sections must follow.
    void sectionsFollowTheAccountAndTheSetting()
    {
        QFETCH(bool, signedIn);
        QFETCH(QVariant, checkAppUpdates);
        QFETCH(QStringList, rows);

        Window window(*m_backend);
        if (checkAppUpdates.isValid())
            window.library.defaults.setValue(u"checkAppUpdates"_s, checkAppUpdates);
        if (signedIn)
            window.auth->setAccount(jane);
        SidebarView &sidebar = window.show();
        QAbstractItemModelTester tester(sidebar.listModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(shownRows(sidebar), rows);
        // Before the first load every row is there, none with a badge.
        for (const SidebarItem &item :
             {all, worksFine, someProblems, doesntWork, unknown, favourites, watching, updates}) {
            const QModelIndex index = sidebar.listModel()->indexOf(item);
            QVERIFY(!index.isValid() || !index.data(SidebarListModel::BadgeRole).isValid());
        }

        // Another window, or the settings window, changes the setting; the account changes.
        const bool checksOn = rows.contains(u"[Inventory]"_s);
        window.library.defaults.setValue(u"checkAppUpdates"_s, !checksOn);
        window.auth->setAccount(signedIn ? std::nullopt : std::optional(jane));
        QStringList turned = compatibilityRows;
        if (!signedIn)
            turned += libraryRows;
        if (!checksOn)
            turned += inventoryRows;
        // The sections follow asynchronously, so this retries; the highlight stays on "All apps",
        // which needs no account and no setting.
        QTRY_COMPARE(shownRows(sidebar), turned);
        QCOMPARE(highlighted(sidebar), all.id());
    }

    void countsAndBadges()
    {
        Window window(*m_backend);
        QVERIFY(window.library.load());
        QVERIFY(window.signIn());
        SidebarView &sidebar = window.show();
        window.viewModel->setSelection(someProblems);

        const QList<SidebarItem> items{all,     worksFine,  someProblems, doesntWork,
                                       unknown, favourites, watching,     updates};
        const auto counts = [&] {
            QList<int> result;
            for (const SidebarItem &item : items)
                result.append(shownCount(sidebar, item));
            return result;
        };
        // Counts in item order: all four apps, then one each for Alpha, Gamma, Beta, Delta,
        // Favourites (Alpha), Watching (Beta) and Updates (Alpha); every one of them draws a
        // badge.
        QTRY_COMPARE(counts(), (QList<int>{4, 1, 1, 1, 1, 1, 1, 1}));
        QTRY_COMPARE(highlighted(sidebar), someProblems.id());
        for (const SidebarItem &item : items)
            QVERIFY2(drawsBadge(sidebar, item), qPrintable(item.id()));

        // The older release in the picker: counted there, the chosen scope stays, zeros lose
        // their badges but keep their rows.
        window.viewModel->setShowsPreviousVersions(true);
        QComboBox *picker = sidebar.focusPicker();
        // Showing previous versions makes 17 options; Down moves from Sequoia to the next one,
        // Sonoma, whose key is the older release.
        QTRY_COMPARE(picker->count(), 17);
        picker->setFocus();
        QTest::keyClick(picker, Qt::Key_Down);
        QCOMPARE(window.viewModel->focusKey(), older);
        // At the older release only Alpha has a report, so Doesn't work is 1 and Beta, Gamma and
        // Delta fall to Unknown, making 3; library and inventory counts don't depend on the
        // release.
        QTRY_COMPARE(counts(), (QList<int>{4, 0, 0, 1, 3, 1, 1, 1}));
        // Some problems now counts zero, yet it stays chosen, highlighted and selectable; only its
        // badge goes.
        QCOMPARE(window.viewModel->selection(), someProblems);
        QCOMPARE(highlighted(sidebar), someProblems.id());
        QVERIFY(!drawsBadge(sidebar, worksFine));
        QVERIFY(!drawsBadge(sidebar, someProblems));
        QVERIFY(drawsBadge(sidebar, doesntWork));
        QVERIFY(sidebar.listModel()->indexOf(worksFine).flags().testFlag(Qt::ItemIsSelectable));
    }

    // Jane is signed in and checks are on by default, so every section shows: All apps,
    // [Compatibility], four scopes, [Library], Favourites, Watching, [Inventory], Updates
    // Available. Keys and clicks skip headers, and clicking a header, empty space or the chosen
    // row with Control changes nothing.
    void choosingRows_data()
    {
        QTest::addColumn<SidebarItem>("start");
        QTest::addColumn<QString>("action");
        QTest::addColumn<SidebarItem>("chosen");

        QTest::newRow("a click on a row") << all << u"click Watching"_s << watching;
        QTest::newRow("a click on a header") << worksFine << u"click Library"_s << worksFine;
        QTest::newRow("a control-click on the chosen row")
            << doesntWork << u"ctrl-click Doesn't work"_s << doesntWork;
        QTest::newRow("a click below the last row") << unknown << u"click empty"_s << unknown;
        QTest::newRow("down passes over a header") << all << u"key Down"_s << worksFine;
        QTest::newRow("up passes over a header") << favourites << u"key Up"_s << unknown;
        QTest::newRow("up from the top row") << all << u"key Up"_s << all;
        QTest::newRow("end") << worksFine << u"key End"_s << updates;
        QTest::newRow("home") << updates << u"key Home"_s << all;
        // In a tree view Left on a child goes to its parent, here a header, so the choice must
        // stay on Watching.
        QTest::newRow("left does not reach a header") << watching << u"key Left"_s << watching;
    }

    void choosingRows()
    {
        QFETCH(SidebarItem, start);
        QFETCH(QString, action);
        QFETCH(SidebarItem, chosen);

        Window window(*m_backend);
        window.auth->setAccount(jane);
        window.viewModel->setSelection(start);
        SidebarView &sidebar = window.show();
        QCOMPARE(highlighted(sidebar), start.id());

        const auto rowTitled = [&](const QString &title) {
            const QTreeView *view = sidebar.listView();
            for (QModelIndex index = view->model()->index(0, 0); index.isValid();
                 index = view->indexBelow(index)) {
                if (index.data().toString() == title)
                    return index;
            }
            return QModelIndex();
        };
        QTreeView *view = sidebar.listView();
        // "click empty" is tested before "click " because it shares that prefix; the point is 4
        // pixels above the viewport's bottom, below the last row.
        if (action.startsWith(u"click empty")) {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              QPoint(20, view->viewport()->height() - 4));
        } else if (action.startsWith(u"click ")) {
            // mid(6) drops "click ", mid(11) drops "ctrl-click " and mid(4) below drops "key ".
            clickRow(sidebar, rowTitled(action.mid(6)));
        } else if (action.startsWith(u"ctrl-click ")) {
            clickRow(sidebar, rowTitled(action.mid(11)), Qt::ControlModifier);
        } else {
            const QMap<QString, Qt::Key> keys{{u"Down"_s, Qt::Key_Down},
                                              {u"Up"_s, Qt::Key_Up},
                                              {u"End"_s, Qt::Key_End},
                                              {u"Home"_s, Qt::Key_Home},
                                              {u"Left"_s, Qt::Key_Left}};
            view->setFocus();
            QTest::keyClick(view, keys.value(action.mid(4)));
        }
        QCOMPARE(window.viewModel->selection(), chosen);
        QCOMPARE(highlighted(sidebar), chosen.id());
    }

    // Hiding Inventory with Updates Available chosen sends the choice back to All; any other
    // choice stays. A rescan that empties the library keeps every row and every choice, including
    // Updates Available.
    void theChosenRowThroughAChange_data()
    {
        QTest::addColumn<SidebarItem>("start");
        QTest::addColumn<QString>("change");
        QTest::addColumn<SidebarItem>("chosen");
        QTest::addColumn<QStringList>("rows");

        const QStringList signedIn = compatibilityRows + libraryRows;
        QTest::newRow("update checks off with Updates Available chosen")
            << updates << u"checks off"_s << all << signedIn;
        QTest::newRow("update checks off with a scope chosen")
            << watching << u"checks off"_s << watching << signedIn;
        QTest::newRow("a rescan that finds nothing with a scope chosen")
            << worksFine << u"empty rescan"_s << worksFine << signedIn + inventoryRows;
        QTest::newRow("a rescan that finds nothing with Updates Available chosen")
            << updates << u"empty rescan"_s << updates << signedIn + inventoryRows;
    }

    void theChosenRowThroughAChange()
    {
        QFETCH(SidebarItem, start);
        QFETCH(QString, change);
        QFETCH(SidebarItem, chosen);
        QFETCH(QStringList, rows);

        Window window(*m_backend);
        QVERIFY(window.library.load());
        QVERIFY(window.signIn());
        SidebarView &sidebar = window.show();
        window.viewModel->setSelection(start);
        QTRY_COMPARE(highlighted(sidebar), start.id());

        // Never two rows at once on the way.
        QStringList seen;
        // Each selection change records what is highlighted, so a moment with the old and new rows
        // both selected shows up as "several".
        connect(sidebar.listView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [&] { seen.append(highlighted(sidebar)); });
        if (change == u"checks off") {
            window.library.defaults.setValue(u"checkAppUpdates"_s, false);
        } else {
            // With no installed apps the rescan leaves every count at zero.
            window.library.apps.clear();
            QVERIFY(window.library.rescan());
        }
        QTRY_COMPARE(shownRows(sidebar), rows);
        QCOMPARE(window.viewModel->selection(), chosen);
        QTRY_COMPARE(highlighted(sidebar), chosen.id());
        QVERIFY2(!seen.contains(u"several"_s), qPrintable(seen.join(u", ")));

        // Rows whose count fell to zero keep their place but lose their badge.
        for (const SidebarItem &item : {all, worksFine, someProblems, doesntWork, unknown, updates}) {
            if (!sidebar.listModel()->indexOf(item).isValid())
                continue;
            const bool counted = change == u"checks off";
            QTRY_COMPARE(shownCount(sidebar, item) > 0, counted);
            QVERIFY2(drawsBadge(sidebar, item) == counted, qPrintable(item.id()));
        }
    }

    // Checks are off, so the Updates Available row is absent from the start.
    void followsTheViewModel()
    {
        Window window(*m_backend);
        window.library.defaults.setValue(u"checkAppUpdates"_s, false);
        SidebarView &sidebar = window.show();

        window.viewModel->setSelection(unknown);
        QTRY_COMPARE(highlighted(sidebar), unknown.id());
        // A selection whose row is not listed highlights nothing, and the sidebar leaves the
        // view model's selection alone until the row comes.
        window.viewModel->setSelection(updates);
        QTRY_COMPARE(highlighted(sidebar), u"none"_s);
        // The short wait gives the sidebar the chance to overwrite the view model's selection,
        // which it must not take.
        QTest::qWait(10);
        QCOMPARE(window.viewModel->selection(), updates);
        window.library.defaults.setValue(u"checkAppUpdates"_s, true);
        QTRY_COMPARE(highlighted(sidebar), updates.id());
    }

    // Adding an app must update counts in place: no reset, layout change or removal, no selection
    // change and no scroll jump.
    void storeChangesLeaveTheListAlone()
    {
        Window window(*m_backend);
        QVERIFY(window.library.load());
        QVERIFY(window.signIn());
        // Short enough to scroll.
        SidebarView &sidebar = window.show(QSize(240, 300));
        window.viewModel->setSelection(watching);
        QTreeView *view = sidebar.listView();
        QTRY_COMPARE(highlighted(sidebar), watching.id());
        QScrollBar *scrolling = view->verticalScrollBar();
        QVERIFY(scrolling->maximum() > 0);
        scrolling->setValue(scrolling->maximum() / 2);
        const int scrolled = scrolling->value();

        QSignalSpy resets(sidebar.listModel(), &QAbstractItemModel::modelReset);
        QSignalSpy layouts(sidebar.listModel(), &QAbstractItemModel::layoutChanged);
        QSignalSpy removals(sidebar.listModel(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy moves(view->selectionModel(), &QItemSelectionModel::selectionChanged);
        // A rescan that finds another application, whose facts then arrive in the background.
        window.library.apps.append(installedApp(u"Epsilon"_s, u"org.example.epsilon"_s));
        QVERIFY(window.library.rescan());
        // Epsilon is not in the catalog, so it adds to both All (now 5) and Unknown (now 2).
        QTRY_COMPARE(shownCount(sidebar, all), 5);
        QCOMPARE(shownCount(sidebar, unknown), 2);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(layouts.count(), 0);
        QCOMPARE(removals.count(), 0);
        QCOMPARE(moves.count(), 0);
        QCOMPARE(scrolling->value(), scrolled);
        QCOMPARE(highlighted(sidebar), watching.id());
    }

    // macLine reads "model · computer", with "Mac" and "This Mac" on macOS or "Computer" and "This
    // Computer" elsewhere when either is missing; an empty computer name counts as none. On macOS
    // systemLine is "macOS" with the full version and the release's name, or "macOS" when the
    // table lacks the major number, and systemName isn't used. Off macOS it is the system name and
    // the version, or just the version when the name is blank.
    void footerLines_data()
    {
        QTest::addColumn<OSVersion>("version");
        QTest::addColumn<std::optional<int>>("macOSMajor");
        QTest::addColumn<std::optional<QString>>("model");
        QTest::addColumn<std::optional<QString>>("computer");
        QTest::addColumn<QString>("systemName");
        QTest::addColumn<QString>("macLine");
        QTest::addColumn<QString>("systemLine");

        const std::optional<QString> studio(u"Studio Mac"_s);
        const std::optional<QString> unknown;
        const auto model = [](const QString &name) { return std::optional(name); };
        const QString macOSName = u"macOS Sonoma (14.6)"_s;
        QTest::newRow("macOS, a release of the table")
            << OSVersion{14, 6, 1} << std::optional(14) << model(u"MacBookPro18,3"_s) << studio << macOSName
            << u"MacBookPro18,3 \u00b7 Studio Mac"_s << u"macOS 14.6.1 \u00b7 Sonoma"_s;
        QTest::newRow("macOS, a release the table lacks")
            << OSVersion{31, 0, 0} << std::optional(31) << model(u"Mac17,1"_s) << studio << u"macOS 31.0"_s
            << u"Mac17,1 \u00b7 Studio Mac"_s << u"macOS 31.0.0 \u00b7 macOS"_s;
        QTest::newRow("macOS 10.15 by its major number")
            << OSVersion{10, 15, 7} << std::optional(10) << model(u"iMac19,1"_s) << studio
            << u"macOS 10.15.7"_s << u"iMac19,1 \u00b7 Studio Mac"_s << u"macOS 10.15.7 \u00b7 Catalina"_s;
        QTest::newRow("no computer name")
            << OSVersion{15, 0, 0} << std::optional(15) << unknown << std::optional<QString>() << macOSName
            << u"Mac \u00b7 This Mac"_s << u"macOS 15.0.0 \u00b7 Sequoia"_s;
        QTest::newRow("an empty computer name")
            << OSVersion{15, 0, 0} << std::optional(15) << unknown << std::optional(QString()) << macOSName
            << u"Mac \u00b7 This Mac"_s << u"macOS 15.0.0 \u00b7 Sequoia"_s;
        QTest::newRow("Linux names itself")
            << OSVersion{6, 1, 0} << std::optional<int>() << model(u"ThinkPad X1 Carbon"_s)
            << std::optional(u"box"_s) << u"Debian GNU/Linux 12 (bookworm)"_s
            << u"ThinkPad X1 Carbon \u00b7 box"_s << u"Debian GNU/Linux 12 (bookworm) \u00b7 6.1.0"_s;
        QTest::newRow("a system without a name")
            << OSVersion{6, 8, 2} << std::optional<int>() << model(u"Standard PC"_s)
            << std::optional(u"box"_s) << u"  "_s << u"Standard PC \u00b7 box"_s << u"6.8.2"_s;
        // Off macOS nothing is called a Mac: neither a machine without a product name nor one
        // without a name of its own.
        QTest::newRow("Linux without a model or a computer name")
            << OSVersion{6, 1, 0} << std::optional<int>() << unknown << std::optional<QString>()
            << u"Debian GNU/Linux 12 (bookworm)"_s << u"Computer \u00b7 This Computer"_s
            << u"Debian GNU/Linux 12 (bookworm) \u00b7 6.1.0"_s;
    }

    void footerLines()
    {
        QFETCH(OSVersion, version);
        QFETCH(std::optional<int>, macOSMajor);
        QFETCH(std::optional<QString>, model);
        QFETCH(std::optional<QString>, computer);
        QFETCH(QString, systemName);
        QFETCH(QString, macLine);
        QFETCH(QString, systemLine);

        // The facts are filled in before show creates the sidebar.
        Window window(*m_backend);
        window.facts.version = version;
        window.facts.macOSMajor = macOSMajor;
        window.facts.model = model;
        window.facts.computer = computer;
        window.facts.name = systemName;
        SidebarView &sidebar = window.show();
        QCOMPARE(sidebar.macLineLabel()->fullText(), macLine);
        QCOMPARE(sidebar.systemLineLabel()->fullText(), systemLine);
    }

    // The elided line keeps a single line's height, ends with an ellipsis and stays inside the
    // sidebar, which still reports a minimum width of at most 220.
    void aLongComputerNameIsCut()
    {
        Window window(*m_backend);
        window.facts.computer = u"The Very Long Name Of The Computer In The Corner Office Upstairs"_s;
        SidebarView &sidebar = window.show();
        ElidedLabel *line = sidebar.macLineLabel();
        QVERIFY(line->isElided());
        QVERIFY(line->text().endsWith(u'\u2026'));
        QCOMPARE(line->height(), line->sizeHint().height());
        QVERIFY(line->mapTo(&sidebar, QPoint(line->width(), 0)).x() <= sidebar.width());
        // The name never widens the column beyond its narrowest width.
        QVERIFY(sidebar.minimumSizeHint().width() <= 220);
    }

    // Signed out, the button only raises the service's login sheet; nobody signs in and no menu
    // opens.
    void signInAsksForTheSheet()
    {
        Window window(*m_backend);
        SidebarView &sidebar = window.show();
        AccountButton *button = sidebar.accountButton();
        QCOMPARE(button->text(), u"Sign In"_s);
        QCOMPARE(button->symbol(), Symbol::personCropCircle);

        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(window.auth->showLoginSheet());
        QCOMPARE(window.auth->account(), std::nullopt);
        QVERIFY(!sidebar.accountMenu()->isVisible());
    }

    void accountLabel_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("label");

        QTest::newRow("a name") << u"jane"_s << u"@jane"_s;
        QTest::newRow("an empty name") << QString() << u"@"_s;
        QTest::newRow("an ampersand is no shortcut") << u"R&D"_s << u"@R&D"_s;
        // A right-to-left override in the name is removed, leaving the text as
        // HostileTexts::reversedAsStored gives it.
        QTest::newRow("a right-to-left override is taken out")
            << HostileTexts::reversed() << u"@"_s + HostileTexts::reversedAsStored();
    }

    void accountLabel()
    {
        QFETCH(QString, username);
        QFETCH(QString, label);

        Window window(*m_backend);
        SidebarView &sidebar = window.show();
        // The account is set after show, so the button must update live, with the filled symbol.
        window.auth->setAccount(UserAccount{u"u9"_s, username});
        QTRY_COMPARE(sidebar.accountButton()->text(), label);
        QCOMPARE(sidebar.accountButton()->symbol(), Symbol::personCropCircleFill);
        // The label takes the footer's width, whatever the name's length.
        QVERIFY(sidebar.accountButton()->width() >= sidebar.width() - 20);
    }

    // After the hand-over, a Library choice falls back to All, while a scope choice stays.
    void signOut_data()
    {
        QTest::addColumn<SidebarItem>("selection");
        QTest::addColumn<SidebarItem>("afterHandOver");

        QTest::newRow("in Favourites") << favourites << all;
        QTest::newRow("in Watching") << watching << all;
        QTest::newRow("in a scope") << doesntWork << doesntWork;
    }

    void signOut()
    {
        QFETCH(SidebarItem, selection);
        QFETCH(SidebarItem, afterHandOver);

        Window window(*m_backend);
        QVERIFY(window.library.load());
        QVERIFY(window.signIn());
        SidebarView &sidebar = window.show();
        window.viewModel->setSelection(selection);
        QTRY_COMPARE(highlighted(sidebar), selection.id());
        QCOMPARE(sidebar.accountButton()->text(), u"@jane"_s);

        QTest::mouseClick(sidebar.accountButton(), Qt::LeftButton);
        QMenu *menu = sidebar.accountMenu();
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(menu->actions().size(), 1);
        QAction *signOut = menu->actions().constFirst();
        QCOMPARE(signOut->text(), u"Sign Out"_s);
        // Signing out must not raise the login sheet, so this spy must stay at zero.
        QSignalSpy sheet(window.auth.get(), &AuthService::showLoginSheetChanged);
        signOut->trigger();
        // trigger() runs the action without closing the menu, so the menu is hidden by hand.
        menu->hide();

        QCOMPARE(window.auth->account(), std::nullopt);
        QCOMPARE(window.authClient->currentUser(), std::nullopt);
        QTRY_COMPARE(shownRows(sidebar), compatibilityRows + inventoryRows);
        QCOMPARE(sidebar.accountButton()->text(), u"Sign In"_s);
        QCOMPARE(sheet.count(), 0);
        // The sidebar moves nothing itself ...
        QCOMPARE(window.viewModel->selection(), selection);
        // A Library choice loses its row along with the section, so nothing is highlighted while
        // the view model still holds it.
        QCOMPARE(highlighted(sidebar), selection.libraryFilter() ? u"none"_s : selection.id());

        // ... the window hands the empty account to the view model, which does.
        QVERIFY(runTask(window.viewModel->accountDidChange(window.auth->account())).succeeded());
        QCOMPARE(window.viewModel->selection(), afterHandOver);
        QTRY_COMPARE(highlighted(sidebar), afterHandOver.id());
    }

    // At first the picker lists the three newest releases with the running one, Sequoia, current;
    // Up moves to Tahoe and writes macos26.
    void focusPicker()
    {
        Window window(*m_backend);
        SidebarView &sidebar = window.show();
        QComboBox *picker = sidebar.focusPicker();
        const auto options = [picker] {
            QStringList result;
            for (int i = 0; i < picker->count(); ++i)
                result.append(picker->itemText(i) + u'=' + picker->itemData(i).toString());
            return result;
        };
        const QStringList newer{u"Golden Gate=macos27"_s, u"Tahoe=macos26"_s, u"Sequoia=macos15"_s};
        QCOMPARE(options(), newer);
        QCOMPARE(picker->currentText(), u"Sequoia"_s);
        QCOMPARE(picker->accessibleName(), u"Focus version"_s);
        QCOMPARE(picker->toolTip(), u"Focus version drives the compatibility filters and sorting"_s);
        QCOMPARE(picker->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);

        // Choosing an option writes its key.
        picker->setFocus();
        QTest::keyClick(picker, Qt::Key_Up);
        QCOMPARE(window.viewModel->focusKey(), u"macos26"_s);

        // Older releases follow the newer ones once the table shows them.
        window.viewModel->setShowsPreviousVersions(true);
        QTRY_COMPARE(picker->count(), 17);
        QCOMPARE(options().mid(0, 4), newer + QStringList{u"Sonoma=macos14"_s});
        QCOMPARE(picker->currentText(), u"Tahoe"_s);
        // setCurrentIndex doesn't emit activated, which is the signal that writes the key, so it
        // is emitted by hand to act as a user's choice.
        picker->setCurrentIndex(3);
        Q_EMIT picker->activated(3);
        QCOMPARE(window.viewModel->focusKey(), older);

        // Hidden again: the older focus stays, named but not among the options.
        window.viewModel->setShowsPreviousVersions(false);
        // Once older releases are hidden again, the Sonoma focus has no option: the current index
        // is -1 and the placeholder names it.
        QTRY_COMPARE(options(), newer);
        QCOMPARE(picker->currentIndex(), -1);
        QCOMPARE(picker->placeholderText(), u"Sonoma"_s);
        QCOMPARE(window.viewModel->focusKey(), older);
    }
};

// The sidebar is made of widgets, so this needs a full GUI application.
QTEST_MAIN(TestSidebarView)
#include "tst_SidebarView.moc"
