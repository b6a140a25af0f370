/*
 * Checks the detail view's compatibility section: which macOS releases get rows, what each row's
 * tooltip and spoken label say, and how badges, seals, dividers and developer reference links come
 * out. The helpers build catalog-matched rows from small JSON fragments, so each case states just
 * the per-release report counts and developer statements it needs. Most tests build a
 * CompatibilitySection with a DetailTestEnvironment and inspect its child widgets; others call the
 * static rowModels directly. The focus key names the release treated as current, which decides the
 * starred model, the bold name and the "current macOS" phrase.
 */
#include "CatalogPrinters.h"
#include "DetailRowFixture.h"
#include "DetailTestEnvironment.h"
#include "HostileTexts.h"
#include "InstalledAppFixture.h"
#include "Views/Common/Palette.h"
#include "Views/Detail/CompatibilitySection.h"
#include "Views/Detail/DetailGroup.h"
#include "Views/Detail/DetailLabels.h"
#include "Views/Detail/ElidedLabel.h"
#include "Views/Detail/ExpansionState.h"
#include "Views/Detail/VerdictBadge.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

// Lets AppRow serve as a QTest data column, which QFETCH needs.
Q_DECLARE_METATYPE(Quillmarten::AppRow)

namespace {

// Focus key for most cases; rowModels compares keys case-sensitively, so it must match the catalog
// key exactly.
const QString sonoma = u"macos14"_s;

// Sketchy 2.1 matched to a record with `statuses` and `developerStatus` (JSON members of "osx").
AppRow sketchyWith(const QByteArray &statuses, const QByteArray &developerStatus = "{}")
{
    // The fragments are spliced into the JSON text raw, with no escaping, so each must already be
    // a complete JSON object.
    return detailRow(installedApp(u"Sketchy"_s, u"com.pencil.Sketchy"_s, u"2.1"_s),
                     catalogRecord(R"({"slug": "sketchy", "statuses": {"osx": )" + statuses +
                                   R"(}, "developer_status": {"osx": )" + developerStatus + "}}"));
}

// Three listed releases, with one empty release between them.
AppRow threeReleases()
{
    // Reports exist only for macos15, macos14 and monterey, while ventura gets a row from its
    // developer statement alone, giving four rows and three dividers.
    return sketchyWith(R"({"macos15": {"2,1": {"Works fine": 1}}, "macos14": {"2,1": {"Works fine": 2}},
                          "monterey": {"2,0": {"Some problems": 1}}})",
                       R"({"ventura": {"status": "unsupported"}})");
}

// Gives a record with no reports and a single developer statement for macos14, optionally with a
// "reference" member.
AppRow developerSays(const QString &status, const std::optional<QString> &reference)
{
    // The statement object is left open so the optional reference can be appended; the closing
    // braces at the return close both the macos14 object and the outer object.
    QByteArray statement = R"({"macos14": {"status": ")" + status.toUtf8() + "\"";
    if (reference)
        statement += R"(, "reference": ")" + reference->toUtf8() + "\"";
    return sketchyWith("{}", statement + "}}");
}

// Counts of different widths, words of different widths, and a reference on one row only.
AppRow unevenRows()
{
    // Only macos15 carries a reference, so exactly one row gains a link widget, which
    // badgesStandInOneColumn uses to check that it doesn't push that row's badge aside.
    const QByteArray reference = "https://pencil.example/sequoia";
    return sketchyWith(R"({"macos15": {"2,1": {"Works fine": 1}},
                           "macos14": {"2,1": {"Works fine": 120, "Some problems": 33}},
                           "monterey": {"2,0": {"Some problems": 1}}})",
                       R"({"macos15": {"status": "supported", "reference": ")" + reference + R"("},
                           "ventura": {"status": "unsupported"}})");
}

// Flattens models into comparable strings and stars the focus model, e.g. a focused macos14 gives
// "macos14*".
QStringList keysOf(const QList<CompatibilityRowModel> &models)
{
    QStringList keys;
    for (const CompatibilityRowModel &model : models)
        keys.append(model.key + (model.isFocus ? u"*"_s : QString()));
    return keys;
}

// Collects the text of every descendant label in findChildren order; callers only test membership.
QStringList labelTexts(const QWidget &widget)
{
    QStringList texts;
    for (const QLabel *label : widget.findChildren<QLabel *>())
        texts.append(label->text());
    return texts;
}

} // namespace

