/*
 * Checks what MatrixCellView shows for one app-and-release cell: the badge colour, glyph,
 * developer seal, help text and accessibility strings, the focus-column background tint and the
 * painted geometry. The helpers build a view from optional community counts and an optional
 * developer statement, always with the same app and release names, so the labels can be compared
 * as plain strings. Each data-driven slot pairs a _data table with a slot that fetches the columns
 * and compares them against the view. Background expectations are worked out from one shared
 * colour set through the blend the view is expected to apply.
 */
#include "CatalogPrinters.h"
#include "ReportCounts.h"

#include "Views/Common/Palette.h"
#include "Views/Main/MatrixCellView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

// Registers the optional and enum types so that QTest data columns and QFETCH can carry them.
Q_DECLARE_METATYPE(std::optional<Quillmarten::VersionCell>)
Q_DECLARE_METATYPE(std::optional<Quillmarten::MatrixCellView::Seal>)
Q_DECLARE_METATYPE(Quillmarten::BackgroundProminence)
Q_DECLARE_METATYPE(Quillmarten::ControlActiveState)
Q_DECLARE_METATYPE(Quillmarten::CellBackgroundColours)

namespace {

// Builds a developer statement that passes the status and version through as given; the reference
// is fixed because no test here reads it.
DeveloperStatus statement(const QString &status, std::optional<QString> appVersion)
{
    DeveloperStatus developer;
    developer.status = status;
    developer.appVersion = std::move(appVersion);
    developer.reference = u"https://example.com/notes"_s;
    return developer;
}

// The developer statement defaults to absent, so a one-argument call gives a cell with community
// data only.
VersionCell cell(std::optional<VersionAggregate> community, std::optional<DeveloperStatus> developer = {})
{
    return VersionCell{std::move(community), std::move(developer)};
}

// The names are fixed, so every expected accessibility label in the tables starts with the same
// "app, release:" prefix.
MatrixCellView view(std::optional<VersionCell> data)
{
    MatrixCellView view;
    view.cell = std::move(data);
    view.appName = u"Sample"_s;
    view.versionName = u"Sonoma"_s;
    return view;
}

// Two row stripes, a text background and an accent, shared by every background expectation. In the
// expectations below, stripe 0 goes with even rows and stripe 1 with odd rows.
const CellBackgroundColours colours{
    {QColor(255, 255, 255), QColor(240, 240, 240)}, QColor(250, 250, 250), QColor(0, 100, 200)};

// The focus-column tint the tests expect: the base colour moved 10% of the way toward the accent.
QColor mixed(const QColor &base)
{
    return Palette::blend(base, colours.accent, 0.1);
}

} // namespace

