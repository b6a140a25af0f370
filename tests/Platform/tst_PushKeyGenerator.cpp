/*
 * Checks the keys PushKeyGenerator::next builds from a clock and a source of random digits. Each
 * key has 20 characters from the generator's alphabet: the first 8 write the clock's milliseconds
 * in base 64 with the most significant place first, and the last 12 are random digits. Within one
 * millisecond, the random part of the next key is the previous one plus one, carrying leftwards. A
 * later millisecond draws a fresh random part. FakeClock fixes or advances the time, and
 * randomDigits scripts the draws so that the expected keys can be built with digits.
 */
#include "FakeClock.h"
#include "Platform/PushKeyGenerator.h"

#include <QSet>
#include <QTest>

using namespace Quillmarten;
using namespace std::chrono_literals;

namespace {

// Turns digit values into key characters by indexing the alphabet, so {0, 1} becomes its first two
// characters; each value must lie within the alphabet.
QString digits(const QList<int> &values)
{
    QString text;
    for (const int value : values)
        text += PushKeyGenerator::alphabet[value];
    return text;
}

// Hands out the given random digits in turn, then zeros.
std::function<int()> randomDigits(QList<int> values)
{
    // The list sits behind a shared pointer so every copy of the returned function draws from one
    // queue, and a value taken once is not handed out again.
    auto queue = std::make_shared<QList<int>>(std::move(values));
    return [queue] { return queue->isEmpty() ? 0 : queue->takeFirst(); };
}

} // namespace

class PushKeyGeneratorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void timePartEncodesMilliseconds_data()
    {
        QTest::addColumn<qint64>("milliseconds");
        QTest::addColumn<QString>("timePart");

        QTest::newRow("epoch") << qint64(0) << QStringLiteral("--------");
        QTest::newRow("one") << qint64(1) << QStringLiteral("-------0");
        // 64 is 1 × 64 + 0, so the second-last place holds alphabet[1] and the last place holds
        // alphabet[0].
        QTest::newRow("64 carries into the next place") << qint64(64) << QStringLiteral("------0-");
        // 1741356309000 ms = 2025-03-07T14:05:09Z
        QTest::newRow("2025") << qint64(1741356309000) << QStringLiteral("-OKkv8c7");
        // Negative milliseconds give the same time part as 0.
        QTest::newRow("before 1970 is clamped") << qint64(-5) << QStringLiteral("--------");
    }

    void timePartEncodesMilliseconds()
    {
        QFETCH(qint64, milliseconds);
        QFETCH(QString, timePart);

        auto clock = std::make_shared<FakeClock>(QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC));
        PushKeyGenerator generator(clock);
        const QString key = generator.next();
        QCOMPARE(key.size(), 20);
        QCOMPARE(key.left(8), timePart);
        for (const QChar character : key)
            QVERIFY2(PushKeyGenerator::alphabet.contains(character), qPrintable(key));
    }

    void sameMillisecondCountsTheRandomPartUp_data()
    {
        QTest::addColumn<QList<int>>("first");
        QTest::addColumn<QString>("secondRandomPart");

        QTest::newRow("last digit up")
            << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5} << digits({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6});
        // 63 is the top digit, so the last two places wrap to 0 and the carry lifts the 10 to 11.
        QTest::newRow("carry over the top digit") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 63, 63}
                                                  << digits({1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 0, 0});
    }

    void sameMillisecondCountsTheRandomPartUp()
    {
        QFETCH(QList<int>, first);
        QFETCH(QString, secondRandomPart);

        auto clock = std::make_shared<FakeClock>();
        PushKeyGenerator generator(clock, randomDigits(first));
        const QString one = generator.next();
        const QString two = generator.next();
        QCOMPARE(one.mid(8), digits(first));
        QCOMPARE(two.left(8), one.left(8));
        QCOMPARE(two.mid(8), secondRandomPart);
        // This holds only if the alphabet's order agrees with the UTF-16 order of its characters.
        QVERIFY(one < two);
    }

    void keysSortInTheOrderTheyWereMade()
    {
        auto clock = std::make_shared<FakeClock>();
        PushKeyGenerator generator(clock);
        QStringList keys;
        // Seven keys share each millisecond before the clock moves on, so both the counting-up
        // path and the fresh-draw path are exercised.
        for (int index = 0; index < 500; ++index) {
            keys.append(generator.next());
            // Several keys per millisecond, then a later one.
            if (index % 7 == 6)
                clock->advance(1ms);
        }
        // Compared as the service compares keys: by UTF-16 code units.
        for (qsizetype index = 1; index < keys.size(); ++index)
            QVERIFY2(keys.at(index - 1) < keys.at(index),
                     qPrintable(keys.at(index - 1) + u' ' + keys.at(index)));
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
    }

    void aLaterMillisecondDrawsAFreshRandomPart()
    {
        auto clock = std::make_shared<FakeClock>();
        PushKeyGenerator generator(clock, randomDigits({63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63}));
        const QString one = generator.next();
        clock->advance(1ms);
        const QString two = generator.next();
        // randomDigits ran dry after the first key, so the fresh draw is all zeros. The time part
        // alone must therefore sort this key after one whose random part was all 63.
        QCOMPARE(two.mid(8), digits({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        QVERIFY(one < two);
    }
};

QTEST_GUILESS_MAIN(PushKeyGeneratorTest)
#include "tst_PushKeyGenerator.moc"
