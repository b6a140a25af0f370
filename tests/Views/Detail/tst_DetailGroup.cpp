/*
 * Exercises DetailGroup, a collapsible card whose rows come from a builder callback, through an
 * Owner fixture that holds an optional ExpansionState and counts how often the builder runs. The
 * tests check that the card reflects the state it is handed: open, closed, or always open when it
 * has no state. They also check that header clicks toggle the shared state and build the content
 * only on opening, and that changes the owner makes to the state add and remove rows. The compact
 * flag is checked to pick the margins and text style, and a long footer warning to wrap. The build
 * counter shows that content is built only while the card is open and is removed, not rebuilt,
 * when it closes.
 */
#include "Views/Common/Palette.h"
#include "Views/Common/TextStyles.h"
#include "Views/Detail/DetailGroup.h"
#include "Views/Detail/DetailRow.h"
#include "Views/Detail/DisclosureHeader.h"
#include "Views/Detail/ElidedLabel.h"
#include "Views/Detail/ExpansionState.h"

#include <QAccessible>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

// What a card's owner keeps: the expansion state, and how often the card asked for its content.
struct Owner
{
    // Null when the Owner was made without a starting value; the card then receives nullptr and
    // stays open with a header that cannot collapse.
    std::unique_ptr<ExpansionState> expansion;
    // Rises on every builder call, so a test can tell a fresh build or rebuild from rows that were
    // kept.
    int builds = 0;

    // std::nullopt leaves expansion empty; true or false creates a state that starts in that
    // position.
    explicit Owner(std::optional<bool> expanded)
    {
        if (expanded)
            expansion = std::make_unique<ExpansionState>(*expanded);
    }

    // The lambda captures this, so each build is counted on the Owner that made the builder; every
    // call appends exactly two DetailRows, which is why an open card counts 2 rows.
    DetailContentBuilder content()
    {
        return [this](QVBoxLayout &stack) {
            ++builds;
            stack.addWidget(new DetailRow(u"Version"_s, u"1.2.3"_s));
            stack.addWidget(new DetailRow(u"Size"_s, u"12 MB"_s));
        };
    }
};

// findChildren searches at any depth, so rows nested in the card's layout widgets are counted too;
// a closed card whose content was removed gives 0.
int rowCount(const DetailGroup &card)
{
    return int(card.findChildren<DetailRow *>().size());
}

// Reads the accessible Value, which the header uses to say expanded or collapsed; the interface
// pointer is dereferenced directly, so the widget must have one.
QString accessibleValue(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Value);
}

} // namespace

