/*
 * Tests SparkleVersionComparator::compare, which returns -1, 0 or 1. Each table row is checked in
 * both argument orders, so each expected result also fixes the reverse one. Further tests feed odd
 * input and check that the result stays in range, is zero against itself and flips when reversed.
 * Another runs every pair of a small corpus both ways, and a last one checks that a release
 * history compares strictly ascending for every pair.
 */
#include "Models/SparkleVersionComparator.h"

#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

class TestSparkleVersionComparator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ordersPairsBothWays_data();
    void ordersPairsBothWays();
    void strangeInputStaysConsistent_data();
    void strangeInputStaysConsistent();
    void isAntisymmetricOverCorpus();
    void isTransitiveOverSortedChain();
};

void TestSparkleVersionComparator::ordersPairsBothWays_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");

    const auto row = [](const char *name, const QString &a, const QString &b, int expected) {
        QTest::newRow(name) << a << b << expected;
    };
    // Numbers
    row("minor 2 < 10", u"1.2"_s, u"1.10"_s, -1);
    row("patch", u"1.2.9"_s, u"1.2.10"_s, -1);
    row("major", u"9.9.9"_s, u"10.0"_s, -1);
    row("leading zeros vanish", u"010"_s, u"10"_s, 0);
    row("1.01 same as 1.1", u"1.01"_s, u"1.1"_s, 0);
    row("equal", u"14.6.1"_s, u"14.6.1"_s, 0);
    // Values up to the largest qint64 still compare as numbers.
    row("max int64", u"9223372036854775806"_s, u"9223372036854775807"_s, -1);
    // Padding
    row("1.0 < 1.0.0", u"1.0"_s, u"1.0.0"_s, -1);
    row("trailing separator", u"1.0"_s, u"1.0."_s, 0);
    row("dash separator", u"1.0"_s, u"1-0"_s, 0);
    row("space separator", u"1.0"_s, u"1 0"_s, 0);
    // At the second dot, "1..0" meets the number 0 of "1.0", and the separator sorts lower.
    row("double separator meets number", u"1..0"_s, u"1.0"_s, -1);
    row("only trailing separators", u"1"_s, u"1..."_s, 0);
    // Pre-release tails
    row("1.0b1 < 1.0", u"1.0b1"_s, u"1.0"_s, -1);
    row("1.0-beta < 1.0", u"1.0-beta"_s, u"1.0"_s, -1);
    row("1.0rc < 1.0", u"1.0rc"_s, u"1.0"_s, -1);
    row("b9 < b10", u"1.0b9"_s, u"1.0b10"_s, -1);
    row("alpha < beta", u"2.0alpha"_s, u"2.0beta"_s, -1);
    row("beta < rc", u"2.0beta2"_s, u"2.0rc1"_s, -1);
    // Text runs compare by code point, so capital B (0x42) sorts before small a (0x61).
    row("capital before small", u"2.0B"_s, u"2.0a"_s, -1);
    // Text sorts below a separator, so 2.0a is older than 2.0.1.
    row("string meets separator", u"2.0a"_s, u"2.0.1"_s, -1);
    row("2.0b3 < 2.0", u"2.0b3"_s, u"2.0"_s, -1);
    row("10a5 < 10", u"10a5"_s, u"10"_s, -1);
    // Build numbers
    row("build in parentheses", u"3.1 (4512)"_s, u"3.1 (4513)"_s, -1);
    row("parenthesised build is a text tail", u"3.1 (4512)"_s, u"3.1"_s, -1);
    row("plain builds", u"4511"_s, u"4512"_s, -1);
    // Each dotted part compares as a number, so 100 beats 99 even though it is longer text.
    row("dotted builds", u"1.2.3.100"_s, u"1.2.3.99"_s, 1);
    // Empty string
    row("empty equals empty", QString(), QString(), 0);
    row("empty < 1", QString(), u"1"_s, -1);
    // An empty version sorts below any number but above a text run.
    row("empty > beta", QString(), u"beta"_s, 1);
    row("empty same as separators", QString(), u"..."_s, 0);
    // Runs that are numeric but not numbers
    row("twenty nines become text", QString(20, u'9'), u"1"_s, -1);
    row("overflow by one", u"9223372036854775808"_s, u"0"_s, -1);
    // Only ASCII digits make numbers; other Unicode digits form text.
    row("arabic-indic digits are text", QStringLiteral(u"\u0661.\u0662"), u"1.2"_s, -1);
    row("full-width digits are text", QStringLiteral(u"\uFF11\uFF10"), u"1"_s, -1);
    // A numeric run and a text run stay apart even without a separator
    row("arabic-indic digit joins the numeric run", QStringLiteral(u"1\u0661"), u"1a"_s, -1);
    row("han numeral joins the numeric run", QStringLiteral(u"1\u4E8C"), u"1a"_s, -1);
    // Canonically equivalent text
    row("composed equals decomposed", QStringLiteral(u"1.0\u00E9"), QStringLiteral(u"1.0e\u0301"), 0);
    // Text orders by code point, so characters beyond U+FFFF come after the rest of the plane
    row("beyond U+FFFF after full-width", QStringLiteral(u"1.0\U0001F600"), QStringLiteral(u"1.0\uFF21"), 1);
    row("beyond U+FFFF after private use", QStringLiteral(u"1.0\U00010000"), QStringLiteral(u"1.0\uE000"), 1);
    // A combining mark on a separator makes it text
    row("dot with combining mark is text", QStringLiteral(u"1.\u03010"), u"1.0"_s, -1);
}

