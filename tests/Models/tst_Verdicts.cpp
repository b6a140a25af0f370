/*
 * Tests how community reports become verdicts. communityResult picks a verdict from the three
 * counts, and VersionAggregate::fromEntries sums raw entries, clamping at the qint64 limits.
 * communityAggregate picks the entries for one release and installed app version from a decoded
 * CatalogApp. versionCells pairs each requested release with its aggregate and the developer's
 * statement. The aggregate and cell tests share one sample record, decoded once. Its osx reports
 * and statements differ per release, and it also has an ios platform that must not be read.
 */
#include "CatalogPrinters.h"
#include "Models/CommunityResult.h"
#include "Models/VersionAggregate.h"
#include "Models/VersionCell.h"

#include <QTest>

#include <limits>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

using Entries = QList<RawStatusEntry>;
// Lets QTest hold a list of raw entries in a data column.
Q_DECLARE_METATYPE(Entries)

// Declared ahead of the JSON fixtures: moc misreads the apostrophes in raw strings.
class tst_Verdicts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void result_data();
    void result();
    void sum_data();
    void sum();
    void releaseAggregate_data();
    void releaseAggregate();
    void cells_data();
    void cells();
};

namespace {

constexpr qint64 maxCount = std::numeric_limits<qint64>::max();
constexpr qint64 minCount = std::numeric_limits<qint64>::min();

// Two releases with several versions, one with a single entry, one empty, and statements for two
// releases (one of them without any reports).
const CatalogApp &sampleApp()
{
    // Decoded once on first use and shared by every row that uses the sample.
    static const CatalogApp app = *CatalogApp::decode(R"({"slug": "sample", "statuses": {
        "osx": {
            "macos14": {"2,1": {"Works fine": 5, "Some problems": 1, "updated_at": "2024-05-01"},
                        "2,0": {"Works fine": 1, "Doesn't work": 4, "updated_at": "2024-01-01"}},
            "ventura": {"1,9": {"Some problems": 2, "total": 100, "result": "Works fine", "updated_at": "2023"}},
            "monterey": {}
        },
        "ios": {"macos15": {"1,0": {"Works fine": 9}}}},
        "developer_status": {"osx": {"macos14": {"status": "supported", "appVersion": "2.0"},
                                     "macos15": {"status": "in progress"}},
                             "ios": {"ventura": {"status": "supported"}}}})");
    return app;
}

VersionAggregate aggregate(qint64 worksFine, qint64 someProblems, qint64 doesntWork,
                           std::optional<CommunityResult> result, std::optional<QString> updatedAt = {})
{
    // The total is the plain sum of the three counts, which matches fromEntries whenever nothing
    // clamps.
    return {worksFine, someProblems, doesntWork, worksFine + someProblems + doesntWork, result, updatedAt};
}

} // namespace

void tst_Verdicts::result_data()
{
    QTest::addColumn<qint64>("worksFine");
    QTest::addColumn<qint64>("someProblems");
    QTest::addColumn<qint64>("doesntWork");
    QTest::addColumn<std::optional<CommunityResult>>("expected");

    const auto none = std::optional<CommunityResult>();
    // The rows require that the largest count wins, a tie for the largest gives conflicting, and
    // no positive count gives no verdict; 3 2 2 wins without a majority, while 2 2 1 ties.
    QTest::newRow("1 0 0") << 1LL << 0LL << 0LL << std::optional(CommunityResult::worksFine);
    QTest::newRow("0 0 4") << 0LL << 0LL << 4LL << std::optional(CommunityResult::doesntWork);
    QTest::newRow("0 3 1") << 0LL << 3LL << 1LL << std::optional(CommunityResult::someProblems);
    QTest::newRow("3 2 2") << 3LL << 2LL << 2LL << std::optional(CommunityResult::worksFine);
    QTest::newRow("2 2 1") << 2LL << 2LL << 1LL << std::optional(CommunityResult::conflicting);
    QTest::newRow("0 1 1") << 0LL << 1LL << 1LL << std::optional(CommunityResult::conflicting);
    QTest::newRow("5 5 5") << 5LL << 5LL << 5LL << std::optional(CommunityResult::conflicting);
    QTest::newRow("0 0 0") << 0LL << 0LL << 0LL << none;
    // Counts at or below zero never win: all negative gives no verdict, while one positive count
    // beside negatives wins.
    QTest::newRow("all negative") << -1LL << -2LL << -3LL << none;
    QTest::newRow("negatives beside one positive")
        << -5LL << 1LL << -5LL << std::optional(CommunityResult::someProblems);
    // A tie at the qint64 maximum still counts as a tie, whatever the minimum beside it.
    QTest::newRow("extremes") << maxCount << minCount << maxCount
                              << std::optional(CommunityResult::conflicting);
}