class TestMatrixCellView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the cell data and what the view must show for it. The verdict follows the
    // largest of the three counts, given in the order works fine, some problems, doesn't work. For
    // 5, 1, 0 the verdict is works fine. A tie for the top count, as in 3, 3, 0, gives conflicting
    // reports with a gray ~. All zeros give no verdict, yet the counts still appear.
    void looks_data()
    {
        QTest::addColumn<std::optional<VersionCell>>("data");
        QTest::addColumn<QColor>("badge");
        QTest::addColumn<QString>("glyph");
        QTest::addColumn<std::optional<MatrixCellView::Seal>>("seal");
        QTest::addColumn<QString>("helpText");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value");

        const auto green = Palette::tint(Palette::Tint::green);
        const auto red = Palette::tint(Palette::Tint::red);
        // Only the exact lowercase status "supported" earns the green checkmark seal. Any other
        // status text, including other capitalisation or markup, gets the red cross seal, and no
        // statement means no seal.
        const std::optional<MatrixCellView::Seal> noSeal;
        const MatrixCellView::Seal supportedSeal{Symbol::checkmarkSealFill, green};
        const MatrixCellView::Seal otherSeal{Symbol::xmarkSealFill, red};

        // A missing cell and a cell with zero reports share the blue ? badge. Only the missing
        // cell replaces the counts with "No reports" in both the help text and the value.
        QTest::newRow("no entry for the release")
            << std::optional<VersionCell>() << Palette::tint(Palette::Tint::blue) << u"?"_s << noSeal
            << u"No reports \u2014 No reports"_s << u"Sample, Sonoma: No reports"_s << u"No reports"_s;
        QTest::newRow("works fine") << std::optional(cell(reportCounts(5, 1, 0))) << green << u"\u2713"_s
                                    << noSeal << u"Works fine \u2014 5 \u2713 \u00b7 1 ! \u00b7 0 \u2715"_s
                                    << u"Sample, Sonoma: Works fine"_s
                                    << u"5 work fine, 1 some problems, 0 don't work"_s;
        QTest::newRow("some problems")
            << std::optional(cell(reportCounts(1, 4, 0))) << Palette::tint(Palette::Tint::orange) << u"!"_s
            << noSeal << u"Some problems \u2014 1 \u2713 \u00b7 4 ! \u00b7 0 \u2715"_s
            << u"Sample, Sonoma: Some problems"_s << u"1 work fine, 4 some problems, 0 don't work"_s;
        QTest::newRow("doesn't work")
            << std::optional(cell(reportCounts(0, 1, 7))) << red << u"\u2715"_s << noSeal
            << u"Doesn't work \u2014 0 \u2713 \u00b7 1 ! \u00b7 7 \u2715"_s
            << u"Sample, Sonoma: Doesn't work"_s << u"0 work fine, 1 some problems, 7 don't work"_s;
        QTest::newRow("tie at the top")
            << std::optional(cell(reportCounts(3, 3, 0))) << Palette::tint(Palette::Tint::gray) << u"~"_s
            << noSeal << u"Conflicting reports \u2014 3 \u2713 \u00b7 3 ! \u00b7 0 \u2715"_s
            << u"Sample, Sonoma: Conflicting reports"_s << u"3 work fine, 3 some problems, 0 don't work"_s;
        QTest::newRow("zero counts give no verdict but keep the counts")
            << std::optional(cell(reportCounts(0, 0, 0))) << Palette::tint(Palette::Tint::blue) << u"?"_s
            << noSeal << u"No reports \u2014 0 \u2713 \u00b7 0 ! \u00b7 0 \u2715"_s
            << u"Sample, Sonoma: No reports"_s << u"0 work fine, 0 some problems, 0 don't work"_s;
        // With a statement, the help text gains a second line "Developer: status (version)", and
        // the spoken value adds it after the counts or after "No reports".
        QTest::newRow("statement without community data")
            << std::optional(cell(std::nullopt, statement(u"supported"_s, u"2.1"_s)))
            << Palette::tint(Palette::Tint::blue) << u"?"_s << std::optional(supportedSeal)
            << u"No reports \u2014 No reports\nDeveloper: supported (2.1)"_s
            << u"Sample, Sonoma: No reports"_s << u"No reports. Developer supported, version 2.1"_s;
        QTest::newRow("capitalised status is another statement")
            << std::optional(cell(reportCounts(2, 0, 0), statement(u"Supported"_s, std::nullopt))) << green
            << u"\u2713"_s << std::optional(otherSeal)
            << u"Works fine \u2014 2 \u2713 \u00b7 0 ! \u00b7 0 \u2715\nDeveloper: Supported"_s
            << u"Sample, Sonoma: Works fine"_s
            << u"2 work fine, 0 some problems, 0 don't work. Developer status Supported"_s;
        // The status text is neither escaped nor stripped. An empty version still yields "()" in
        // the help text and a trailing "version " in the value.
        QTest::newRow("status shown unchanged, markup included")
            << std::optional(cell(reportCounts(0, 0, 1), statement(u"<b>broken</b>"_s, u""_s))) << red
            << u"\u2715"_s << std::optional(otherSeal)
            << u"Doesn't work \u2014 0 \u2713 \u00b7 0 ! \u00b7 1 \u2715\nDeveloper: <b>broken</b> ()"_s
            << u"Sample, Sonoma: Doesn't work"_s
            << u"0 work fine, 0 some problems, 1 don't work. Developer status <b>broken</b>, version "_s;
    }

    void looks()
    {
        QFETCH(std::optional<VersionCell>, data);
        QFETCH(QColor, badge);
        QFETCH(QString, glyph);
        QFETCH(std::optional<MatrixCellView::Seal>, seal);
        QFETCH(QString, helpText);
        QFETCH(QString, label);
        QFETCH(QString, value);

        // Builds the view through the shared helper, so the labels use its fixed names.
        const MatrixCellView cell = view(data);
        QCOMPARE(cell.badgeColour(), badge);
        QCOMPARE(cell.glyph(), glyph);
        // Seal presence is compared first, and the seal values only when one is expected, since
        // dereferencing an empty optional is undefined.
        QCOMPARE(cell.seal().has_value(), seal.has_value());
        if (seal)
            QVERIFY(*cell.seal() == *seal);
        QCOMPARE(cell.helpText(), helpText);
        QCOMPARE(cell.accessibilityLabel(), label);
        QCOMPARE(cell.accessibilityValue(), value);
    }

    // The label joins whichever of the app and release names are present with ", ", then adds ": "
    // and the verdict. With neither name and no verdict it is just "No reports".
    void accessibilityLabel_data()
    {
        QTest::addColumn<std::optional<QString>>("appName");
        QTest::addColumn<std::optional<QString>>("versionName");
        QTest::addColumn<std::optional<CommunityResult>>("result");
        QTest::addColumn<QString>("label");

        const std::optional<QString> none;
        QTest::newRow("both") << std::optional(u"Mail"_s) << std::optional(u"Tahoe"_s)
                              << std::optional(CommunityResult::worksFine) << u"Mail, Tahoe: Works fine"_s;
        QTest::newRow("name only") << std::optional(u"Mail"_s) << none
                                   << std::optional(CommunityResult::someProblems)
                                   << u"Mail: Some problems"_s;
        QTest::newRow("release only")
            << none << std::optional(u"Tahoe"_s) << std::optional(CommunityResult::doesntWork)
            << u"Tahoe: Doesn't work"_s;
        QTest::newRow("neither") << none << none << std::optional<CommunityResult>() << u"No reports"_s;
    }

    void accessibilityLabel()
    {
        QFETCH(std::optional<QString>, appName);
        QFETCH(std::optional<QString>, versionName);
        QFETCH(std::optional<CommunityResult>, result);
        QFETCH(QString, label);

        QCOMPARE(MatrixCellView::cellAccessibilityLabel(appName, versionName, result), label);
    }

    // Only a cell in the focus column is tinted, using the stripe of its own row parity blended
    // toward the accent. A selected focus cell keeps the tint only while the control state is key
    // and the prominence is standard. An inactive or merely active window, or increased
    // prominence, drops the tint. Cells outside the focus column never get a background.
    void background_data()
    {
        QTest::addColumn<bool>("isFocus");
        QTest::addColumn<bool>("isEvenRow");
        QTest::addColumn<bool>("isSelected");
        QTest::addColumn<BackgroundProminence>("prominence");
        QTest::addColumn<ControlActiveState>("activeState");
        QTest::addColumn<QColor>("background"); // invalid: none

        const QColor none;
        const auto standard = BackgroundProminence::standard;
        const auto increased = BackgroundProminence::increased;
        const auto key = ControlActiveState::key;
        QTest::newRow("focus, even row")
            << true << true << false << standard << key << mixed(colours.alternating[0]);
        QTest::newRow("focus, odd row keeps its stripe")
            << true << false << false << standard << key << mixed(colours.alternating[1]);
        QTest::newRow("focus, selected, key window")
            << true << true << true << standard << key << mixed(colours.alternating[0]);
        QTest::newRow("focus, selected, window not key")
            << true << true << true << standard << ControlActiveState::inactive << none;
        QTest::newRow("focus, selected, active but not key")
            << true << false << true << standard << ControlActiveState::active << none;
        QTest::newRow("focus, not selected, window not key")
            << true << true << false << standard << ControlActiveState::inactive
            << mixed(colours.alternating[0]);
        QTest::newRow("emphasised selection is never tinted")
            << true << true << true << increased << key << none;
        QTest::newRow("not the focus column") << false << true << false << standard << key << none;
        QTest::newRow("not the focus column, selected") << false << false << true << standard << key << none;
    }

    void background()
    {
        QFETCH(bool, isFocus);
        QFETCH(bool, isEvenRow);
        QFETCH(bool, isSelected);
        QFETCH(BackgroundProminence, prominence);
        QFETCH(ControlActiveState, activeState);
        QFETCH(QColor, background);

        // Cell data plays no part in the background, so an empty cell is used.
        MatrixCellView cell = view(std::nullopt);
        cell.isFocus = isFocus;
        cell.isEvenRow = isEvenRow;
        cell.isSelected = isSelected;
        cell.backgroundProminence = prominence;
        cell.controlActiveState = activeState;
        const std::optional<QColor> found = cell.background(colours);
        // An absent background maps to an invalid QColor, so it compares equal to the table's none
        // value.
        QCOMPARE(found.value_or(QColor()), background);
    }

    // Checks the stripe fallbacks. With no stripes, both parities use the text background. With a
    // single stripe, odd rows reuse it. With an invalid accent, the stripe comes back unblended,
    // here stripe 1 for an odd row.
    void rowBackgroundWithoutStripes()
    {
        CellBackgroundColours plain = colours;
        plain.alternating.clear();
        const QColor expected = Palette::blend(plain.textBackground, plain.accent, 0.1);
        QCOMPARE(MatrixCellView::rowBackgroundColour(plain, true), expected);
        QCOMPARE(MatrixCellView::rowBackgroundColour(plain, false), expected);

        CellBackgroundColours single = colours;
        single.alternating = {QColor(10, 20, 30)};
        QCOMPARE(MatrixCellView::rowBackgroundColour(single, false),
                 Palette::blend(QColor(10, 20, 30), plain.accent, 0.1));

        CellBackgroundColours noAccent = colours;
        noAccent.accent = QColor();
        QCOMPARE(MatrixCellView::rowBackgroundColour(noAccent, false), colours.alternating[1]);
    }

    // The badge, its seal on the top-trailing corner and the tint behind them.
    void paints()
    {
        // Four works-fine reports and a "supported" statement give a green badge with a seal. The
        // focus flag adds the background tint, so badge, seal and tint can all be checked in one
        // image.
        MatrixCellView badged = view(cell(reportCounts(4, 0, 0), statement(u"supported"_s, std::nullopt)));
        badged.isFocus = true;
        // Painted onto a white premultiplied ARGB image, so opaque pixels can be compared directly
        // with rgba() values.
        QImage image(80, 44, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        const QRectF rect(0, 0, 80, 44);
        {
            // The painter lives in its own block so that painting has finished before any pixel is
            // read.
            QPainter painter(&image);
            badged.paint(painter, rect, QApplication::palette(), colours);
        }
        // The badge is a 22 by 22 square centred in the 80 by 44 cell, so its centre is at (40,
        // 22).
        const QRectF badge = badged.badgeRect(rect);
        QCOMPARE(badge.size(), QSizeF(22, 22));
        QCOMPARE(badge.center(), rect.center());
        // Left of the glyph, inside the circle.
        QCOMPARE(image.pixel(QPoint(int(badge.left()) + 3, int(badge.center().y()))),
                 Palette::tint(Palette::Tint::green).rgba());
        // Away from the badge, the tint.
        QCOMPARE(image.pixel(2, 2), mixed(colours.alternating[0]).rgba());
        // The seal's disc stands out beyond the badge's corner, up and to the right.
        const QRectF disc = badged.sealDiscRect(rect, Qt::LeftToRight);
        // The disc must reach past the badge's right edge and above its top edge. The overhang on
        // the right is compared exactly against 4.0 + 1.0, not within a tolerance.
        QVERIFY(disc.right() > badge.right());
        QVERIFY(disc.top() < badge.top());
        QCOMPARE(disc.right() - badge.right(), 4.0 + 1.0);
    }
};

// QTEST_MAIN creates the QApplication whose palette paints() passes to the view.
QTEST_MAIN(TestMatrixCellView)
#include "tst_MatrixCellView.moc"
