/*
 * Tests DetailHeaderView, the top of an app's detail view: icon, name, developer line, verdict
 * chip and, for catalog-matched apps in the inspector, favourite and watch toggles. The helper
 * inputs() builds the header's Inputs from an AppRow with both flags off and no callbacks, and
 * each test varies the row or the context. The tests check which parts appear and where the chip
 * sits in each context, and that unbreakable words are elided inside a 420-wide window. They also
 * check that outside texts are shown unchanged, that the buttons reflect only the flags they are
 * handed, and that clicks reach a ReportFlowCoordinator through callbacks.
 */
#include "DetailRowFixture.h"
#include "HostileTexts.h"
#include "InstalledAppFixture.h"
#include "ViewModels/ReportFlowCoordinator.h"
#include "Views/Common/Accessibility.h"
#include "Views/Common/AppIconView.h"
#include "Views/Common/VerdictChip.h"
#include "Views/Detail/DetailHeaderView.h"
#include "Views/Detail/ElidedLabel.h"
#include "WindowParts.h"

#include <QLabel>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

// Registers AppRow with the meta-type system so it can be used as a QTest data column.
Q_DECLARE_METATYPE(Quillmarten::AppRow)

namespace {

// Platform string handed to every VerdictChipModel, so the chip model the header builds can be
// compared with one made in the test.
const QString sonoma = u"macos14"_s;

// Takes the row by value and changes the catalog record behind its match; match is dereferenced,
// so the row passed in must be matched.
AppRow withSlugAndDeveloper(AppRow row, const QString &slug, std::optional<QString> developer)
{
    row.match->catalogApp.slug = slug;
    row.match->catalogApp.developer = std::move(developer);
    return row;
}

// Both boolean fields start false and the last two fields are left empty.
DetailHeaderView::Inputs inputs(const AppRow &row, AppDetailContext context)
{
    return {row, VerdictChipModel(row, sonoma), context, false, false, {}, {}};
}

// Whether the chip stands on the name row (beside the icon) or under it.
bool chipOnNameRow(const DetailHeaderView &header)
{
    // True when the chip's centre lies above the icon's bottom edge in the header's coordinates,
    // that is, beside the icon rather than below it.
    return header.chip()->geometry().center().y() < header.icon()->geometry().bottom();
}

} // namespace

