/*
 * Tests DetailsSection, which shows an app's facts as DetailRows inside a DetailGroup card: the
 * framework it was built with, its bundle identifier, its location and its catalog match. The row
 * data checks the order and text of each value, including the dash shown for facts not known yet.
 * The other tests check that catalog names with hostile content show as written and that the
 * card's starting state depends on the context. They also check that setRow keeps the rows when
 * the facts are the same and keeps the card open when they change.
 */
#include "DetailRowFixture.h"
#include "HostileTexts.h"
#include "InstalledAppFixture.h"
#include "Views/Detail/DetailGroup.h"
#include "Views/Detail/DetailRow.h"
#include "Views/Detail/DetailsSection.h"
#include "Views/Detail/ElidedLabel.h"
#include "Views/Detail/ExpansionState.h"

#include <QPointer>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(Quillmarten::AppRow)

namespace {

// Replaces any info with a default AppInfo holding only the given framework, so an empty optional
// means the info exists but has no framework yet.
AppRow withFramework(AppRow row, std::optional<AppFramework> framework)
{
    row.info = AppInfo{};
    row.info->framework = framework;
    return row;
}

// Builds a matched row for the same installed app, with a catalog record whose slug is sketchy and
// whose name may be missing.
AppRow matched(std::optional<QString> name, AppMatch::Confidence confidence)
{
    CatalogApp record;
    record.slug = u"sketchy"_s;
    record.name = std::move(name);
    return detailRow(installedApp(u"Sketchy"_s, u"com.pencil.Sketchy"_s), record, confidence);
}

// Gives each row as label=value in the order findChildren returns them.
QStringList shownValues(const DetailsSection &section)
{
    QStringList values;
    for (const DetailRow *row : section.findChildren<DetailRow *>())
        values.append(row->label() + u"=" + row->value());
    return values;
}

} // namespace

