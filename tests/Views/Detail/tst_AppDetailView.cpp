/*
 * Exercises the pane that shows one installed application as a stack of cards, built from an
 * AppDetailView::Inputs value and a test environment. The Host fixture fills those inputs: its
 * report and storage loaders hand back PendingCalls that stay waiting until a test answers them by
 * index, and its favourite, watch and report callbacks write strings to a log. Data-driven cases
 * check which cards, buttons and links show for each context, account and catalog match, and what
 * the report button allows. Other cases feed setRow and setInputs repeatedly to check that card
 * state and loads are kept for the same application and dropped for another, and that the keyboard
 * focus survives background changes.
 */
#include "DetailRowFixture.h"
#include "DetailTestEnvironment.h"
#include "FocusWalk.h"
#include "InstalledAppFixture.h"
#include "PendingCalls.h"
#include "ReadingOrderWindow.h"
#include "Views/Common/KeyboardFocus.h"
#include "Views/Detail/AppDetailView.h"
#include "Views/Detail/CompatibilitySection.h"
#include "Views/Detail/DetailGroup.h"
#include "Views/Detail/DetailHeaderView.h"
#include "Views/Detail/DetailLabels.h"
#include "Views/Detail/DetailsSection.h"
#include "Views/Detail/ExpansionState.h"
#include "Views/Detail/GeneralSection.h"
#include "Views/Detail/YourReportsSection.h"

#include "ViewModels/WorkspaceTexts.h"

#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <functional>
#include <stdexcept>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

// These declarations let QTest::addColumn and QFETCH carry AppRow and AppDetailContext values
// through the data rows.
Q_DECLARE_METATYPE(Quillmarten::AppRow)
Q_DECLARE_METATYPE(Quillmarten::AppDetailContext)

namespace {

// Default account for every pane the Host builds; the report loads are keyed with its name, so a
// load for the sketchy row is recorded as "sketchy jane".
const UserAccount jane{u"u1"_s, u"jane"_s};
// Every pane the Host builds gets this as its focus key, and the fixture reports below use it as
// their release.
const QString sonoma = u"macos14"_s;

// A host: its loaders answer when the test says, and its actions are written down.
struct Host
{
    // Supplies the environment each pane is built against, including the workspace that records
    // opened URLs and applications.
    DetailTestEnvironment test;
    // Each report load is recorded under "slug user" and stays waiting until the test answers it
    // with succeed(index, ...).
    PendingCalls<QList<UserReport>, QString> reportLoads;
    // Storage loads are recorded under the row's id and answered the same way, by index in call
    // order.
    PendingCalls<std::optional<StorageBreakdown>, QString> storageLoads;
    // Log of the pane's callbacks, in call order, as verb plus installed name, for example
    // "favourite Sketchy".
    QStringList actions;

    // Loads still waiting when the host goes are failed, so that no pending call outlives the host
    // its lambdas capture.
    ~Host()
    {
        reportLoads.failWaiting(std::runtime_error("the test is over"));
        storageLoads.failWaiting(std::runtime_error("the test is over"));
    }