void tst_Verdicts::result()
{
    QFETCH(qint64, worksFine);
    QFETCH(qint64, someProblems);
    QFETCH(qint64, doesntWork);
    QFETCH(std::optional<CommunityResult>, expected);
    QCOMPARE(communityResult(worksFine, someProblems, doesntWork), expected);
}

void tst_Verdicts::sum_data()
{
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<VersionAggregate>("expected");

    QTest::newRow("no entries") << Entries() << aggregate(0, 0, 0, std::nullopt);
    // A single entry keeps its updatedAt; with two or more entries the sum has no time.
    QTest::newRow("one entry without counts keeps its time")
        << Entries{{.updatedAt = u"t"_s}} << aggregate(0, 0, 0, std::nullopt, u"t"_s);
    // Only the three counts are read: the entry's stored total and result are replaced by computed
    // ones.
    QTest::newRow("stored total and result are ignored")
        << Entries{{.someProblems = 1, .result = u"Works fine"_s, .total = 100}}
        << aggregate(0, 1, 0, CommunityResult::someProblems);
    QTest::newRow("two entries are summed, without a time")
        << Entries{{.worksFine = 2, .doesntWork = 1, .updatedAt = u"a"_s},
                   {.worksFine = 1, .someProblems = 3, .updatedAt = u"b"_s}}
        << aggregate(3, 3, 1, CommunityResult::conflicting);
    // Negative counts are added as they are, so 3 and -2 give 1, and the verdict follows the new
    // sums.
    QTest::newRow("negative counts lower the sums")
        << Entries{{.worksFine = 3}, {.worksFine = -2, .doesntWork = -1}}
        << aggregate(1, 0, -1, CommunityResult::worksFine);

    const VersionAggregate saturated{maxCount, 0, 0, maxCount, CommunityResult::worksFine, {}};
    // Adding 1 to the maximum clamps instead of wrapping to the minimum.
    QTest::newRow("a sum past the top stays at the top")
        << Entries{{.worksFine = maxCount}, {.worksFine = 1}} << saturated;
    // Not clamped at each step: 1 + max − 1 is exactly max, whereas clamping after each addition
    // would leave max − 1.
    QTest::newRow("the order of entries does not matter near the top")
        << Entries{{.worksFine = 1}, {.worksFine = maxCount}, {.worksFine = -1}}
        << VersionAggregate{maxCount, 0, 0, maxCount, CommunityResult::worksFine, {}};
    // Sums clamp at the minimum too; the verdict is none because no count is positive.
    QTest::newRow("a sum past the bottom stays at the bottom")
        << Entries{{.doesntWork = minCount}, {.doesntWork = -1}}
        << VersionAggregate{0, 0, minCount, minCount, std::nullopt, {}};
    // The total clamps on its own: max + max + 1 overflows, so the total stays at max while each
    // count keeps its value.
    QTest::newRow("a total past the top stays at the top")
        << Entries{{.worksFine = maxCount, .someProblems = maxCount, .doesntWork = 1}}
        << VersionAggregate{maxCount, maxCount, 1, maxCount, CommunityResult::conflicting, {}};
}

void tst_Verdicts::sum()
{
    QFETCH(Entries, entries);
    QFETCH(VersionAggregate, expected);
    QCOMPARE(VersionAggregate::fromEntries(entries), expected);
}

