/*
 * Checks byteCountFormatter().string against expected texts for sizes from zero up to both qint64
 * extremes, under a fixed US English default locale and once under German. The cases show decimal
 * units of 1000, kilobytes rounded to whole numbers, and larger units with up to two decimals.
 */
#include "ViewModels/ByteCountFormatter.h"

#include <QLocale>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

class ByteCountFormatterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void format_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");

        QTest::newRow("0") << qint64(0) << u"Zero KB"_s;
        QTest::newRow("1") << qint64(1) << u"1 byte"_s;
        QTest::newRow("999") << qint64(999) << u"999 bytes"_s;
        QTest::newRow("1,000") << qint64(1000) << u"1 KB"_s;
        // 1536 bytes is 1.536 KB, shown as "2 KB" because kilobytes are rounded to whole numbers.
        QTest::newRow("1,536") << qint64(1536) << u"2 KB"_s;
        QTest::newRow("999,499") << qint64(999'499) << u"999 KB"_s;
        // 999,500 bytes would round to 1000 KB, so the text steps up to "1 MB" instead.
        QTest::newRow("999,500 rounds up into megabytes") << qint64(999'500) << u"1 MB"_s;
        QTest::newRow("10^6") << qint64(1'000'000) << u"1 MB"_s;
        QTest::newRow("123,456,789") << qint64(123'456'789) << u"123.5 MB"_s;
        QTest::newRow("1,500,000,000") << qint64(1'500'000'000) << u"1.5 GB"_s;
        // 1.23456789 GB keeps two decimals, while the 123.456789 MB case keeps one.
        QTest::newRow("1,234,567,890") << qint64(1'234'567'890) << u"1.23 GB"_s;
        QTest::newRow("10^12") << qint64(1'000'000'000'000) << u"1 TB"_s;
        // The qint64 extremes must not overflow; the minimum gives "-9.22 EB", the mirror of the
        // maximum.
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << u"9.22 EB"_s;
        QTest::newRow("-1") << qint64(-1) << u"-1 byte"_s;
        QTest::newRow("-1,536") << qint64(-1536) << u"-2 KB"_s;
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << u"-9.22 EB"_s;
    }

    void format()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(byteCountFormatter().string(bytes), text);
    }

    void followsTheLocale()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(byteCountFormatter().string(123'456'789), u"123,5 MB"_s);
        // Restores the US default so the German setting does not leak into later cases.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
};

QTEST_MAIN(ByteCountFormatterTest)
#include "tst_ByteCountFormatter.moc"