class TestDetailGroup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One row per kind of state a card can be handed: the chevron is at 90 when open and 0 when
    // closed, and with no state the header cannot collapse and has an empty Value.
    void showsTheStateItIsHanded_data()
    {
        QTest::addColumn<std::optional<bool>>("expanded"); // none: no state handed in
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("collapsible");
        QTest::addColumn<QString>("value");
        QTest::addColumn<qreal>("chevron");

        // No state: the card is open, the header is a plain heading, and the accessible Value is
        // an empty QString.
        QTest::newRow("without a state: always open")
            << std::optional<bool>() << true << false << QString() << 90.0;
        QTest::newRow("open") << std::optional(true) << true << true << u"expanded"_s << 90.0;
        QTest::newRow("closed") << std::optional(false) << false << true << u"collapsed"_s << 0.0;
    }

    void showsTheStateItIsHanded()
    {
        QFETCH(std::optional<bool>, expanded);
        QFETCH(bool, open);
        QFETCH(bool, collapsible);
        QFETCH(QString, value);
        QFETCH(qreal, chevron);

        Owner owner(expanded);
        // The third argument is the footer text; the card is non-compact and gets the owner's
        // state, or nullptr when there is none.
        DetailGroup card(u"General"_s, false, u"Some facts are missing."_s, owner.expansion.get(),
                         owner.content());
        QCOMPARE(card.isExpanded(), open);
        // The builder runs once during construction when the card is open and not at all when it
        // is closed.
        QCOMPARE(owner.builds, open ? 1 : 0);
        QCOMPARE(rowCount(card), open ? 2 : 0);
        // isVisibleTo checks visibility relative to the card, so the footer can be seen to follow
        // the open state without showing a window.
        QCOMPARE(card.footerLabel()->isVisibleTo(&card), open);
        QCOMPARE(card.header()->isCollapsible(), collapsible);
        QCOMPARE(card.header()->chevronAngle(), chevron);
        QCOMPARE(accessibleValue(card.header()), value);
        // A collapsible header is exposed as a button and a fixed one as a heading; its accessible
        // name is the title in both cases.
        QCOMPARE(QAccessible::queryAccessibleInterface(card.header())->role(),
                 collapsible ? QAccessible::Button : QAccessible::Heading);
        QCOMPARE(QAccessible::queryAccessibleInterface(card.header())->text(QAccessible::Name), u"General"_s);
    }

    // Fractions of the header width, from the chevron at the left edge to empty space at the far
    // right, show that the whole header takes the click.
    void clickAnywhereOnTheHeaderToggles_data()
    {
        QTest::addColumn<qreal>("across"); // where on the header's width, 0 to 1

        QTest::newRow("on the chevron") << 0.01;
        QTest::newRow("on the title") << 0.1;
        QTest::newRow("empty space right of the title") << 0.95;
    }

    void clickAnywhereOnTheHeaderToggles()
    {
        QFETCH(qreal, across);

        // Starts closed, so the first click opens the card and the second closes it.
        Owner owner(false);
        QWidget window;
        auto *stack = new QVBoxLayout(&window);
        // A compact card without a footer, placed in a shown window so the header has real
        // geometry for the click point.
        auto *card =
            new DetailGroup(u"Details"_s, true, std::nullopt, owner.expansion.get(), owner.content());
        stack->addWidget(card);
        window.resize(320, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // For example, a header 300 wide with across 0.95 gives x = int(285.0) = 285, at half the
        // header's height.
        const QPoint where(int(card->header()->width() * across), card->header()->height() / 2);
        QTest::mouseClick(card->header(), Qt::LeftButton, {}, where);
        // The click writes straight to the owner's state and builds the content at once; only the
        // chevron angle is awaited with QTRY_COMPARE, because it reaches 90 later.
        QVERIFY(owner.expansion->isExpanded());
        QCOMPARE(owner.builds, 1);
        QCOMPARE(rowCount(*card), 2);
        QCOMPARE(accessibleValue(card->header()), u"expanded"_s);
        QTRY_COMPARE(card->header()->chevronAngle(), 90.0);

        // The same point again closes the card; the rows are only awaited afterwards, because they
        // leave once closing has finished.
        QTest::mouseClick(card->header(), Qt::LeftButton, {}, where);
        QVERIFY(!owner.expansion->isExpanded());
        QCOMPARE(accessibleValue(card->header()), u"collapsed"_s);
        // The content goes once the card has closed.
        QTRY_COMPARE(rowCount(*card), 0);
        QTRY_COMPARE(card->header()->chevronAngle(), 0.0);
        // Closing removed the rows without calling the builder again.
        QCOMPARE(owner.builds, 1);
    }

    // With no state, a click on the header emits no clicked signal and the card stays open.
    void headerWithoutAStateTakesNoClicks()
    {
        DetailGroup card(u"General"_s, false, std::nullopt, nullptr, Owner(std::nullopt).content());
        QSignalSpy clicked(card.header(), &QAbstractButton::clicked);
        QTest::mouseClick(card.header(), Qt::LeftButton);
        QCOMPARE(clicked.count(), 0);
        QVERIFY(card.isExpanded());
    }

    // Changes the owner makes, not clicks, drive the card here: every reopening calls the builder
    // again, so builds reaches 2 after one close and reopen.
    void followsTheOwnersChanges()
    {
        Owner owner(true);
        DetailGroup card(u"General"_s, false, std::nullopt, owner.expansion.get(), owner.content());
        owner.expansion->setExpanded(false);
        QCOMPARE(rowCount(card), 0);
        owner.expansion->setExpanded(true);
        QCOMPARE(rowCount(card), 2);
        QCOMPARE(owner.builds, 2);

        // An owner whose data changed asks for the content again.
        card.rebuildContent();
        // While the card is open, rebuildContent calls the builder again and rowCount stays 2, so
        // the old rows were replaced rather than added to.
        QCOMPARE(owner.builds, 3);
        QCOMPARE(rowCount(card), 2);
        owner.expansion->setExpanded(false);
        card.rebuildContent();
        // While the card is closed, rebuildContent builds nothing.
        QCOMPARE(owner.builds, 3);
    }

    // Compact picks caption text and 8/4 padding; the regular density picks callout text and 10/6
    // padding.
    void densities_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<TextStyle>("style");
        QTest::addColumn<QMargins>("padding");

        QTest::newRow("inspector") << true << TextStyle::caption << QMargins(8, 4, 8, 4);
        QTest::newRow("window") << false << TextStyle::callout << QMargins(10, 6, 10, 6);
    }

    void densities()
    {
        QFETCH(bool, compact);
        QFETCH(TextStyle, style);
        QFETCH(QMargins, padding);

        Owner owner(true);
        DetailGroup card(u"General"_s, compact, std::nullopt, owner.expansion.get(), owner.content());
        QCOMPARE(card.contentLayout()->contentsMargins(), padding);
        // The rows are stacked with no spacing between them.
        QCOMPARE(card.contentLayout()->spacing(), 0);
        // The rows take the card's font without choosing one of their own.
        const auto rows = card.findChildren<DetailRow *>();
        QCOMPARE(rows.first()->font(), TextStyles::font(style));
        QCOMPARE(rows.first()->valueLabel()->font(), TextStyles::font(style));
        // The header is the same in both.
        QCOMPARE(
            card.header()->sizeHint().height(),
            DetailGroup(u"General"_s, !compact, std::nullopt, nullptr, {}).header()->sizeHint().height());
    }

    // The warning is shown as plain text in the orange tint, wraps to more than two lines of its
    // font at width 180, and is hidden when the card closes.
    void footerWrapsInOrange()
    {
        Owner owner(true);
        const QString warning =
            u"The size could not be measured because some folders of the bundle cannot be read."_s;
        DetailGroup card(u"General"_s, false, warning, owner.expansion.get(), owner.content());
        card.resize(200, 400);
        QLabel *footer = card.footerLabel();
        QCOMPARE(footer->text(), warning);
        QCOMPARE(footer->textFormat(), Qt::PlainText);
        QCOMPARE(footer->palette().color(QPalette::WindowText), Palette::tint(Palette::Tint::orange));
        QVERIFY(footer->heightForWidth(180) > 2 * footer->fontMetrics().height());

        owner.expansion->setExpanded(false);
        QVERIFY(!footer->isVisibleTo(&card));
    }
};

// QTEST_MAIN creates the application object the widgets need and runs each private slot in turn.
QTEST_MAIN(TestDetailGroup)
#include "tst_DetailGroup.moc"
