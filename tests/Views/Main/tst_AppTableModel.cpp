/*
 * Tests the two app table models: how a repeated show call merges a new row list into the rows
 * already shown, and how their columns, headers and data roles look. letterRow and rowList build
 * rows from space-separated letters, and lettersShown reads them back in the same notation, so one
 * string states both the input and the expected result. Announcements records the model's
 * structural and data signals in the order they arrive. Each test attaches a
 * QAbstractItemModelTester before the first show, so every change is also checked for consistency
 * with the model contract.
 */
#include "CatalogPrinters.h"
#include "HostileTexts.h"
#include "InstalledAppFixture.h"
#include "ReportCounts.h"

#include "Views/Main/CompatibilityTableModel.h"
#include "Views/Main/InfoTableModel.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

// The focus key in most tests is macos15, the second key here, so column 1 (macos26) has no cell
// and column 2 (macos15) holds each row's verdict.
const QStringList releases{u"macos26"_s, u"macos15"_s};

// Rows named by one letter each; a letter followed by "'" is the same row with other facts.
AppRow letterRow(const QString &letter)
{
    // Every row gets the same macos15 cell with counts 2, 0, 0, so only the info field differs
    // between a letter and its primed form. The persistent-index test expects C' to keep the id of
    // C.
    AppRow row;
    const QString name = letter.left(1);
    row.installed = installedApp(name, u"com.example."_s + name);
    if (letter.endsWith(u'\''))
        row.info = AppInfo{1234, std::nullopt, std::nullopt, std::nullopt};
    row.cells.insert(u"macos15"_s, VersionCell{reportCounts(2, 0, 0), std::nullopt});
    return row;
}

// Splitting with SkipEmptyParts turns an empty string into an empty list. The positions 0..n-1
// pick every source row in order.
AppRowList rowList(const QString &letters)
{
    QList<AppRow> rows;
    QList<qsizetype> positions;
    for (const QString &letter : letters.split(u' ', Qt::SkipEmptyParts)) {
        positions.append(rows.size());
        rows.append(letterRow(letter));
    }
    return AppRowList(rows, positions);
}

// This is the inverse of rowList. It reads column 0 and appends "'" where a row carries info, so
// "A B'" round-trips and a comparison checks both order and content.
QString lettersShown(const AppTableModel &model)
{
    QStringList letters;
    for (int row = 0; row < model.rowCount(); ++row)
        letters.append(model.data(model.index(row, 0)).toString() + (model.row(row).info ? u"'"_s : u""_s));
    return letters.join(u' ');
}

// What the model announces, in order.
struct Announcements
{
    QStringList events;
    // This is the receiver of every connection. It is declared after events, so it is destroyed
    // first, which disconnects the lambdas before the list they append to goes away.
    QObject context;

    explicit Announcements(AppTableModel &model)
    {
        // Only the rows of a dataChanged range are recorded, not its columns. A patch is
        // identified by the rows it covers.
        const auto range = [this](const char *what, int first, int last) {
            events.append(QString::fromLatin1(what) + u' ' + QString::number(first) + u'-' +
                          QString::number(last));
        };
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &context,
                         [=](const QModelIndex &, int first, int last) { range("insert", first, last); });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &context,
                         [=](const QModelIndex &, int first, int last) { range("remove", first, last); });
        QObject::connect(
            &model, &QAbstractItemModel::dataChanged, &context,
            [=](const QModelIndex &from, const QModelIndex &to) { range("changed", from.row(), to.row()); });
        QObject::connect(&model, &QAbstractItemModel::layoutChanged, &context,
                         [this] { events.append(u"layout"_s); });
        QObject::connect(&model, &QAbstractItemModel::modelReset, &context,
                         [this] { events.append(u"reset"_s); });
    }
};

} // namespace

class TestAppTableModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mergesRows_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("events");

        // Trace of "rows go": E is removed at 4-4 first, then B and C at 1-2. Removals run from
        // the bottom up, so earlier indexes stay valid. Insertions run top down, and each one
        // lands at its final row.
        QTest::newRow("nothing changes") << u"A B C"_s << u"A B C"_s << QStringList();
        QTest::newRow("a patch only announces the rows it touched")
            << u"A B C D"_s << u"A B' C D'"_s << QStringList{u"changed 1-1"_s, u"changed 3-3"_s};
        QTest::newRow("neighbouring patches announce one range")
            << u"A B C D"_s << u"A B' C' D"_s << QStringList{u"changed 1-2"_s};
        QTest::newRow("rows go") << u"A B C D E"_s << u"A D"_s
                                 << QStringList{u"remove 4-4"_s, u"remove 1-2"_s};
        QTest::newRow("rows come") << u"B D"_s << u"A B C D E"_s
                                   << QStringList{u"insert 0-0"_s, u"insert 2-2"_s, u"insert 4-4"_s};
        QTest::newRow("from nothing") << u""_s << u"A B C"_s << QStringList{u"insert 0-2"_s};
        QTest::newRow("to nothing") << u"A B C"_s << u""_s << QStringList{u"remove 0-2"_s};
        QTest::newRow("rows move") << u"A B C"_s << u"C A B"_s << QStringList{u"layout"_s};
        // A B C D becomes E D' B. C (2-2) and A (0-0) go, leaving B D. The layout change reorders
        // these to D B. E is inserted at 0, and D' then sits at row 1 and is announced as changed
        // 1-1.
        QTest::newRow("all at once") << u"A B C D"_s << u"E D' B"_s
                                     << QStringList{u"remove 2-2"_s, u"remove 0-0"_s, u"layout"_s,
                                                    u"insert 0-0"_s, u"changed 1-1"_s};
    }

    void mergesRows()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QStringList, events);

        // The tester is created before the first show, so it also checks the initial fill, which
        // starts from an empty model.
        CompatibilityTableModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.show(rowList(before), releases, u"macos15"_s);
        QCOMPARE(lettersShown(model), before);

        // The recorder is connected only after the first show, so it holds just what the second
        // show announces.
        const Announcements announced(model);
        model.show(rowList(after), releases, u"macos15"_s);
        QCOMPARE(lettersShown(model), after);
        QCOMPARE(announced.events, events);
        // rowOf must invert rowID for every row after the merge, otherwise id lookups would point
        // to stale rows.
        for (int row = 0; row < model.rowCount(); ++row)
            QCOMPARE(model.rowOf(model.rowID(row)), row);
    }

    void picksOfOneList_data()
    {
        QTest::addColumn<QList<QList<qsizetype>>>("picks");
        // The picks overlap between steps, so rows stay, go and return across calls that all view
        // the same source list.
        QTest::newRow("fewer, then others") << QList<QList<qsizetype>>{{0, 2, 4}, {1, 2, 3}, {0, 1, 2, 3, 4}};
        QTest::newRow("another order") << QList<QList<qsizetype>>{{4, 3, 2, 1, 0}, {1, 3}, {3, 1, 0}};
    }

    // Each key typed into the search field picks other rows of the list last published; every
    // row shown keeps its own identity.
    void picksOfOneList()
    {
        QFETCH(QList<QList<qsizetype>>, picks);
        QList<AppRow> source;
        for (const QString &letter : {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s})
            source.append(letterRow(letter));

        CompatibilityTableModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (const QList<qsizetype> &positions : picks) {
            // AppRowList pairs the whole source list with the chosen positions. Row n of the model
            // must be the source row at positions[n].
            model.show(AppRowList(source, positions), releases, u"macos15"_s);
            QCOMPARE(model.rowCount(), positions.size());
            for (int row = 0; row < model.rowCount(); ++row) {
                QCOMPARE(model.rowID(row), source.at(positions.at(row)).id());
                QCOMPARE(model.row(row).installed.name, source.at(positions.at(row)).installed.name);
                QCOMPARE(model.rowOf(model.rowID(row)), row);
            }
        }
    }

    // Views keep their selection on a row through persistent indexes.
    void persistentIndexesFollowTheirRow()
    {
        CompatibilityTableModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.show(rowList(u"A B C D"_s), releases, u"macos15"_s);
        // c sits on row C in column 1, and b on row B in column 0.
        const QPersistentModelIndex c(model.index(2, 1));
        const QPersistentModelIndex b(model.index(1, 0));

        // C is patched (C') and moves from row 2 to row 1. B is removed.
        model.show(rowList(u"E C' A"_s), releases, u"macos15"_s);
        QVERIFY(c.isValid());
        // The persistent index follows the row's identity even though the row's facts changed, and
        // it keeps its column.
        QCOMPARE(c.row(), 1);
        QCOMPARE(c.column(), 1);
        QCOMPARE(model.rowID(c.row()), letterRow(u"C"_s).id());
        // An index on a removed row becomes invalid instead of sliding onto a neighbour.
        QVERIFY(!b.isValid());
    }

    void duplicateIdentitiesStartOver()
    {
        CompatibilityTableModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.show(rowList(u"A B"_s), releases, u"macos15"_s);
        const Announcements announced(model);
        // Two rows share A's identity, so no row-by-row merge can be announced. The expected
        // result is a single reset, with all three rows still shown.
        model.show(rowList(u"A A B"_s), releases, u"macos15"_s);
        QCOMPARE(announced.events, QStringList{u"reset"_s});
        QCOMPARE(model.rowCount(), 3);
    }

    void releaseColumnsComeAndGo()
    {
        CompatibilityTableModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const AppRowList rows = rowList(u"A B"_s);
        model.show(rows, releases, u"macos15"_s);
        // Three columns: the app name column plus one per release key.
        QCOMPARE(model.columnCount(), 3);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), u"Tahoe"_s);

        int inserted = 0;
        int removed = 0;
        int resets = 0;
        connect(&model, &QAbstractItemModel::columnsInserted, this, [&] { ++inserted; });
        connect(&model, &QAbstractItemModel::columnsRemoved, this, [&] { ++removed; });
        connect(&model, &QAbstractItemModel::modelReset, this, [&] { ++resets; });
        // Two release keys are appended. Columns must be inserted and later removed without a
        // reset, so views keep their rows.
        model.show(rows, releases + QStringList{u"macos14"_s, u"ventura"_s}, u"macos15"_s);
        QCOMPARE(model.columnCount(), 5);
        QCOMPARE(model.headerData(4, Qt::Horizontal).toString(), u"Ventura"_s);
        model.show(rows, releases, u"macos15"_s);
        QCOMPARE(model.columnCount(), 3);
        // These counts are signal emissions, not columns. The expected result is two of each
        // across the two shows.
        QCOMPARE(inserted, 2);
        QCOMPARE(removed, 2);
        QCOMPARE(resets, 0);
    }

    void infoColumns_data()
    {
        QTest::addColumn<QString>("focusKey");
        QTest::addColumn<bool>("checkAppUpdates");
        QTest::addColumn<QStringList>("headers");

        // The Info model puts App first and the focus release second. Version, Size, Architecture
        // and Framework follow, and Update appears after Version only when update checks are on.
        QTest::newRow("update checks on")
            << u"macos15"_s << true << QStringList{u"App"_s,  u"Sequoia"_s,      u"Version"_s,  u"Update"_s,
                                                   u"Size"_s, u"Architecture"_s, u"Framework"_s};
        QTest::newRow("update checks off")
            << u"macos15"_s << false << QStringList{u"App"_s,  u"Sequoia"_s,      u"Version"_s,
                                                    u"Size"_s, u"Architecture"_s, u"Framework"_s};
        QTest::newRow("another focus release")
            << u"big-sur"_s << false << QStringList{u"App"_s,  u"Big Sur"_s,      u"Version"_s,
                                                    u"Size"_s, u"Architecture"_s, u"Framework"_s};
    }

    void infoColumns()
    {
        QFETCH(QString, focusKey);
        QFETCH(bool, checkAppUpdates);
        QFETCH(QStringList, headers);

        InfoTableModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // From the other state, so that the change itself is what the tester watches.
        model.show(rowList(u"A B'"_s), u"macos26"_s, !checkAppUpdates);
        model.show(rowList(u"A B'"_s), focusKey, checkAppUpdates);
        QStringList shown;
        for (int column = 0; column < model.columnCount(); ++column)
            shown.append(model.headerData(column, Qt::Horizontal).toString());
        QCOMPARE(shown, headers);
        // Column 1 is tied to the focus release key, whichever key that is.
        QCOMPARE(model.column(1).releaseKey, focusKey);
    }

    void headersNameTheirColumnsInFull_data()
    {
        QTest::addColumn<bool>("info");
        QTest::addColumn<QStringList>("tooltips");

        // In the compatibility model, release columns follow the order of the keys passed to show.
        // Their tooltips give the release name with its system version, while the App column's
        // tooltip is just "App".
        QTest::newRow("compatibility")
            << false
            << QStringList{u"App"_s, u"Golden Gate, macOS 27"_s, u"High Sierra, macOS 10.13"_s,
                           u"El Capitan, OS X 10.11"_s};
        QTest::newRow("information") << true << QStringList{u"App"_s,      u"Big Sur, macOS 11"_s,
                                                            u"Version"_s,  u"Update"_s,
                                                            u"Size"_s,     u"Architecture"_s,
                                                            u"Framework"_s};
    }

    void headersNameTheirColumnsInFull()
    {
        QFETCH(bool, info);
        QFETCH(QStringList, tooltips);

        CompatibilityTableModel compatibility;
        InfoTableModel facts;
        compatibility.show(rowList(u"A"_s), {u"macos27"_s, u"high-sierra"_s, u"el-capitan"_s}, u"macos27"_s);
        facts.show(rowList(u"A"_s), u"big-sur"_s, true);
        // Both models are read through the AppTableModel base, so one loop checks either of them.
        const AppTableModel &model = info ? static_cast<AppTableModel &>(facts) : compatibility;
        QStringList shown;
        for (int column = 0; column < model.columnCount(); ++column)
            shown.append(model.headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString());
        QCOMPARE(shown, tooltips);
    }

    void outsideTextsShowOnOneLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("read");

        QTest::newRow("right-to-left override")
            << HostileTexts::reversed() << HostileTexts::reversedAsStored();
        QTest::newRow("line breaks and control characters")
            << u"Harbor\r\nNotes\u0000\u0007\u001b\u0001 2"_s << u"Harbor Notes 2"_s;
    }

    // What an application or the catalog calls itself is shown on one line, without bidi or
    // other controls, in the table's texts and in what assistive technologies read.
    void outsideTextsShowOnOneLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, read);

        CompatibilityTableModel model;
        AppRow row = letterRow(u"A"_s);
        row.installed.name = text;
        // The same outside text goes into the developer status too, so the verdict cell's texts
        // carry it as well.
        row.cells[u"macos15"_s].developer = DeveloperStatus{text, text};
        model.show(AppRowList({row}, {0}), releases, u"macos15"_s);

        const QModelIndex name = model.index(0, 0);
        QCOMPARE(name.data().toString(), read);
        // The accessible name must start with the cleaned name, followed by a comma and the
        // version.
        QVERIFY(name.data(Qt::AccessibleTextRole).toString().startsWith(read + u", "_s));
        // Column 2 is the macos15 verdict cell, the only release with a cell.
        const QModelIndex verdict = model.index(0, 2);
        for (const int role : {Qt::ToolTipRole, Qt::AccessibleTextRole, Qt::AccessibleDescriptionRole}) {
            const QString shown = verdict.data(role).toString();
            QVERIFY2(shown.contains(read), qPrintable(shown));
            QVERIFY(!HostileTexts::hasBidiControl(shown));
        }
        // The help text's own second line holds the developer's words, on that line.
        QCOMPARE(verdict.data(Qt::ToolTipRole).toString().split(u'\n').size(), 2);

        InfoTableModel facts;
        row.installed.version = text;
        facts.show(AppRowList({row}, {0}), u"macos15"_s, true);
        // In the Info model, column 2 is Version (focus release at 1), so the version text is
        // cleaned the same way.
        QCOMPARE(facts.index(0, 2).data().toString(), read);
    }

    void roles()
    {
        CompatibilityTableModel model;
        AppRow row = letterRow(u"A"_s);
        row.installed.name = u"<i>Mail</i>"_s;
        model.show(AppRowList({row}, {0}), releases, u"macos15"_s);

        const QModelIndex name = model.index(0, 0);
        // The name is shown as plain text. Markup stays literal and is not interpreted.
        QCOMPARE(name.data().toString(), u"<i>Mail</i>"_s);
        // The accessible text joins the name and the version given by the installedApp fixture.
        QCOMPARE(name.data(Qt::AccessibleTextRole).toString(), u"<i>Mail</i>, 1.0"_s);
        QVERIFY(!name.data(Qt::ToolTipRole).isValid());

        const QModelIndex verdict = model.index(0, 2);
        QCOMPARE(verdict.data().toString(), u"\u2713"_s);
        // The tooltip spells out the 2, 0, 0 counts that letterRow gives every macos15 cell.
        QCOMPARE(verdict.data(Qt::ToolTipRole).toString(),
                 u"Works fine \u2014 2 \u2713 \u00b7 0 ! \u00b7 0 \u2715"_s);
        QCOMPARE(verdict.data(Qt::AccessibleTextRole).toString(), u"<i>Mail</i>, Sequoia: Works fine"_s);
        QCOMPARE(verdict.data(Qt::AccessibleDescriptionRole).toString(),
                 u"2 work fine, 0 some problems, 0 don't work"_s);

        // Column 1 is macos26, which has no cell in the row. It shows "?" and reads as "No
        // reports".
        const QModelIndex missing = model.index(0, 1);
        QCOMPARE(missing.data().toString(), u"?"_s);
        QCOMPARE(missing.data(Qt::AccessibleTextRole).toString(), u"<i>Mail</i>, Tahoe: No reports"_s);
    }
};

// The test class is declared in this .cpp file, so its meta-object code comes from the generated
// .moc file that is included below.
QTEST_MAIN(TestAppTableModel)
#include "tst_AppTableModel.moc"