class TestCompatibilitySection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowModels_data()
    {
        QTest::addColumn<AppRow>("row");
        QTest::addColumn<QString>("focusKey");
        QTest::addColumn<QStringList>("keys"); // "*" marks the focus row

        QTest::newRow("newest first, focus marked")
            << sketchyRow() << sonoma << QStringList{u"macos14*"_s, u"ventura"_s};
        // Rows come newest first, so the focused monterey ends up last, after ventura.
        QTest::newRow("releases without data are skipped, also between others")
            << threeReleases() << u"monterey"_s
            << QStringList{u"macos15"_s, u"macos14"_s, u"ventura"_s, u"monterey*"_s};
        // sketchyRow has no macos15 data, so no row is added for it and none is starred.
        QTest::newRow("focus on a release without data marks nothing")
            << sketchyRow() << u"macos15"_s << QStringList{u"macos14"_s, u"ventura"_s};
        QTest::newRow("focus compares exactly")
            << sketchyRow() << u"MacOS14"_s << QStringList{u"macos14"_s, u"ventura"_s};
        QTest::newRow("record without data") << sketchyWith("{}") << sonoma << QStringList();
        // lonerRow has no catalog match, so no models come out.
        QTest::newRow("no match") << lonerRow() << sonoma << QStringList();
    }

    void rowModels()
    {
        QFETCH(AppRow, row);
        QFETCH(QString, focusKey);
        QFETCH(QStringList, keys);

        // The cells are worked out from the record; the row's own cells play no part.
        row.cells.clear();
        QCOMPARE(keysOf(CompatibilitySection::rowModels(row, focusKey)), keys);
    }

    void rowTexts_data()
    {
        QTest::addColumn<AppRow>("row");
        QTest::addColumn<QString>("focusKey");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QString>("spoken");

        // The tooltip is the verdict, an em dash, then the counts 3 ✓, 1 ! and 0 ✕; the spoken
        // label ends with "current macOS" only on the focus row.
        QTest::newRow("focus row with a developer statement")
            << sketchyRow() << sonoma << u"Works fine \u2014 3 \u2713 \u00b7 1 ! \u00b7 0 \u2715"_s
            << u"Sonoma, macOS 14: Works fine, 3 work fine, 1 some problems, 0 don't work, "
               "Developer supported, version 2.1, current macOS"_s;
        QTest::newRow("other row")
            << sketchyRow() << u"ventura"_s << u"Works fine \u2014 3 \u2713 \u00b7 1 ! \u00b7 0 \u2715"_s
            << u"Sonoma, macOS 14: Works fine, 3 work fine, 1 some problems, 0 don't work, "
               "Developer supported, version 2.1"_s;
        // With no reports, both the verdict and the count part read "No reports" in the tooltip
        // and in the spoken label.
        QTest::newRow("developer statement only")
            << developerSays(u"unsupported"_s, std::nullopt) << u"ventura"_s
            << u"No reports \u2014 No reports"_s
            << u"Sonoma, macOS 14: No reports, No reports, Developer status unsupported"_s;
    }

    void rowTexts()
    {
        QFETCH(AppRow, row);
        QFETCH(QString, focusKey);
        QFETCH(QString, tooltip);
        QFETCH(QString, spoken);

        // constFirst needs a non-empty list; every data row here yields the macos14 model first.
        const CompatibilityRowModel model = CompatibilitySection::rowModels(row, focusKey).constFirst();
        QCOMPARE(model.tooltip(), tooltip);
        QCOMPARE(model.accessibilityLabel(), spoken);
    }

    void rowsAndDividers_data()
    {
        QTest::addColumn<AppRow>("row");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("dividers");

        // With no rows, the placeholder text shows instead, and there is always one divider fewer
        // than there are rows.
        QTest::newRow("no data") << sketchyWith("{}") << 0 << 0;
        QTest::newRow("one") << developerSays(u"supported"_s, std::nullopt) << 1 << 0;
        QTest::newRow("four") << threeReleases() << 4 << 3;
    }

    void rowsAndDividers()
    {
        QFETCH(AppRow, row);
        QFETCH(int, rows);
        QFETCH(int, dividers);

        DetailTestEnvironment test;
        CompatibilitySection section(row, sonoma, true, test.environment());
        QCOMPARE(section.findChildren<VerdictBadge *>().size(), rows);
        QCOMPARE(section.findChildren<Divider *>().size(), dividers);
        QCOMPARE(labelTexts(section).contains(u"No community reports yet."_s), rows == 0);

        // Closed, the card keeps its title alone.
        section.expansion().setExpanded(false);
        QVERIFY(section.findChildren<VerdictBadge *>().isEmpty());
        QVERIFY(!labelTexts(section).contains(u"No community reports yet."_s));
    }

    void theVerdictWordShowsOnlyInAWindow_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::newRow("inspector") << true;
        QTest::newRow("window") << false;
    }

    // compact stands for the inspector: the verdict word label shows only in a window, while
    // release names, versions and counts always show.
    void theVerdictWordShowsOnlyInAWindow()
    {
        QFETCH(bool, compact);

        DetailTestEnvironment test;
        CompatibilitySection section(sketchyRow(), sonoma, compact, test.environment());
        const QStringList texts = labelTexts(section);
        QCOMPARE(texts.contains(u"Works fine"_s), !compact);
        QCOMPARE(texts.contains(u"Doesn't work"_s), !compact);
        QVERIFY(texts.contains(u"Sonoma"_s));
        QVERIFY(texts.contains(u"macOS 14"_s));
        QVERIFY(texts.contains(u"0 \u2713 \u00b7 0 ! \u00b7 2 \u2715"_s));
        // Card padding follows compact too.
        QCOMPARE(section.card()->contentLayout()->contentsMargins(), DetailGroup::contentPadding(compact));

        // Only the focus release's name is bold.
        const QList<QLabel *> labels = section.findChildren<QLabel *>();
        const auto named = [&](const QString &text) {
            // Returns the first label with exactly that text; each text looked up here is present
            // in sketchyRow's section.
            return *std::find_if(labels.begin(), labels.end(), [&](QLabel *l) { return l->text() == text; });
        };
        QVERIFY(named(u"Sonoma"_s)->font().bold());
        QVERIFY(!named(u"Ventura"_s)->font().bold());
    }

    void badgeAndSeal_data()
    {
        QTest::addColumn<AppRow>("row");
        QTest::addColumn<QString>("glyph");
        QTest::addColumn<std::optional<Symbol>>("seal");

        QTest::newRow("works fine, supported")
            << sketchyRow() << u"\u2713"_s << std::optional(Symbol::checkmarkSealFill);
        QTest::newRow("statement only: blue question mark")
            << developerSays(u"supported"_s, std::nullopt) << u"?"_s
            << std::optional(Symbol::checkmarkSealFill);
        // The status match is case-sensitive, so "Supported" gets the x-mark seal and a
        // question-mark badge.
        QTest::newRow("capitalised status is not support")
            << developerSays(u"Supported"_s, std::nullopt) << u"?"_s << std::optional(Symbol::xmarkSealFill);
        // Counts that are all zero give no verdict, and without a statement there is no seal at
        // all.
        QTest::newRow("counts without a verdict, no statement")
            << sketchyWith(R"({"macos14": {"2,1": {"Works fine": 0}}})") << u"?"_s << std::optional<Symbol>();
    }

    void badgeAndSeal()
    {
        QFETCH(AppRow, row);
        QFETCH(QString, glyph);
        QFETCH(std::optional<Symbol>, seal);

        DetailTestEnvironment test;
        CompatibilitySection section(row, sonoma, false, test.environment());
        const VerdictBadge *badge = section.findChild<VerdictBadge *>();
        QVERIFY(badge);
        QCOMPARE(badge->glyph(), glyph);
        QCOMPARE(badge->seal(), seal);
        // Every question-mark badge is drawn in the palette's blue tint.
        if (glyph == u"?")
            QCOMPARE(badge->colour(), Palette::tint(Palette::Tint::blue));
    }

    void theSealSitsOnTheBadgesCornerOffItsGlyph()
    {
        // Built directly, with no environment, to check geometry alone.
        VerdictBadge badge(CommunityResult::worksFine, DeveloperStatus{u"supported"_s});
        const QRectF circle = badge.badgeRect();
        const QRectF disc = *badge.sealDiscRect();
        // Moved 3 outwards and up from the corner, with its 1 point ring around it.
        QCOMPARE(disc.right() - circle.right(), 3.0 + 1.0);
        QCOMPARE(circle.top() - disc.top(), 3.0 + 1.0);
        // It keeps to the badge's top trailing quarter, clear of the glyph in the middle.
        QVERIFY(disc.left() > circle.center().x());
        QVERIFY(disc.bottom() < circle.center().y());
        // And the widget leaves room for all of it.
        QVERIFY(QRectF(badge.rect()).contains(disc));
    }

    void badgesStandInOneColumn_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::newRow("inspector") << true;
        QTest::newRow("window") << false;
    }

    // Rows have counts, verdict words and a reference of different widths, yet every badge must
    // start at the same x in both layouts.
    void badgesStandInOneColumn()
    {
        QFETCH(bool, compact);

        const AppRow row = unevenRows();
        DetailTestEnvironment test;
        CompatibilitySection section(row, sonoma, compact, test.environment());
        // The height comes from sizeHint so every row gets laid out; showing and waiting makes the
        // mapped geometry real.
        section.resize(compact ? 300 : 460, section.sizeHint().height());
        section.show();
        QVERIFY(QTest::qWaitForWindowExposed(&section));

        const QList<VerdictBadge *> badges = section.findChildren<VerdictBadge *>();
        QCOMPARE(badges.size(), 4);
        const int column = badges.first()->mapTo(&section, QPoint(0, 0)).x();
        for (const VerdictBadge *badge : badges)
            QCOMPARE(badge->mapTo(&section, QPoint(0, 0)).x(), column);
    }

    // Catalog texts with markup and bidirectional controls must never put a bidi control into any
    // accessible name or tooltip, and the developer status text must appear literally, markup
    // included, with the reversed part in its stored form.
    void outsideTextsShowAsWritten()
    {
        // The developer's status and reference come from the catalog.
        const QString status = HostileTexts::markup() + HostileTexts::reversed();
        DetailTestEnvironment test;
        CompatibilitySection section(
            developerSays(status, u"https://pencil.example/"_s + HostileTexts::reversed()), sonoma, false,
            test.environment());
        for (const QWidget *widget : section.findChildren<QWidget *>()) {
            QVERIFY(!HostileTexts::hasBidiControl(widget->accessibleName()));
            QVERIFY(!HostileTexts::hasBidiControl(widget->toolTip()));
            // Only widgets whose accessible name mentions the developer status carry the status
            // text.
            if (!widget->accessibleName().contains(u"Developer status"_s))
                continue;
            QVERIFY(
                widget->accessibleName().contains(HostileTexts::markup() + HostileTexts::reversedAsStored()));
        }
    }

    void reference_data()
    {
        QTest::addColumn<std::optional<QString>>("reference");
        QTest::addColumn<bool>("link");
        QTest::addColumn<QString>("text"); // shown in place of a link, when not empty

        // Only a web address makes a LinkButton; a missing, empty or malformed reference shows
        // nothing.
        QTest::newRow("web address") << std::optional(u"https://pencil.example/sonoma"_s) << true
                                     << QString();
        QTest::newRow("none") << std::optional<QString>() << false << QString();
        QTest::newRow("empty") << std::optional(QString()) << false << QString();
        QTest::newRow("malformed") << std::optional(u"see the notes"_s) << false << QString();
        // A non-web URL shows as plain elided text and never becomes a button.
        QTest::newRow("not a web page is never opened")
            << std::optional(u"file:///etc/hosts"_s) << false << u"file:///etc/hosts"_s;
    }

    void reference()
    {
        QFETCH(std::optional<QString>, reference);
        QFETCH(bool, link);
        QFETCH(QString, text);

        DetailTestEnvironment test;
        CompatibilitySection section(developerSays(u"supported"_s, reference), sonoma, false,
                                     test.environment());
        LinkButton *button = section.findChild<LinkButton *>();
        QCOMPARE(button != nullptr, link);
        if (button) {
            QCOMPARE(button->text(), u"ref \u2197"_s);
            QCOMPARE(button->accessibleName(), u"Developer reference for Sonoma"_s);
            // The click goes to the test workspace, which records the URL in openedURLs instead of
            // opening it.
            button->click();
            QCOMPARE(test.workspace.openedURLs, QList<QUrl>{QUrl(*reference)});
        }
        // fullText gives the unelided string; the label exists only for the non-web case.
        const ElidedLabel *plain = section.findChild<ElidedLabel *>();
        QCOMPARE(plain ? plain->fullText() : QString(), text);
    }

    // setInputs keeps the widgets when the models are unchanged: new app info leaves the same
    // badge alive, while a new focus key rebuilds the rows, so the QPointer turns null.
    void unchangedRowsBuildNothingAnew()
    {
        DetailTestEnvironment test;
        CompatibilitySection section(sketchyRow(), sonoma, true, test.environment());
        const QPointer<VerdictBadge> badge = section.findChild<VerdictBadge *>();

        AppRow patched = sketchyRow();
        // None of these info fields feed the compatibility rows, so the models stay the same.
        patched.info = AppInfo{12345, AppFramework::appKit, std::nullopt, std::nullopt};
        section.setInputs(patched, sonoma);
        QVERIFY(badge);

        section.setInputs(patched, u"ventura"_s);
        QVERIFY(!badge);
        QCOMPARE(keysOf(section.models()), (QStringList{u"macos14"_s, u"ventura*"_s}));
    }
};

QTEST_MAIN(TestCompatibilitySection)
#include "tst_CompatibilitySection.moc"