void TestSparkleVersionComparator::ordersPairsBothWays()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    QCOMPARE(SparkleVersionComparator::compare(a, b), expected);
    QCOMPARE(SparkleVersionComparator::compare(b, a), -expected);
}

void TestSparkleVersionComparator::strangeInputStaysConsistent_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");

    QTest::newRow("very long numeric") << QString(10000, u'7') << u"1.0"_s;
    QTest::newRow("very long dotted") << u"1."_s.repeated(5000) << u"1."_s.repeated(4999);
    QTest::newRow("all separators") << u".- .- .-"_s << u"-"_s;
    QTest::newRow("emoji") << QStringLiteral(u"1.0\U0001F600") << QStringLiteral(u"1.0\U0001F44D\U0001F3FD");
    QTest::newRow("flag and digits") << QStringLiteral(u"\U0001F1E9\U0001F1EA2") << u"2"_s;
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + u"1"_s << u"1"_s;
    QTest::newRow("superscript and fraction") << QStringLiteral(u"\u00B2\u00BD") << u"2"_s;
    // The last row differs only in the final b, after ten thousand characters of alternating runs.
    QTest::newRow("long mixed") << u"a1"_s.repeated(5000) << u"a1"_s.repeated(5000) + u"b"_s;
}

void TestSparkleVersionComparator::strangeInputStaysConsistent()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    const int forward = SparkleVersionComparator::compare(a, b);
    QVERIFY(forward >= -1 && forward <= 1);
    QCOMPARE(SparkleVersionComparator::compare(b, a), -forward);
    QCOMPARE(SparkleVersionComparator::compare(a, a), 0);
    QCOMPARE(SparkleVersionComparator::compare(b, b), 0);
}

void TestSparkleVersionComparator::isAntisymmetricOverCorpus()
{
    const QStringList corpus = {
        QString(),
        u"0"_s,
        u"1"_s,
        u"1.0"_s,
        u"1.0.0"_s,
        u"1.0."_s,
        u"1..0"_s,
        u"1.0b1"_s,
        u"1.0b10"_s,
        u"1.0-beta"_s,
        u"1.0rc"_s,
        u"1.1"_s,
        u"1.10"_s,
        u"2.0a"_s,
        u"2.0B"_s,
        u"2.0.1"_s,
        u"3.1 (4512)"_s,
        u"beta"_s,
        u"..."_s,
        u"-"_s,
        QString(25, u'9'),
        QStringLiteral(u"\u0661\u0662"),
        QStringLiteral(u"1.0\U0001F600"),
    };
    for (const QString &a : corpus) {
        for (const QString &b : corpus) {
            const int forward = SparkleVersionComparator::compare(a, b);
            const int backward = SparkleVersionComparator::compare(b, a);
            // Reports the failing pair and both results, which a bare comparison would not show.
            if (forward != -backward)
                QFAIL(qPrintable(
                    u"compare('%1','%2')=%3 but reversed %4"_s.arg(a, b).arg(forward).arg(backward)));
        }
    }
}

// A release history in order: sorting it must not reorder it, and every later entry must be
// newer than every earlier one.
void TestSparkleVersionComparator::isTransitiveOverSortedChain()
{
    const QStringList chain = {
        u"0.9"_s,   u"1.0a1"_s, u"1.0b1"_s, u"1.0b2"_s, u"1.0b10"_s, u"1.0rc1"_s, u"1.0"_s,
        u"1.0.0"_s, u"1.0.1"_s, u"1.2"_s,   u"1.10"_s,  u"2.0"_s,    u"2.0.1"_s,  u"10"_s,
    };
    // Checks every pair i < j, not only neighbours, so an order that is not transitive is caught.
    for (qsizetype i = 0; i < chain.size(); ++i) {
        for (qsizetype j = i + 1; j < chain.size(); ++j) {
            if (SparkleVersionComparator::compare(chain[i], chain[j]) != -1)
                QFAIL(qPrintable(u"%1 should be older than %2"_s.arg(chain[i], chain[j])));
        }
    }
}

QTEST_GUILESS_MAIN(TestSparkleVersionComparator)
#include "tst_SparkleVersionComparator.moc"