class TestDetailHeaderView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Buttons appear only for a matched row with a non-empty slug in the inspector; the chip
    // stands beside the icon only in the window, where the icon is 48 instead of 32.
    void layout_data()
    {
        QTest::addColumn<AppRow>("row");
        QTest::addColumn<AppDetailContext>("context");
        QTest::addColumn<std::optional<QString>>("developer");
        QTest::addColumn<bool>("buttons");
        QTest::addColumn<bool>("chipBeside");
        QTest::addColumn<int>("iconSide");

        const AppRow sketchy = sketchyRow();
        const AppRow loner = lonerRow();
        const auto inspector = AppDetailContext::inspector;
        const auto window = AppDetailContext::window;
        // An empty optional means the developer line is hidden.
        const std::optional<QString> none;

        QTest::newRow("matched, inspector")
            << sketchy << inspector << std::optional(u"Pencil Works"_s) << true << false << 32;
        QTest::newRow("matched, window")
            << sketchy << window << std::optional(u"Pencil Works"_s) << false << true << 48;
        QTest::newRow("unmatched, inspector") << loner << inspector << none << false << false << 32;
        QTest::newRow("unmatched, window") << loner << window << none << false << true << 48;
        // An empty slug removes the buttons, but the developer line stays.
        QTest::newRow("empty slug keeps the developer, loses the buttons")
            << withSlugAndDeveloper(sketchy, QString(), u"Pencil Works"_s) << inspector
            << std::optional(u"Pencil Works"_s) << false << false << 32;
        // A record with no developer hides the line but keeps the buttons.
        QTest::newRow("record without a developer")
            << withSlugAndDeveloper(sketchy, u"sketchy"_s, std::nullopt) << inspector << none << true << false
            << 32;
        // An empty but present developer string still shows its line, unlike a missing one.
        QTest::newRow("empty developer still has its line")
            << withSlugAndDeveloper(sketchy, u"sketchy"_s, QString()) << inspector << std::optional(QString())
            << true << false << 32;
    }

    void layout()
    {
        QFETCH(AppRow, row);
        QFETCH(AppDetailContext, context);
        QFETCH(std::optional<QString>, developer);
        QFETCH(bool, buttons);
        QFETCH(bool, chipBeside);
        QFETCH(int, iconSide);

        DetailHeaderView header(inputs(row, context));
        // Shown at width 320 and its preferred height, so that isVisible and geometry reflect a
        // real layout.
        header.resize(320, header.sizeHint().height());
        header.show();
        QVERIFY(QTest::qWaitForWindowExposed(&header));

        QCOMPARE(header.nameLabel()->text(), row.installed.name);
        QCOMPARE(header.developerLabel()->isVisible(), developer.has_value());
        if (developer)
            QCOMPARE(header.developerLabel()->text(), *developer);
        // A button may not exist at all, so a null pointer counts as not shown.
        QCOMPARE(header.favouriteButton() && header.favouriteButton()->isVisible(), buttons);
        QCOMPARE(header.watchButton() && header.watchButton()->isVisible(), buttons);
        QCOMPARE(chipOnNameRow(header), chipBeside);
        QCOMPARE(header.icon()->size(), QSize(iconSide, iconSide));
        // The header builds its chip model from the same row and platform string.
        QCOMPARE(header.chip()->model(), VerdictChipModel(row, sonoma));
    }

    // Either only the developer, or both the name and the developer, are a single word with no
    // break points.
    void endlessWordsStayInTheWindow_data()
    {
        QTest::addColumn<AppDetailContext>("context");
        QTest::addColumn<bool>("endlessName");

        QTest::newRow("developer, inspector") << AppDetailContext::inspector << false;
        QTest::newRow("developer, window") << AppDetailContext::window << false;
        QTest::newRow("name, inspector") << AppDetailContext::inspector << true;
        QTest::newRow("name, window") << AppDetailContext::window << true;
    }

    void endlessWordsStayInTheWindow()
    {
        QFETCH(AppDetailContext, context);
        QFETCH(bool, endlessName);

        // The developer is always the endless word; the name becomes it only in the endlessName
        // rows.
        AppRow row = withSlugAndDeveloper(sketchyRow(), u"sketchy"_s, HostileTexts::endlessWord());
        if (endlessName)
            row.installed.name = HostileTexts::endlessWord();
        constexpr int windowWidth = 420;
        DetailHeaderView header(inputs(row, context));
        // The size hints must not grow with the word: the preferred width stays under 1200 and the
        // minimum under the window width, so that eliding is possible.
        QVERIFY(header.sizeHint().width() < 1200);
        QVERIFY(header.minimumSizeHint().width() < windowWidth);
        header.resize(windowWidth, header.sizeHint().height());
        header.show();
        QVERIFY(QTest::qWaitForWindowExposed(&header));

        // Every value ends inside the window, the trailing buttons or chip included.
        QList<QWidget *> shown{header.nameLabel(), header.developerLabel(), header.chip()};
        if (header.favouriteButton())
            shown << header.favouriteButton() << header.watchButton();
        for (QWidget *widget : std::as_const(shown)) {
            // The widget's class name is the failure message, telling which part overflowed.
            QVERIFY2(areaIn(widget, &header).right() < windowWidth, widget->metaObject()->className());
        }
        // Eliding changes only the shown text; fullText still holds the whole word.
        QVERIFY(header.developerLabel()->isElided());
        QCOMPARE(header.developerLabel()->fullText(), HostileTexts::endlessWord());
        QCOMPARE(header.nameLabel()->isElided(), endlessName);
    }

    // The rows come from HostileTexts, each pairing a raw text with how it should read.
    void outsideTextsShowAsWritten_data() { HostileTexts::addTextsAndReadings(); }

    void outsideTextsShowAsWritten()
    {
        QFETCH(QString, text);
        QFETCH(QString, read);

        // The same text goes into both the name and the developer.
        AppRow row = withSlugAndDeveloper(sketchyRow(), u"sketchy"_s, text);
        row.installed.name = text;
        DetailHeaderView header(inputs(row, AppDetailContext::window));
        for (ElidedLabel *line : {header.nameLabel(), header.developerLabel()}) {
            QCOMPARE(line->fullText(), read);
            // The tooltip, passed through asShownInToolTip, must give the same reading as
            // fullText.
            QCOMPARE(HostileTexts::asShownInToolTip(line->toolTip()), read);
        }
    }

    // Each flag state has tooltips naming the action a click would take, and an accessible Value
    // of on or off.
    void buttonsShowTheFlagsTheyAreHanded_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("favouriteHelp");
        QTest::addColumn<QString>("watchHelp");
        QTest::addColumn<QString>("value");

        QTest::newRow("on") << true << u"Remove from favourites"_s << u"Stop watching for updates"_s
                            << u"on"_s;
        QTest::newRow("off") << false << u"Add to favourites"_s << u"Watch for updates"_s << u"off"_s;
    }

    void buttonsShowTheFlagsTheyAreHanded()
    {
        QFETCH(bool, on);
        QFETCH(QString, favouriteHelp);
        QFETCH(QString, watchHelp);
        QFETCH(QString, value);

        // The header is built with both flags off and then updated through setInputs, so the check
        // covers a change of flags and not only the first build.
        DetailHeaderView::Inputs given = inputs(sketchyRow(), AppDetailContext::inspector);
        DetailHeaderView header(given);
        given.isFavourite = on;
        given.isWatching = on;
        header.setInputs(given);

        // The row is matched and shown in the inspector, so both buttons exist.
        SymbolToggleButton *favourite = header.favouriteButton();
        SymbolToggleButton *watch = header.watchButton();
        QCOMPARE(favourite->isOn(), on);
        QCOMPARE(favourite->toolTip(), favouriteHelp);
        QCOMPARE(watch->toolTip(), watchHelp);
        const auto spoken = [](QWidget *button, QAccessible::Text text) {
            return QAccessible::queryAccessibleInterface(button)->text(text);
        };
        // The accessible names stay fixed; only the Value follows the flag.
        QCOMPARE(spoken(favourite, QAccessible::Name), u"Favourite"_s);
        QCOMPARE(spoken(favourite, QAccessible::Value), value);
        QCOMPARE(spoken(watch, QAccessible::Name), u"Watch"_s);
        QCOMPARE(spoken(watch, QAccessible::Value), value);
    }

    // Signed in, the coordinator runs the action for the row's slug; signed out, it runs nothing,
    // asks for sign-in and keeps the row pending.
    void buttonsAskTheWindowsCoordinator_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("heart");
        QTest::addColumn<QStringList>("toggled");
        QTest::addColumn<bool>("signInAsked");

        QTest::newRow("heart, signed in") << true << true << QStringList{u"favourite sketchy"_s} << false;
        QTest::newRow("eye, signed in") << true << false << QStringList{u"watch sketchy"_s} << false;
        QTest::newRow("heart, signed out") << false << true << QStringList() << true;
        QTest::newRow("eye, signed out") << false << false << QStringList() << true;
    }

    void buttonsAskTheWindowsCoordinator()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, heart);
        QFETCH(QStringList, toggled);
        QFETCH(bool, signInAsked);

        QStringList actions;
        // The account supplier reports one fixed account, or none when signed out.
        const std::optional<UserAccount> account =
            signedIn ? std::optional(UserAccount{u"u1"_s, u"jane"_s}) : std::nullopt;
        // The coordinator's callbacks, in order: account lookup, favourite and watch actions that
        // each record one string per call, and a last one that returns nullptr.
        ReportFlowCoordinator coordinator(
            [account] { return account; },
            [&](const QString &slug) { actions.append(u"favourite "_s + slug); },
            [&](const QString &slug) { actions.append(u"watch "_s + slug); },
            [](const AppRow &) { return nullptr; });

        DetailHeaderView::Inputs given = inputs(sketchyRow(), AppDetailContext::inspector);
        // The header only calls these callbacks; the coordinator decides whether to act or to ask
        // for sign-in.
        given.onToggleFavourite = [&](const AppRow &row) { coordinator.requestFavourite(row); };
        given.onToggleWatch = [&](const AppRow &row) { coordinator.requestWatch(row); };
        DetailHeaderView header(given);

        QTest::mouseClick(heart ? header.favouriteButton() : header.watchButton(), Qt::LeftButton);
        QCOMPARE(actions, toggled);
        QCOMPARE(coordinator.showLoginSheet(), signInAsked);
        // Only the pending row of the clicked kind is checked, and it is kept exactly when sign-in
        // was asked.
        const std::optional<AppRow> &pending =
            heart ? coordinator.pendingFavouriteRow() : coordinator.pendingWatchRow();
        QCOMPARE(pending.has_value(), signInAsked);
        // The header shows what the host hands in, not what it asked for.
        QVERIFY(!header.favouriteButton()->isOn());
        QVERIFY(!header.watchButton()->isOn());
    }
};

// Runs every private slot with an application object in place.
QTEST_MAIN(TestDetailHeaderView)
#include "tst_DetailHeaderView.moc"
