/*
 * Checks the verdict chip. VerdictChipModel turns an app row and a version key into a glyph, a
 * text, a community result and a spoken label. VerdictChip paints and sizes that model and hands
 * its label to accessibility. The model rows walk the choices: an unmatched app shows no verdict
 * whatever its cells hold, and an unreadable bundle says so. A matched app with no usable cell for
 * the key shows no reports yet, and only counts that give a verdict bring a glyph. Painting is
 * checked pixel by pixel against Palette's tints, size against font metrics, and reading out
 * through QAccessible.
 */
#include "CatalogPrinters.h"

#include "Views/Common/Palette.h"
#include "Views/Common/VerdictChip.h"
#include "Views/Common/VerdictChipModel.h"

#include "ReportCounts.h"
#include <QAccessible>
#include <QApplication>
#include <QImage>

#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

// Lets an AppRow travel through QTest's data columns.
Q_DECLARE_METATYPE(Quillmarten::AppRow)

namespace {

// The version key that most rows ask about.
const QString sonoma = u"macos14"_s;

// A cell with community counts and no developer statement.
VersionCell communityCell(qint64 worksFine, qint64 someProblems, qint64 doesntWork)
{
    return VersionCell{reportCounts(worksFine, someProblems, doesntWork), std::nullopt};
}

// Builds a row for one installed app. Only a matched row carries an AppMatch, and the cells map
// version keys to what is known for each.
AppRow row(bool matched, VersionCells cells)
{
    AppRow row;
    row.installed.name = u"Sample"_s;
    row.installed.path = QUrl::fromLocalFile(u"/Applications/Sample.app"_s);
    if (matched) {
        AppMatch match;
        match.catalogApp.slug = u"sample"_s;
        match.confidence = AppMatch::Confidence::bundleId;
        row.match = match;
    }
    row.cells = std::move(cells);
    return row;
}

} // namespace