    // Pass std::nullopt as the account for a signed-out pane; leaving it out signs in as jane.
    AppDetailView::Inputs inputs(const AppRow &row, AppDetailContext context,
                                 std::optional<UserAccount> account = jane)
    {
        AppDetailView::Inputs inputs;
        inputs.row = row;
        inputs.focusKey = sonoma;
        inputs.account = std::move(account);
        // Slug and user are joined with one space, so slug "sketchy" and user "jane" give the
        // argument "sketchy jane".
        inputs.loadUserReports = [this](QString slug, QString user) {
            return reportLoads.call(slug + u' ' + user);
        };
        // The row is taken by value, and only its id is kept as the recorded argument.
        inputs.loadStorage = [this](AppRow row) { return storageLoads.call(row.id()); };
        inputs.onReport = [this](const AppRow &row) { actions.append(u"report "_s + row.installed.name); };
        inputs.onToggleFavourite = [this](const AppRow &row) {
            actions.append(u"favourite "_s + row.installed.name);
        };
        inputs.onToggleWatch = [this](const AppRow &row) {
            actions.append(u"watch "_s + row.installed.name);
        };
        // Opening the application goes through the test workspace, so a click shows up in its
        // openedApplications list.
        inputs.onOpenApp = AppDetailView::openApplication(test.workspace);
        inputs.context = context;
        return inputs;
    }
};

// Starts from sketchyRow and swaps only the catalog slug, which decides whether the pane can build
// a web address.
AppRow withSlug(const QString &slug)
{
    AppRow row = sketchyRow();
    row.match->catalogApp.slug = slug;
    return row;
}

// The info gets the given size, and the update gets a fixed latest version and check time, so two
// calls with the same size give equal rows; the size shows as "10 bytes" for 10.
AppRow patched(AppRow row, qint64 size)
{
    row.info = AppInfo{size, AppFramework::appKit,
                       UpdateSource::sparkle(QUrl(u"https://pencil.example/feed"_s)), std::nullopt};
    UpdateInfo update;
    update.latestVersion = u"2.2"_s;
    update.checkedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    row.update = update;
    return row;
}

// Needs a row whose update is already set, such as one from patched; the optional is dereferenced
// without a check.
AppRow withLatest(AppRow row, const QString &version)
{
    row.update->latestVersion = version;
    return row;
}

AppRow withArchitecture(AppRow row, AppArchitecture architecture)
{
    row.installed.architecture = architecture;
    return row;
}

// Drops both the match and its cells, so the row looks like one the catalog lacks.
AppRow unmatched(AppRow row)
{
    row.match.reset();
    row.cells.clear();
    return row;
}

// The same row after a catalog refresh that brought its record as `edit` changes it.
AppRow refreshed(const AppRow &row, const std::function<void(CatalogApp &record)> &edit)
{
    // The edited record is fed back through detailRow, and info and update are carried over, so
    // only the catalog side of the row differs from the one passed in.
    CatalogApp record = row.match->catalogApp;
    edit(record);
    AppRow matched = detailRow(row.installed, record);
    matched.info = row.info;
    matched.update = row.update;
    return matched;
}

// A null widget counts as hidden; isVisibleTo measures against the pane, so it works before the
// pane is shown.
bool visibleIn(const QWidget *widget, const AppDetailView &pane)
{
    return widget && widget->isVisibleTo(&pane);
}

} // namespace

