/*
 * Tests AppRowComparator and compareNumericText with table-driven cases. numericText checks each
 * pair in both argument orders, so every expected sign must reverse when the arguments swap.
 * missingValues builds rows through small helpers that set only a name and the one value under
 * test. It then requires a descending comparator to return exactly the negation of an ascending
 * one. The default locale is fixed to US English before any case runs.
 */
#include "ViewModels/AppRowComparator.h"

#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

using Field = AppRowComparator::Field;

// Builds a row whose only set value is the installed name; the other helpers start from it, so the
// name is what breaks ties.
AppRow named(const QString &name)
{
    AppRow row;
    row.installed.name = name;
    return row;
}

AppRow withCell(const QString &name, std::optional<VersionCell> cell)
{
    AppRow row = named(name);
    // A cell is inserted only when given, under the "macos15" key that
    // Field::version(u"macos15"_s) reads; passing nullopt leaves the row with no cell at that
    // release.
    if (cell)
        row.cells.insert(u"macos15"_s, *cell);
    return row;
}

VersionCell community(std::optional<CommunityResult> result)
{
    VersionAggregate aggregate;
    aggregate.result = result;
    // Only the aggregate's community result is set; the cell's second member stays
    // default-constructed.
    return VersionCell{aggregate, {}};
}

AppRow sized(const QString &name, std::optional<AppInfo> info)
{
    AppRow row = named(name);
    row.info = std::move(info);
    return row;
}

} // namespace

class AppRowComparatorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Fixes the default locale so any locale-dependent comparison gives the same result on every
    // machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void numericText_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<int>("expected");

        // "1.9" against "1.10": the runs 9 and 10 compare by value, so 9 < 10 gives -1, where
        // plain text order would give the opposite.
        QTest::newRow("digit runs by value") << u"1.9"_s << u"1.10"_s << -1;
        QTest::newRow("more digits") << u"10.0"_s << u"9.9"_s << 1;
        // "01" and "1" have the same value, so leading zeros do not tell the strings apart and the
        // result is 0.
        QTest::newRow("leading zeros") << u"1.01"_s << u"1.1"_s << 0;
        QTest::newRow("equal") << u"2.10"_s << u"2.10"_s << 0;
        QTest::newRow("a longer version") << u"1.2"_s << u"1.2.1"_s << -1;
        QTest::newRow("letters by code unit") << u"1.0b"_s << u"1.0a"_s << 1;
        // At the third character a letter meets a digit; the expected 1 puts letters after digits.
        QTest::newRow("digits against letters") << u"1.a"_s << u"1.1"_s << 1;
        QTest::newRow("no case folding") << u"B"_s << u"a"_s << -1;
        // A run of 30 digits, too long for any 64-bit integer, still beats the 2-digit run by
        // value.
        QTest::newRow("runs beyond 64 bits") << u"123456789012345678901234567890"_s << u"99"_s << 1;
        QTest::newRow("empty text first") << QString() << u"0"_s << -1;
        QTest::newRow("other scripts' digits") << u"\u0661\u0660"_s << u"9"_s << 1;
    }

    void numericText()
    {
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(int, expected);
        QCOMPARE(compareNumericText(left, right), expected);
        // Swapping the arguments must negate the result, so each data row is checked in both
        // directions.
        QCOMPARE(compareNumericText(right, left), -expected);
    }

    // Rows without a value: after every row with one, before them when reversed; between two such
    // rows, and between equal values, the names decide, Z to A when reversed.
    void missingValues_data()
    {
        QTest::addColumn<Field>("field");
        QTest::addColumn<AppRow>("left");
        QTest::addColumn<AppRow>("right");
        QTest::addColumn<int>("forward");

        // noSize has no size set; size holds 1 byte, the smallest value that counts as present.
        AppInfo noSize;
        AppInfo size;
        size.sizeBytes = 1;
        const Field release = Field::version(u"macos15"_s);
        // "A" has no cell, so it goes after "B" despite its earlier name and forward is 1.
        QTest::newRow("no cell at the release")
            << release << withCell(u"A"_s, std::nullopt)
            << withCell(u"B"_s, community(CommunityResult::worksFine)) << 1;
        // A cell with only developer status and no community aggregate counts as missing, so "B"
        // with a verdict comes first: -1.
        QTest::newRow("a cell without community counts")
            << release << withCell(u"B"_s, community(CommunityResult::conflicting))
            << withCell(u"A"_s, VersionCell{std::nullopt, DeveloperStatus()}) << -1;
        QTest::newRow("counts without a verdict")
            << release << withCell(u"A"_s, community(std::nullopt))
            << withCell(u"B"_s, community(CommunityResult::doesntWork)) << 1;
        // Neither row has a verdict, so names decide and "A" precedes "b".
        QTest::newRow("two rows without a verdict")
            << release << withCell(u"b"_s, std::nullopt) << withCell(u"A"_s, community(std::nullopt)) << 1;
        // Equal verdicts fall back to names: "a" precedes "B" here, though by code unit 'B' (66)
        // is below 'a' (97), so names are compared without regard to case.
        QTest::newRow("equal verdicts")
            << release << withCell(u"a"_s, community(CommunityResult::someProblems))
            << withCell(u"B"_s, community(CommunityResult::someProblems)) << -1;
        QTest::newRow("no application info")
            << Field::size() << sized(u"A"_s, std::nullopt) << sized(u"B"_s, size) << 1;
        QTest::newRow("no size") << Field::size() << sized(u"B"_s, size) << sized(u"A"_s, noSize) << -1;
        QTest::newRow("no framework")
            << Field::framework() << sized(u"A"_s, noSize) << sized(u"B"_s, std::nullopt) << -1;
        // "alpha" and "ALPHA" compare equal by name, so both the ascending and the descending
        // check expect 0.
        QTest::newRow("names differing in case")
            << Field::name() << named(u"alpha"_s) << named(u"ALPHA"_s) << 0;
    }

    void missingValues()
    {
        QFETCH(Field, field);
        QFETCH(AppRow, left);
        QFETCH(AppRow, right);
        QFETCH(int, forward);

        const AppRowComparator ascending{field, Qt::AscendingOrder};
        const AppRowComparator descending{field, Qt::DescendingOrder};
        QCOMPARE(ascending.compare(left, right), forward);
        // The descending result must be the exact negation, so rows without a value move to the
        // front rather than staying last.
        QCOMPARE(descending.compare(left, right), -forward);
    }
};

QTEST_MAIN(AppRowComparatorTest)
#include "tst_AppRowComparator.moc"