class TestVerdictChip : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the app and the key in focus, then everything the model must produce; a
    // missing glyph or result is an empty optional.
    void model_data()
    {
        QTest::addColumn<AppRow>("row");
        QTest::addColumn<QString>("focusKey");
        QTest::addColumn<std::optional<QString>>("glyph");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<CommunityResult>>("result");
        QTest::addColumn<QString>("accessibilityLabel");

        const std::optional<QString> noGlyph;
        const std::optional<CommunityResult> noResult;
        DeveloperStatus supported;
        supported.status = u"supported"_s;

        // Five works-fine reports against one some-problems report give a works-fine verdict with
        // its glyph.
        QTest::newRow("works fine") << row(true, {{sonoma, communityCell(5, 1, 0)}}) << sonoma
                                    << std::optional(u"\u2713"_s) << u"Works fine on Sonoma"_s
                                    << std::optional(CommunityResult::worksFine) << u"Works fine on Sonoma"_s;
        QTest::newRow("some problems")
            << row(true, {{sonoma, communityCell(1, 4, 0)}}) << sonoma << std::optional(u"!"_s)
            << u"Some problems on Sonoma"_s << std::optional(CommunityResult::someProblems)
            << u"Some problems on Sonoma"_s;
        QTest::newRow("doesn't work")
            << row(true, {{sonoma, communityCell(0, 0, 2)}}) << sonoma << std::optional(u"\u2715"_s)
            << u"Doesn't work on Sonoma"_s << std::optional(CommunityResult::doesntWork)
            << u"Doesn't work on Sonoma"_s;
        // Three reports each for works fine and some problems is a tie. It reads as conflicting
        // and still has a glyph of its own.
        QTest::newRow("tie keeps its glyph")
            << row(true, {{sonoma, communityCell(3, 3, 0)}}) << sonoma << std::optional(u"~"_s)
            << u"Conflicting reports on Sonoma"_s << std::optional(CommunityResult::conflicting)
            << u"Conflicting reports on Sonoma"_s;
        // The cell alone would say works fine, but an unmatched app shows only that it is not in
        // the database. Its spoken label is longer than the shown text.
        QTest::newRow("not matched, whatever its cells hold")
            << row(false, {{sonoma, communityCell(5, 0, 0)}}) << sonoma << noGlyph << u"Not in database"_s
            << noResult << u"Not in the Quillmarten database"_s;
        // An unmatched row with no cells whose bundle read failed.
        AppRow unreadable = row(false, {});
        unreadable.installed.readFailure = u"Contents/Info.plist: Permission denied"_s;
        QTest::newRow("bundle that could not be read")
            << unreadable << sonoma << noGlyph << u"Couldn't be read"_s << noResult
            << u"This app couldn't be read"_s;
        // A cell exists only for another key, so for this key there are no reports.
        QTest::newRow("matched, no cell for the key")
            << row(true, {{u"ventura"_s, communityCell(5, 0, 0)}}) << sonoma << noGlyph << u"No reports yet"_s
            << noResult << u"No reports yet for Sonoma"_s;
        // A developer statement alone makes no verdict; the chip needs community counts.
        QTest::newRow("matched, only a developer statement")
            << row(true, {{sonoma, VersionCell{std::nullopt, supported}}}) << sonoma << noGlyph
            << u"No reports yet"_s << noResult << u"No reports yet for Sonoma"_s;
        // All-zero counts give no verdict, so they read as no reports.
        QTest::newRow("counts without a verdict")
            << row(true, {{sonoma, communityCell(0, 0, 0)}}) << sonoma << noGlyph << u"No reports yet"_s
            << noResult << u"No reports yet for Sonoma"_s;
        // Only the focus key's cell counts: macos14 says works fine, but asking for the ventura
        // key gives its doesn't-work verdict.
        QTest::newRow("other focus key, other verdict")
            << row(true, {{sonoma, communityCell(5, 0, 0)}, {u"ventura"_s, communityCell(0, 0, 3)}})
            << u"ventura"_s << std::optional(u"\u2715"_s) << u"Doesn't work on Ventura"_s
            << std::optional(CommunityResult::doesntWork) << u"Doesn't work on Ventura"_s;
        // A key without a known name appears as written in both text and label.
        QTest::newRow("unknown key shows the key")
            << row(true, {{u"macos99"_s, communityCell(2, 0, 0)}}) << u"macos99"_s
            << std::optional(u"\u2713"_s) << u"Works fine on macos99"_s
            << std::optional(CommunityResult::worksFine) << u"Works fine on macos99"_s;
        QTest::newRow("unknown key without data")
            << row(true, {}) << u"macos99"_s << noGlyph << u"No reports yet"_s << noResult
            << u"No reports yet for macos99"_s;
    }

    void model()
    {
        QFETCH(AppRow, row);
        QFETCH(QString, focusKey);
        QFETCH(std::optional<QString>, glyph);
        QFETCH(QString, text);
        QFETCH(std::optional<CommunityResult>, result);
        QFETCH(QString, accessibilityLabel);

        // The model is derived from the row and the key alone.
        const VerdictChipModel model(row, focusKey);
        // An absent glyph is compared as a marker string, so a failure prints both sides readably.
        QCOMPARE(model.glyph.value_or(u"<none>"_s), glyph.value_or(u"<none>"_s));
        QCOMPARE(model.text, text);
        QCOMPARE(model.result, result);
        QCOMPARE(model.accessibilityLabel, accessibilityLabel);
        // A model built from its parts must equal the one derived from the row, so the two
        // constructors agree.
        QCOMPARE(model, VerdictChipModel(glyph, text, result, accessibilityLabel));
    }

    // Pairs each verdict with the tint the chip must use; having no verdict also uses gray.
    void paintsTheVerdictColour_data()
    {
        QTest::addColumn<std::optional<CommunityResult>>("result");
        QTest::addColumn<QColor>("colour");

        QTest::newRow("works fine") << std::optional(CommunityResult::worksFine)
                                    << Palette::tint(Palette::Tint::green);
        QTest::newRow("some problems")
            << std::optional(CommunityResult::someProblems) << Palette::tint(Palette::Tint::orange);
        QTest::newRow("doesn't work")
            << std::optional(CommunityResult::doesntWork) << Palette::tint(Palette::Tint::red);
        QTest::newRow("conflicting") << std::optional(CommunityResult::conflicting)
                                     << Palette::tint(Palette::Tint::gray);
        QTest::newRow("no verdict is gray, not blue")
            << std::optional<CommunityResult>() << Palette::tint(Palette::Tint::gray);
    }

    void paintsTheVerdictColour()
    {
        QFETCH(std::optional<CommunityResult>, result);
        QFETCH(QColor, colour);

        // The glyph comes from Palette for the chip surface, as the app itself would pass it.
        const VerdictChipModel model(Palette::verdictGlyph(result, Palette::VerdictSurface::chip), u"Chip"_s,
                                     result, u"Chip"_s);
        VerdictChip chip(model);
        // Sized to its own hint, so the capsule spans the whole image.
        chip.resize(chip.sizeHint());
        QImage image(chip.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        // Rendered onto white, the colour the capsule's fill is blended over.
        chip.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);

        // The capsule is the colour at 0.16 over the white behind it; the text is the colour itself.
        const QColor fill = Palette::blend(Qt::white, colour, 0.16);
        // Three pixels in at mid height lies inside the capsule but clear of the text. A tolerance
        // of 3 per channel allows for rounding in the blend.
        const QColor atEdge = image.pixelColor(3, image.height() / 2);
        QVERIFY2(qAbs(atEdge.red() - fill.red()) <= 3 && qAbs(atEdge.green() - fill.green()) <= 3 &&
                     qAbs(atEdge.blue() - fill.blue()) <= 3,
                 qPrintable(atEdge.name() + u" is not "_s + fill.name()));
        // Some pixel must carry the exact tint, and only the text can, since the capsule holds the
        // blended fill.
        bool textInColour = false;
        for (int y = 0; y < image.height() && !textInColour; ++y) {
            for (int x = 0; x < image.width() && !textInColour; ++x)
                textInColour = image.pixelColor(x, y) == colour;
        }
        QVERIFY(textInColour);
        // Rounded ends: the corners stay clear.
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::white));
    }

    // The chip grows with its content: adding a glyph widens it and leaves its height alone.
    void sizeFollowsTheText()
    {
        VerdictChip chip(VerdictChipModel(std::nullopt, u"No reports yet"_s, std::nullopt,
                                          u"No reports yet for Sonoma"_s));
        const QSize withoutGlyph = chip.sizeHint();
        chip.setModel(VerdictChipModel(u"\u2713"_s, u"No reports yet"_s, CommunityResult::worksFine, u"x"_s));
        QVERIFY(chip.sizeHint().width() > withoutGlyph.width());
        QCOMPARE(chip.sizeHint().height(), withoutGlyph.height());
        // Padding of 9 on either side of the text, 3 above and below.
        QVERIFY(withoutGlyph.width() >= chip.fontMetrics().horizontalAdvance(u"No reports yet"_s) + 18);
        QVERIFY(withoutGlyph.height() >= chip.fontMetrics().height() + 6);
    }

    // Accessibility reads the model's label as the chip's name. A new model replaces that name at
    // once.
    void readsOutItsLabelAlone()
    {
        VerdictChip chip(VerdictChipModel(u"\u2713"_s, u"Works fine on Sonoma"_s, CommunityResult::worksFine,
                                          u"Works fine on Sonoma"_s));
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&chip);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), u"Works fine on Sonoma"_s);
        // No child elements, so the glyph and text are never read out on their own.
        QCOMPARE(accessible->childCount(), 0);

        chip.setModel(VerdictChipModel(std::nullopt, u"Not in database"_s, std::nullopt,
                                       u"Not in the Quillmarten database"_s));
        QCOMPARE(accessible->text(QAccessible::Name), u"Not in the Quillmarten database"_s);
    }
};

QTEST_MAIN(TestVerdictChip)
#include "tst_VerdictChip.moc"