void tst_Verdicts::releaseAggregate_data()
{
    QTest::addColumn<QString>("osKey");
    QTest::addColumn<std::optional<QString>>("appVersion");
    QTest::addColumn<std::optional<VersionAggregate>>("expected");

    const auto none = std::optional<VersionAggregate>();
    const auto v21 = std::optional(aggregate(5, 1, 0, CommunityResult::worksFine, u"2024-05-01"_s));
    const auto both = std::optional(aggregate(6, 1, 4, CommunityResult::worksFine));
    // The installed version's dots are matched against the comma-separated keys, so 2.1 finds
    // entry 2,1 and uses it alone, time included.
    QTest::newRow("installed version has an entry") << u"macos14"_s << std::optional(u"2.1"_s) << v21;
    // With no matching entry, or no installed version, every version of the release is summed:
    // works fine 5+1, some problems 1, doesn't work 4.
    QTest::newRow("installed version without an entry sums all")
        << u"macos14"_s << std::optional(u"2.2"_s) << both;
    QTest::newRow("no installed version sums all") << u"macos14"_s << std::optional<QString>() << both;
    QTest::newRow("version key keeps its commas and case") << u"macos14"_s << std::optional(u"2,1"_s) << v21;
    QTest::newRow("version keys are not trimmed") << u"macos14"_s << std::optional(u"2.1 "_s) << both;
    QTest::newRow("one entry, no installed version, keeps its time")
        << u"ventura"_s << std::optional<QString>()
        << std::optional(aggregate(0, 2, 0, CommunityResult::someProblems, u"2023"_s));
    // An empty release, or one absent from osx, gives no aggregate rather than a zero sum.
    QTest::newRow("release that maps to an empty object")
        << u"monterey"_s << std::optional<QString>() << none;
    QTest::newRow("empty release with a version") << u"monterey"_s << std::optional(u"1.0"_s) << none;
    QTest::newRow("release without reports") << u"macos15"_s << std::optional<QString>() << none;
    QTest::newRow("release keys are case-sensitive") << u"MACOS14"_s << std::optional(u"2.1"_s) << none;
}

void tst_Verdicts::releaseAggregate()
{
    QFETCH(QString, osKey);
    QFETCH(std::optional<QString>, appVersion);
    QFETCH(std::optional<VersionAggregate>, expected);
    QCOMPARE(communityAggregate(sampleApp(), osKey, appVersion), expected);
}

void tst_Verdicts::cells_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QStringList>("osKeys");
    QTest::addColumn<VersionCells>("expected");

    // The text "sample" selects the shared sampleApp in cells(); any other record is decoded for
    // its row.
    const QByteArray sample = "sample";
    const DeveloperStatus supported{.status = u"supported"_s, .appVersion = u"2.0"_s};
    const DeveloperStatus inProgress{.status = u"in progress"_s};
    QTest::newRow("no release keys") << sample << QStringList() << VersionCells();
    // The statement's appVersion 2.0 differs from the installed 2.1, yet the statement is still
    // shown.
    QTest::newRow("reports and a statement; the statement ignores the version")
        << sample << QStringList{u"macos14"_s}
        << VersionCells{
               {u"macos14"_s, {aggregate(5, 1, 0, CommunityResult::worksFine, u"2024-05-01"_s), supported}}};
    QTest::newRow("a statement without reports")
        << sample << QStringList{u"macos15"_s} << VersionCells{{u"macos15"_s, {std::nullopt, inProgress}}};
    // ventura has a statement only under ios, so its cell has reports and no statement.
    QTest::newRow("other platforms are not read")
        << sample << QStringList{u"ventura"_s}
        << VersionCells{
               {u"ventura"_s, {aggregate(0, 2, 0, CommunityResult::someProblems, u"2023"_s), std::nullopt}}};
    // An unknown key still gives a cell, empty; a repeated key gives only one cell, at its first
    // position.
    QTest::newRow("unknown key gives an empty cell, a repeated key one cell")
        << sample << QStringList{u"lion"_s, u"macos15"_s, u"lion"_s}
        << VersionCells{{u"lion"_s, {}}, {u"macos15"_s, {std::nullopt, inProgress}}};
    QTest::newRow("record without trees")
        << QByteArray(R"({"slug": "bare"})") << QStringList{u"macos14"_s, u"sierra"_s}
        << VersionCells{{u"macos14"_s, {}}, {u"sierra"_s, {}}};
    // Only the osx platform is read, so reports and statements under ios leave the cell empty.
    QTest::newRow("record without an osx platform")
        << QByteArray(R"({"statuses": {"ios": {"macos14": {"1": {"Works fine": 1}}}},
                         "developer_status": {"ios": {"macos14": {"status": "x"}}}})")
        << QStringList{u"macos14"_s} << VersionCells{{u"macos14"_s, {}}};
}

void tst_Verdicts::cells()
{
    QFETCH(QByteArray, record);
    QFETCH(QStringList, osKeys);
    QFETCH(VersionCells, expected);
    // Installed 2.1: the release holding 2,1 shows only that entry.
    const CatalogApp app = record == "sample" ? sampleApp() : *CatalogApp::decode(record);
    QCOMPARE(versionCells(app, u"2.1"_s, osKeys), expected);
}

QTEST_GUILESS_MAIN(tst_Verdicts)
#include "tst_Verdicts.moc"