class TestDetailsSection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rows_data()
    {
        QTest::addColumn<AppRow>("row");
        QTest::addColumn<QStringList>("values");

        const AppRow loner = lonerRow();
        const QString lonerPath = u"Location=/Applications/Loner.app"_s;
        // Without info the framework shows an em dash, the same as info that has no framework.
        QTest::newRow("facts not known yet, no match")
            << loner
            << QStringList{u"Built with=\u2014"_s, u"Bundle ID=org.example.Loner"_s, lonerPath,
                           u"Match=Not in Quillmarten database"_s};
        AppRow noIdentifier = detailRow(installedApp(u"Loner"_s, std::nullopt));
        QTest::newRow("no bundle identifier")
            << noIdentifier
            << QStringList{u"Built with=\u2014"_s, u"Bundle ID=\u2014"_s, lonerPath,
                           u"Match=Not in Quillmarten database"_s};
        QTest::newRow("info without a framework yet")
            << withFramework(loner, std::nullopt)
            << QStringList{u"Built with=\u2014"_s, u"Bundle ID=org.example.Loner"_s, lonerPath,
                           u"Match=Not in Quillmarten database"_s};
        // AppFramework::unknown is a detected result, so it prints Unknown instead of the dash.
        QTest::newRow("undetected framework is a fact, not a gap")
            << withFramework(loner, AppFramework::unknown)
            << QStringList{u"Built with=Unknown"_s, u"Bundle ID=org.example.Loner"_s, lonerPath,
                           u"Match=Not in Quillmarten database"_s};

        const QString sketchyPath = u"Location=/Applications/Sketchy.app"_s;
        // A match shows the catalog name and the confidence, joined by a middle dot.
        QTest::newRow("SwiftUI, matched by bundle identifier")
            << withFramework(matched(u"Sketchy Pro"_s, AppMatch::Confidence::bundleId), AppFramework::swiftUI)
            << QStringList{u"Built with=SwiftUI-based"_s, u"Bundle ID=com.pencil.Sketchy"_s, sketchyPath,
                           u"Match=Sketchy Pro \u00b7 Bundle ID"_s};
        QTest::newRow(".NET, matched by exact name")
            << withFramework(matched(u"Sketchy"_s, AppMatch::Confidence::exactName), AppFramework::dotNet)
            << QStringList{u"Built with=.NET"_s, u"Bundle ID=com.pencil.Sketchy"_s, sketchyPath,
                           u"Match=Sketchy \u00b7 Exact name"_s};
        // With no catalog name, the slug takes its place.
        QTest::newRow("suggestion of a record without a name shows its slug")
            << withFramework(matched(std::nullopt, AppMatch::Confidence::suggestion), AppFramework::electron)
            << QStringList{u"Built with=Electron"_s, u"Bundle ID=com.pencil.Sketchy"_s, sketchyPath,
                           u"Match=sketchy \u00b7 Suggested (low confidence)"_s};
    }

    void rows()
    {
        QFETCH(AppRow, row);
        QFETCH(QStringList, values);

        // The window context starts open, so all four rows exist.
        DetailsSection section(row, AppDetailContext::window);
        QCOMPARE(shownValues(section), values);
    }

    void catalogNameShowsAsWritten_data() { HostileTexts::addTextsAndReadings(); }

    // The Match row carries the catalog's name, in its text, its tooltip and what is read out.
    void catalogNameShowsAsWritten()
    {
        QFETCH(QString, text);
        QFETCH(QString, read);

        DetailsSection section(matched(text, AppMatch::Confidence::bundleId), AppDetailContext::window);
        const QString expected = read + u" \u00b7 Bundle ID"_s;
        const QList<DetailRow *> rows = section.findChildren<DetailRow *>();
        const auto match = std::find_if(rows.begin(), rows.end(),
                                        [](const DetailRow *row) { return row->label() == u"Match"_s; });
        QVERIFY(match != rows.end());
        QCOMPARE((*match)->value(), expected);
        QCOMPARE(HostileTexts::asShownInToolTip((*match)->valueLabel()->toolTip()), expected);
        // The accessible name is the label, a colon and a space, then the value.
        QCOMPARE((*match)->accessibleName(), u"Match: "_s + expected);
    }

    // The inspector starts closed with a compact card, and a window starts open with a regular
    // one.
    void startsClosedInTheInspectorAndOpenInAWindow_data()
    {
        QTest::addColumn<AppDetailContext>("context");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("compact");

        QTest::newRow("inspector") << AppDetailContext::inspector << false << true;
        QTest::newRow("window") << AppDetailContext::window << true << false;
    }

    void startsClosedInTheInspectorAndOpenInAWindow()
    {
        QFETCH(AppDetailContext, context);
        QFETCH(bool, open);
        QFETCH(bool, compact);

        DetailsSection section(lonerRow(), context);
        QCOMPARE(section.card()->isExpanded(), open);
        QCOMPARE(section.card()->isCompact(), compact);
        // Four rows when open and none when closed, since the content is built only while the card
        // is open.
        QCOMPARE(section.findChildren<DetailRow *>().size(), open ? 4 : 0);
    }

    void newFactsChangeTheRowsAndKeepTheCardAsLeft()
    {
        // The inspector starts closed, so the card is opened first to have rows.
        DetailsSection section(lonerRow(), AppDetailContext::inspector);
        section.expansion().setExpanded(true);
        // The QPointer turns null if the first row is deleted, which shows whether setRow rebuilt
        // the content.
        const QPointer<DetailRow> before = section.findChild<DetailRow *>();

        // The same facts again build nothing anew.
        section.setRow(lonerRow());
        QVERIFY(before);

        // A different framework changes the first row's value, while the card stays open as the
        // user left it.
        section.setRow(withFramework(lonerRow(), AppFramework::qt));
        QVERIFY(section.card()->isExpanded());
        QCOMPARE(shownValues(section).constFirst(), u"Built with=Qt"_s);
    }
};

QTEST_MAIN(TestDetailsSection)
#include "tst_DetailsSection.moc"
