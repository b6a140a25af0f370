/*
 * Checks the texts that present community compatibility reports and a developer's statement. These
 * are a counts sentence, a compact line of symbols, a verdict line that joins the verdict word to
 * that compact line, and an optional developer sentence. The aggregate rows are built by
 * reportCounts, or left empty, and every function's result is compared with fixed strings. A
 * German default locale is set once for the run, so any text that formatted numbers by locale
 * would show up as a mismatch.
 */
#include "CatalogPrinters.h"

#include "Views/Common/CompatibilityTexts.h"

#include "ReportCounts.h"
#include <QLocale>

#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

// Lets std::optional<DeveloperStatus> be a QTest data column.
Q_DECLARE_METATYPE(std::optional<Quillmarten::DeveloperStatus>)

namespace {

// Builds a statement from a status and an optional app version. An empty optional and an empty
// string are different cases for the sentence.
DeveloperStatus statement(const QString &status, std::optional<QString> appVersion)
{
    DeveloperStatus developer;
    developer.status = status;
    developer.appVersion = std::move(appVersion);
    // Fields the sentence does not read.
    developer.reference = QStringLiteral("https://example.com/notes");
    developer.updatedBy = QStringLiteral("someone");
    return developer;
}

} // namespace

class TestCompatibilityTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A locale that groups digits and writes its own decimal signs: the texts must not follow it.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    void aggregateTexts_data()
    {
        QTest::addColumn<std::optional<VersionAggregate>>("aggregate");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QString>("compactLine");
        QTest::addColumn<QString>("verdictLine");

        // With no aggregate, all three texts read No reports, and the verdict line shows it on
        // both sides of the dash.
        QTest::newRow("no aggregate") << std::optional<VersionAggregate>() << u"No reports"_s
                                      << u"No reports"_s << u"No reports \u2014 No reports"_s;
        // Zero counts still give the full sentence and symbol line. No verdict is stored, so the
        // word is No reports.
        QTest::newRow("all zero, no verdict")
            << std::optional(reportCounts(0, 0, 0)) << u"0 work fine, 0 some problems, 0 don't work"_s
            << u"0 \u2713 \u00b7 0 ! \u00b7 0 \u2715"_s
            << u"No reports \u2014 0 \u2713 \u00b7 0 ! \u00b7 0 \u2715"_s;
        // The counts keep one order in every text: works fine, some problems, doesn't work.
        QTest::newRow("works fine") << std::optional(reportCounts(3, 1, 0))
                                    << u"3 work fine, 1 some problems, 0 don't work"_s
                                    << u"3 \u2713 \u00b7 1 ! \u00b7 0 \u2715"_s
                                    << u"Works fine \u2014 3 \u2713 \u00b7 1 ! \u00b7 0 \u2715"_s;
        // A count of 1 uses the same plural words; there is no singular form.
        QTest::newRow("ones keep the same words")
            << std::optional(reportCounts(1, 0, 2)) << u"1 work fine, 0 some problems, 2 don't work"_s
            << u"1 \u2713 \u00b7 0 ! \u00b7 2 \u2715"_s
            << u"Doesn't work \u2014 1 \u2713 \u00b7 0 ! \u00b7 2 \u2715"_s;
        QTest::newRow("some problems")
            << std::optional(reportCounts(0, 4, 1)) << u"0 work fine, 4 some problems, 1 don't work"_s
            << u"0 \u2713 \u00b7 4 ! \u00b7 1 \u2715"_s
            << u"Some problems \u2014 0 \u2713 \u00b7 4 ! \u00b7 1 \u2715"_s;
        // In these rows the verdict word comes from the result that reportCounts stores; here two
        // counts tie at the top.
        QTest::newRow("tie at the top")
            << std::optional(reportCounts(2, 2, 1)) << u"2 work fine, 2 some problems, 1 don't work"_s
            << u"2 \u2713 \u00b7 2 ! \u00b7 1 \u2715"_s
            << u"Conflicting reports \u2014 2 \u2713 \u00b7 2 ! \u00b7 1 \u2715"_s;
        // A million is printed as 1000000, with no separators.
        QTest::newRow("large counts without grouping")
            << std::optional(reportCounts(12345, 1000000, 7))
            << u"12345 work fine, 1000000 some problems, 7 don't work"_s
            << u"12345 \u2713 \u00b7 1000000 ! \u00b7 7 \u2715"_s
            << u"Some problems \u2014 12345 \u2713 \u00b7 1000000 ! \u00b7 7 \u2715"_s;
        // A negative count is printed as it is, minus sign included.
        QTest::newRow("negative count")
            << std::optional(reportCounts(-2, 0, 5)) << u"-2 work fine, 0 some problems, 5 don't work"_s
            << u"-2 \u2713 \u00b7 0 ! \u00b7 5 \u2715"_s
            << u"Doesn't work \u2014 -2 \u2713 \u00b7 0 ! \u00b7 5 \u2715"_s;
        // The largest qint64 is printed in full, all 19 digits.
        QTest::newRow("largest count")
            << std::optional(reportCounts(std::numeric_limits<qint64>::max(), 0, 0))
            << u"9223372036854775807 work fine, 0 some problems, 0 don't work"_s
            << u"9223372036854775807 \u2713 \u00b7 0 ! \u00b7 0 \u2715"_s
            << u"Works fine \u2014 9223372036854775807 \u2713 \u00b7 0 ! \u00b7 0 \u2715"_s;
    }

    void aggregateTexts()
    {
        QFETCH(std::optional<VersionAggregate>, aggregate);
        QFETCH(QString, sentence);
        QFETCH(QString, compactLine);
        QFETCH(QString, verdictLine);

        QCOMPARE(countsSentence(aggregate), sentence);
        QCOMPARE(compactCountsLine(aggregate), compactLine);
        QCOMPARE(Quillmarten::verdictLine(aggregate), verdictLine);
    }

    void verdictLineReadsTheStoredResult()
    {
        // The line takes the aggregate's verdict as given; it does not work one out from the counts.
        VersionAggregate aggregate = reportCounts(5, 0, 0);
        // The counts all say it works, but the stored result says it does not, and the line must
        // follow the result.
        aggregate.result = CommunityResult::doesntWork;
        QCOMPARE(verdictLine(aggregate), u"Doesn't work \u2014 5 \u2713 \u00b7 0 ! \u00b7 0 \u2715"_s);
    }

    void verdictWords_data()
    {
        QTest::addColumn<std::optional<CommunityResult>>("result");
        QTest::addColumn<QString>("word");

        QTest::newRow("works fine") << std::optional(CommunityResult::worksFine) << u"Works fine"_s;
        QTest::newRow("some problems") << std::optional(CommunityResult::someProblems) << u"Some problems"_s;
        QTest::newRow("doesn't work") << std::optional(CommunityResult::doesntWork) << u"Doesn't work"_s;
        QTest::newRow("conflicting") << std::optional(CommunityResult::conflicting)
                                     << u"Conflicting reports"_s;
        // No result gives No reports, the same word as no aggregate at all.
        QTest::newRow("none") << std::optional<CommunityResult>() << u"No reports"_s;
    }

    void verdictWords()
    {
        QFETCH(std::optional<CommunityResult>, result);
        QFETCH(QString, word);
        QCOMPARE(verdictWord(result), word);
    }

    void developerSentences_data()
    {
        QTest::addColumn<std::optional<DeveloperStatus>>("developer");
        QTest::addColumn<std::optional<QString>>("sentence");

        // An absent statement gives no sentence at all, rather than an empty one.
        QTest::newRow("no statement gives no sentence")
            << std::optional<DeveloperStatus>() << std::optional<QString>();
        // Only the exact status supported gets its own wording; any other status reads Developer
        // status followed by the status.
        QTest::newRow("supported") << std::optional(statement(u"supported"_s, std::nullopt))
                                   << std::optional(u"Developer supported"_s);
        QTest::newRow("supported with version") << std::optional(statement(u"supported"_s, u"2.1"_s))
                                                << std::optional(u"Developer supported, version 2.1"_s);
        // The match is case sensitive.
        QTest::newRow("capital S is another status") << std::optional(statement(u"Supported"_s, std::nullopt))
                                                     << std::optional(u"Developer status Supported"_s);
        // The status is not trimmed, so a trailing space keeps it from matching and stays in the
        // text.
        QTest::newRow("no trimming") << std::optional(statement(u"supported "_s, std::nullopt))
                                     << std::optional(u"Developer status supported "_s);
        QTest::newRow("other status with version")
            << std::optional(statement(u"in progress"_s, u"3.0b1"_s))
            << std::optional(u"Developer status in progress, version 3.0b1"_s);
        // An empty status keeps the prefix with nothing after it.
        QTest::newRow("empty status")
            << std::optional(statement(QString(), std::nullopt)) << std::optional(u"Developer status "_s);
        // Only an absent version drops the version part; an empty one still adds it with nothing
        // after.
        QTest::newRow("empty version still has its part")
            << std::optional(statement(u"supported"_s, QString()))
            << std::optional(u"Developer supported, version "_s);
    }

    void developerSentences()
    {
        QFETCH(std::optional<DeveloperStatus>, developer);
        QFETCH(std::optional<QString>, sentence);
        const std::optional<QString> built = developerSentence(developer);
        // The check on presence comes first, so built is dereferenced only when the row expects a
        // sentence.
        QCOMPARE(built.has_value(), sentence.has_value());
        if (sentence)
            QCOMPARE(*built, *sentence);
    }
};

QTEST_GUILESS_MAIN(TestCompatibilityTexts)
#include "tst_CompatibilityTexts.moc"