class TestAppDetailView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Installs the website address that web links and report help are built against.
    void initTestCase() { QVERIFY(DetailTestEnvironment::installWebsite()); }

    void cards_data()
    {
        QTest::addColumn<AppRow>("row");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<AppDetailContext>("context");
        QTest::addColumn<bool>("compatibility");
        QTest::addColumn<bool>("yourReports");
        QTest::addColumn<bool>("webLink");

        // The inspector and the window contexts differ in the report button, card compactness, the
        // Details card's default and spacing.
        const auto inspector = AppDetailContext::inspector;
        const auto window = AppDetailContext::window;
        QTest::newRow("matched, inspector") << sketchyRow() << true << inspector << true << true << true;
        QTest::newRow("matched, window") << sketchyRow() << true << window << true << true << true;
        QTest::newRow("matched, signed out") << sketchyRow() << false << inspector << true << false << true;
        // The cards stay, but an empty slug gives no page, so the web link hides.
        QTest::newRow("matched with an empty slug")
            << withSlug(QString()) << true << window << true << true << false;
        // A slug of ".." makes no usable page address, so the link hides here too.
        QTest::newRow("slug that makes no address")
            << withSlug(u".."_s) << true << inspector << true << true << false;
        // Without a match there is no catalog data, so Compatibility, Your Reports and the link
        // all hide.
        QTest::newRow("unmatched, inspector") << lonerRow() << true << inspector << false << false << false;
        QTest::newRow("unmatched, window") << lonerRow() << true << window << false << false << false;
    }

    void cards()
    {
        QFETCH(AppRow, row);
        QFETCH(bool, signedIn);
        QFETCH(AppDetailContext, context);
        QFETCH(bool, compatibility);
        QFETCH(bool, yourReports);
        QFETCH(bool, webLink);

        Host host;
        // A signed-out pane gets no account, which hides Your Reports.
        AppDetailView pane(host.inputs(row, context, signedIn ? std::optional(jane) : std::nullopt),
                           host.test.environment());
        const bool inspector = context == AppDetailContext::inspector;

        QVERIFY(visibleIn(pane.header(), pane));
        // The report button shows only in the inspector.
        QCOMPARE(visibleIn(pane.reportButton(), pane), inspector);
        QVERIFY(visibleIn(pane.generalSection(), pane));
        // General is compact only in the inspector, but it starts expanded in both contexts.
        QCOMPARE(pane.generalSection()->card()->isCompact(), inspector);
        QVERIFY(pane.generalSection()->card()->isExpanded());
        QCOMPARE(visibleIn(pane.compatibilitySection(), pane), compatibility);
        QCOMPARE(visibleIn(pane.yourReportsSection(), pane), yourReports);
        QVERIFY(visibleIn(pane.detailsSection(), pane));
        // Details starts collapsed in the inspector and expanded in the window.
        QCOMPARE(pane.detailsSection()->card()->isExpanded(), !inspector);
        QCOMPARE(visibleIn(pane.webLink(), pane), webLink);

        const QLayout *stack = pane.widget()->layout();
        // Inspector: spacing 12 and padding 12 on every side; window: spacing 16 and padding 20.
        QCOMPARE(stack->spacing(), inspector ? 12 : 16);
        const int padding = inspector ? 12 : 20;
        QCOMPARE(stack->contentsMargins(), QMargins(padding, padding, padding, padding));
        // Width limits are the same in both contexts.
        QCOMPARE(pane.minimumWidth(), 280);
        QCOMPARE(pane.sizeHint().width(), 320);
    }

    void reportButton_data()
    {
        QTest::addColumn<AppRow>("row");
        QTest::addColumn<std::optional<int>>("macOSMajor");
        QTest::addColumn<QString>("help");

        // The button is enabled exactly when its help is this text; every other row's help gives
        // the reason it is disabled.
        const QString allowed = u"Submit a compatibility report for this app"_s;
        QTest::newRow("allowed") << sketchyRow() << std::optional(14) << allowed;
        // An application the catalog lacks can still be reported.
        QTest::newRow("an application the catalog lacks") << lonerRow() << std::optional(14) << allowed;
        // A major release of 9 is outside the release table, so reporting is refused.
        QTest::newRow("release the table lacks")
            << sketchyRow() << std::optional(9) << u"This macOS version isn\u2019t in the catalog yet."_s;
        // No macOS major at all means the machine is not a Mac, so reporting is refused.
        QTest::newRow("not on macOS")
            << sketchyRow() << std::optional<int>() << u"Reports are sent from the Mac that runs the app."_s;
        AppRow suggested = sketchyRow();
        // Only the confidence changes, so the refusal here comes from the low-confidence match
        // alone.
        suggested.match->confidence = AppMatch::Confidence::suggestion;
        QTest::newRow("suggestion")
            << suggested << std::optional(14)
            << u"This match is a low-confidence suggestion \u2014 reporting is only enabled "
               "for a confident bundle ID or exact-name match, so reports always land on the "
               "right app."_s;
        // An installed app built with no version gives the unreadable-version refusal.
        QTest::newRow("unreadable version")
            << detailRow(installedApp(u"Loner"_s, u"org.example.Loner"_s, std::nullopt)) << std::optional(14)
            << u"Quillmarten can\u2019t read this app\u2019s version."_s;
    }

    void reportButton()
    {
        QFETCH(AppRow, row);
        QFETCH(std::optional<int>, macOSMajor);
        QFETCH(QString, help);

        Host host;
        host.test.machine.macOSMajor = macOSMajor;
        AppDetailView pane(host.inputs(row, AppDetailContext::inspector), host.test.environment());
        QPushButton *button = pane.reportButton();
        // Derives the expected enabled state from the help text in the data row.
        const bool enabled = help == u"Submit a compatibility report for this app";
        QCOMPARE(button->text(), u"Report a Status"_s);
        QCOMPARE(button->isEnabled(), enabled);
        QCOMPARE(button->toolTip(), help);

        // A click on a disabled button does nothing, so the log must stay empty in those rows.
        button->click();
        QCOMPARE(host.actions, enabled ? QStringList{u"report "_s + row.installed.name} : QStringList());
    }

    void theWebLinkOpensTheApplicationsPage_data()
    {
        QTest::addColumn<AppRow>("row");
        QTest::addColumn<QString>("page");
        // The slug goes into the last path segment as is.
        QTest::newRow("plain slug") << sketchyRow() << u"https://quillmarten.example/app/sketchy"_s;
        // The catalog's text cannot lead to another page of the site or add a query.
        QTest::newRow("slug with a path and a query")
            << withSlug(u"../admin?x=1"_s) << u"https://quillmarten.example/app/..%2Fadmin%3Fx%3D1"_s;
    }

    // Exactly one URL must be opened, compared fully encoded so the escaped characters in the
    // second row are checked as such.
    void theWebLinkOpensTheApplicationsPage()
    {
        QFETCH(AppRow, row);
        QFETCH(QString, page);
        Host host;
        AppDetailView pane(host.inputs(row, AppDetailContext::window), host.test.environment());
        QCOMPARE(pane.webLink()->text(), u"View on Quillmarten"_s);
        pane.webLink()->click();
        QCOMPARE(host.test.workspace.openedURLs.size(), 1);
        QCOMPARE(host.test.workspace.openedURLs.first().toString(QUrl::FullyEncoded), page);
    }

    void openingTheApplicationGoesThroughTheDesktop()
    {
        Host host;
        // patched gives the row an update, which is what makes the pane show the link that opens
        // the app to update it.
        const AppRow row = patched(sketchyRow(), 10);
        AppDetailView pane(host.inputs(row, AppDetailContext::inspector), host.test.environment());
        LinkButton *open = nullptr;
        // The link is found by its visible text, since the pane gives no accessor for it.
        for (LinkButton *link : pane.findChildren<LinkButton *>()) {
            if (link->text() == openToUpdateTitle(u"Sketchy"_s))
                open = link;
        }
        QVERIFY(open);
        open->click();
        // The click goes through onOpenApp to the workspace, which records the bundle path.
        QCOMPARE(host.test.workspace.openedApplications, QStringList{u"/Applications/Sketchy.app"_s});
    }

    void cardStateLivesWithTheBundlePath()
    {
        Host host;
        AppDetailView pane(host.inputs(sketchyRow(), AppDetailContext::inspector), host.test.environment());
        // The pane is shown and exposed before the card state is changed.
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));

        // QPointer values become null once their section is deleted, which is how the test tells a
        // section kept from one made anew.
        const QPointer<GeneralSection> general = pane.generalSection();
        const QPointer<CompatibilitySection> compatibility = pane.compatibilitySection();
        const QPointer<YourReportsSection> reports = pane.yourReportsSection();
        const QPointer<DetailsSection> details = pane.detailsSection();
        details->expansion().setExpanded(true);
        compatibility->expansion().setExpanded(false);
        general->storageExpansion().setExpanded(true);
        // Answers the first storage load and the first report load; both must arrive before the
        // row changes.
        host.storageLoads.succeed(0, StorageBreakdown{1, 2, 3, 4});
        host.reportLoads.succeed(0,
                                 {UserReport{u"r1"_s, sonoma, CompatibilityStatus::worksFine, u"2.1"_s, {}}});
        QTRY_VERIFY(general->storage() && reports->reports().size() == 1);

        // Background results for the same application, many times over.
        for (qint64 size = 1; size <= 20; ++size)
            pane.setRow(patched(sketchyRow(), size));
        // setInputs with the same application must also keep the cards.
        pane.setInputs(host.inputs(patched(sketchyRow(), 20), AppDetailContext::inspector));
        // Lets any queued work run before the checks.
        QTest::qWait(0);
        // The same section objects are still in place, with their expansion state as set above.
        QCOMPARE(pane.generalSection(), general.data());
        QCOMPARE(pane.compatibilitySection(), compatibility.data());
        QCOMPARE(pane.yourReportsSection(), reports.data());
        QCOMPARE(pane.detailsSection(), details.data());
        QVERIFY(details->card()->isExpanded());
        QVERIFY(!compatibility->card()->isExpanded());
        QVERIFY(general->storageExpansion().isExpanded());
        // The storage line follows the newest row, here 20 bytes.
        QCOMPARE(general->storageLines().constFirst().value, u"20 bytes"_s);
        // The loads were not repeated for the same application: one storage load and one report
        // load.
        QCOMPARE(host.storageLoads.count(), 1);
        QCOMPARE(host.reportLoads.count(), 1);

        // Another application starts every card afresh.
        pane.setRow(lonerRow());
        // Waits because the old sections may be deleted on a later turn of the event loop.
        QTRY_VERIFY(!general && !compatibility && !reports && !details);
        QVERIFY(!pane.generalSection()->storage());
        QVERIFY(!pane.generalSection()->storageExpansion().isExpanded());
        QVERIFY(!pane.detailsSection()->card()->isExpanded());
        // The loner row has no match, so there is no Compatibility section at all.
        QVERIFY(!pane.compatibilitySection());

        // And so does coming back: nothing is remembered for a path the pane has left.
        pane.setRow(sketchyRow());
        QVERIFY(pane.compatibilitySection()->card()->isExpanded());
        QVERIFY(pane.yourReportsSection()->reports().isEmpty());
        // A second report load has been made for the same slug and user.
        QCOMPARE(host.reportLoads.arguments, (QStringList{u"sketchy jane"_s, u"sketchy jane"_s}));
        QVERIFY(pane.compatibilitySection()->isVisibleTo(&pane));
    }

    void theReportsReloadWhenTheTokenChanges()
    {
        Host host;
        AppDetailView::Inputs inputs = host.inputs(sketchyRow(), AppDetailContext::window);
        AppDetailView pane(inputs, host.test.environment());
        // Answers the first load with no reports and waits until it is no longer waiting.
        host.reportLoads.succeed(0, {});
        QTRY_VERIFY(!host.reportLoads.isWaiting(0));

        // Only the token changes; that alone makes setInputs start a second report load.
        inputs.reportsRefreshToken = 1;
        pane.setInputs(inputs);
        QCOMPARE(host.reportLoads.count(), 2);
        const QList<UserReport> filed{
            UserReport{u"r1"_s, sonoma, CompatibilityStatus::someProblems, u"2.1"_s, {}}};
        // The second load is answered by index 1, and its reports reach the section.
        host.reportLoads.succeed(1, filed);
        QTRY_COMPARE(pane.yourReportsSection()->reports(), filed);
    }

    void backgroundChangesLeaveTheFocus_data()
    {
        QTest::addColumn<AppRow>("after");       // what the host hands in while the user is in the pane
        QTest::addColumn<QString>("focused");    // the control the user is on
        QTest::addColumn<QString>("focusAfter"); // the control that has the focus after the change
        QTest::addColumn<QString>("next");       // where Tab goes from there; empty: Tab is not asked
        QTest::addColumn<bool>("elsewhere");     // the user is in another window meanwhile

        // Builds the string that controlName gives for a card's disclosure header.
        const auto header = [](const QString &title) -> QString {
            return u"Quillmarten::DisclosureHeader \""_s + title + u'"';
        };
        const QString update = u"Quillmarten::LinkButton \""_s + openToUpdateTitle(u"Sketchy"_s) + u'"';
        const QString reference = u"Quillmarten::LinkButton \"ref \u2197\""_s;
        // The pane starts with shown (size 10); measured is the same application at size 20.
        const AppRow shown = patched(sketchyRow(), 10);
        const AppRow measured = patched(sketchyRow(), 20);

        // The header stays, so the focus stays on it and Tab goes on to the next card.
        QTest::newRow("facts arrive, on the storage breakdown")
            << measured << header(u"Storage breakdown"_s) << header(u"Storage breakdown"_s)
            << header(u"Compatibility"_s) << false;
        // The update link stays, and the next Tab goes to the Storage breakdown header.
        QTest::newRow("facts arrive, on the update link")
            << measured << update << update << header(u"Storage breakdown"_s) << false;
        QTest::newRow("facts arrive while the user is in another window")
            << measured << header(u"Storage breakdown"_s) << header(u"Storage breakdown"_s)
            << header(u"Compatibility"_s) << true;
        // A value takes the focus from a click alone; its text is new.
        QTest::newRow("facts arrive, on a value")
            << measured << u"Quillmarten::ElidedLabel \"Size: 10 bytes\""_s
            << u"Quillmarten::ElidedLabel \"Size: 20 bytes\""_s << QString() << false;
        // A newer latest version keeps the update link, so the focus stays on it.
        QTest::newRow("a newer update is found")
            << withLatest(shown, u"2.3"_s) << update << update << header(u"Storage breakdown"_s) << false;
        // With 2.1 as latest, the update link goes, and the focus falls to the nearest control
        // after it in its card.
        QTest::newRow("the update is found installed")
            << withLatest(shown, u"2.1"_s) << update << header(u"Storage breakdown"_s)
            << header(u"Compatibility"_s) << false;
        // The card gains its footer.
        QTest::newRow("a rescan finds an Intel build")
            << withArchitecture(shown, AppArchitecture::intel) << header(u"General"_s) << header(u"General"_s)
            << update << false;
        // Only the works-fine count for the sonoma release changes, so the reference link keeps
        // the focus.
        QTest::newRow("the catalog's counts change")
            << refreshed(shown,
                         [](CatalogApp &record) {
                             // Walks the releases of the first status entry and sets worksFine on
                             // the first version of sonoma.
                             for (auto &[release, versions] : record.statuses->first().second) {
                                 if (release == sonoma)
                                     versions.first().second.worksFine = 4;
                             }
                         })
            << reference << reference << header(u"Your Reports"_s) << false;
        // Every release of the first developer status loses its reference, so the link goes and
        // the focus falls back to the card's header.
        QTest::newRow("the developer's reference goes")
            << refreshed(shown,
                         [](CatalogApp &record) {
                             // Structured binding over each release and statement pair; resetting
                             // reference removes the link.
                             for (auto &[release, statement] : record.developerStatus->first().second)
                                 statement.reference.reset();
                         })
            << reference << header(u"Compatibility"_s) << header(u"Your Reports"_s) << false;
        // Compatibility and Your Reports go; the link to the catalog's page hides.
        QTest::newRow("the catalog drops the record")
            << unmatched(shown) << reference << header(u"Details"_s) << header(u"General"_s) << false;
        // The inspector's application went in a rescan and the selection moved on: every card is new.
        QTest::newRow("another application takes the pane")
            << patched(lonerRow(), 10) << header(u"Storage breakdown"_s) << header(u"Storage breakdown"_s)
            << header(u"Details"_s) << false;
    }

    // Background results arrive while the user is on a control of the pane: a card made anew
    // leaves the focus on the same control, shown as focused, with the pane scrolled where it was,
    // and Tab goes on from there. A control that is gone hands the focus to the nearest one after
    // it in its card, else to the card's header; a card that is gone, to the next card. Another
    // window keeps the focus it has.
    void backgroundChangesLeaveTheFocus()
    {
        QFETCH(AppRow, after);
        QFETCH(QString, focused);
        QFETCH(QString, focusAfter);
        QFETCH(QString, next);
        QFETCH(bool, elsewhere);

        // Focus frames show without a Tab pressed first, which the KeyboardFocus::isShown check
        // relies on.
        KeyboardFocus::showInEveryWindow();
        Host host;
        // The pane is handed to the ReadingOrderWindow, which holds it.
        auto *pane = new AppDetailView(host.inputs(patched(sketchyRow(), 10), AppDetailContext::window),
                                       host.test.environment());
        ReadingOrderWindow window(pane);
        window.resize(460, 360);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        const QList<QWidget *> widgets = window.findChildren<QWidget *>();
        // Picks the visible widget whose controlName is the one in the data row.
        const auto control = std::find_if(widgets.begin(), widgets.end(), [&focused](const QWidget *widget) {
            return widget->isVisible() && controlName(widget) == focused;
        });
        QVERIFY2(control != widgets.end(), qPrintable(focused));
        // Controls that take Tab focus get it directly; values take it only from a click.
        if ((*control)->focusPolicy() & Qt::TabFocus)
            (*control)->setFocus(Qt::TabFocusReason);
        else
            QTest::mouseClick(*control, Qt::LeftButton);
        QCOMPARE(controlName(QApplication::focusWidget()), focused);

        // The scroll position must be the same after the change.
        const int scrolled = pane->verticalScrollBar()->value();
        // A second window with a line edit; it is shown and focused only in the row where the user
        // is elsewhere.
        QWidget other;
        auto *field = new QLineEdit(&other);
        if (elsewhere) {
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            field->setFocus();
        }

        // Applies the background change while the focus is on the chosen control.
        pane->setRow(after);
        QCOMPARE(pane->verticalScrollBar()->value(), scrolled);
        // window.focusWidget reports the window's own focus even while another window is active.
        QCOMPARE(controlName(window.focusWidget()), focusAfter);
        if (elsewhere) {
            // The other window keeps the application's focus through the change.
            QCOMPARE(QApplication::focusWidget(), field);
            // The pane's window is activated again so the focus frame and Tab can be checked
            // there.
            window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&window));
        }
        QWidget *now = QApplication::focusWidget();
        QCOMPARE(controlName(now), focusAfter);
        // The control with the focus must look focused.
        QVERIFY(KeyboardFocus::isShown(*now));
        // One Tab press from the control must land on the expected next control; rows with an
        // empty next skip this.
        if (!next.isEmpty())
            QCOMPARE(controlName(tabWalk(1).constFirst()), next);
    }

    void headerButtonsHandTheRowBack()
    {
        Host host;
        AppDetailView::Inputs inputs = host.inputs(sketchyRow(), AppDetailContext::inspector);
        AppDetailView pane(inputs, host.test.environment());
        // Each header button passes the row back to its callback, so the log holds favourite then
        // watch, in click order.
        pane.header()->favouriteButton()->click();
        pane.header()->watchButton()->click();
        QCOMPARE(host.actions, (QStringList{u"favourite Sketchy"_s, u"watch Sketchy"_s}));

        // Only isFavourite is set, so after setInputs the favourite button is on and the watch
        // button stays off.
        inputs.isFavourite = true;
        pane.setInputs(inputs);
        QVERIFY(pane.header()->favouriteButton()->isOn());
        QVERIFY(!pane.header()->watchButton()->isOn());
    }
};

// Builds a main that runs every private slot of the test class in turn.
QTEST_MAIN(TestAppDetailView)
#include "tst_AppDetailView.moc"
