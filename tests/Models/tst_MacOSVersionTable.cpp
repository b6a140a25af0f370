/*
 * Tests the table of release keys, newest first, and the UTC date formatters. initTestCase must
 * run first: it moves the process time zone one hour ahead of UTC and sets an Arabic default
 * locale, so the formatter rows show that neither the local zone nor locale digits reach the
 * output. The key tests check lookup by major number, the slices of the ordered list up to and
 * after a key, and the display labels. Unknown or differently cased keys must pass through
 * unchanged or give empty results.
 */
#include "Models/MacOSVersionTable.h"
#include "Models/UTCDateFormatter.h"

#include <QLocale>
#include <QTest>
#include <QTimeZone>

#include <time.h>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

// Lets QTest store std::optional<QString> in a data column, for the rows where keyForMajor finds
// no key.
Q_DECLARE_METATYPE(std::optional<QString>)

class tst_MacOSVersionTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void allKeys();
    void keyForMajor_data();
    void keyForMajor();
    void keysThrough_data();
    void keysThrough();
    void keysAfter_data();
    void keysAfter();
    void labels_data();
    void labels();
    void formatters_data();
    void formatters();
};

namespace {

// Every key in the order allKeys returns, newest first; keysThrough and keysAfter rows are built
// from slices of it.
const QStringList everyKey{
    u"macos27"_s,  u"macos26"_s,   u"macos15"_s,       u"macos14"_s,     u"ventura"_s,      u"monterey"_s,
    u"big-sur"_s,  u"catalina"_s,  u"mojave"_s,        u"high-sierra"_s, u"sierra"_s,       u"el-capitan"_s,
    u"yosemite"_s, u"mavericks"_s, u"mountain-lion"_s, u"lion"_s,        u"snow-leopard"_s,
};

} // namespace

void tst_MacOSVersionTable::initTestCase()
{
    // One hour ahead of UTC all year, and a locale with its own digits and calendar conventions:
    // neither may leak into the formatted dates.
    qputenv("TZ", "XST-1");
    // Without tzset the new TZ may not reach local-time conversions; formatters_data checks
    // through the offset that it did.
    tzset();
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
}

void tst_MacOSVersionTable::allKeys()
{
    QCOMPARE(MacOSVersionTable::allKeys(), everyKey);
}

void tst_MacOSVersionTable::keyForMajor_data()
{
    QTest::addColumn<qint64>("major");
    QTest::addColumn<std::optional<QString>>("expected");

    QTest::newRow("10 is catalina") << 10LL << std::optional(u"catalina"_s);
    QTest::newRow("11") << 11LL << std::optional(u"big-sur"_s);
    QTest::newRow("13") << 13LL << std::optional(u"ventura"_s);
    QTest::newRow("26") << 26LL << std::optional(u"macos26"_s);
    QTest::newRow("27") << 27LL << std::optional(u"macos27"_s);
    // Majors with no key give an empty optional: 16 through 25 fall in the gap between 15 and 26,
    // and 9 and below or 28 and above are out of range.
    for (qint64 major : {16LL, 25LL, 9LL, 0LL, -14LL, 28LL})
        QTest::addRow("%lld", major) << major << std::optional<QString>();
}

void tst_MacOSVersionTable::keyForMajor()
{
    QFETCH(qint64, major);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(MacOSVersionTable::keyForMajor(major), expected);
}

void tst_MacOSVersionTable::keysThrough_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("macos15") << u"macos15"_s << QStringList{u"macos27"_s, u"macos26"_s, u"macos15"_s};
    QTest::newRow("newest") << u"macos27"_s << QStringList{u"macos27"_s};
    // A key that is not in the list, including a marketing name, a capitalized key or an empty
    // string, yields the whole list, just as the oldest key does.
    QTest::newRow("oldest") << u"snow-leopard"_s << everyKey;
    QTest::newRow("marketing name is no key") << u"Sonoma"_s << everyKey;
    QTest::newRow("keys are case-sensitive") << u"MACOS15"_s << everyKey;
    QTest::newRow("empty") << QString() << everyKey;
}

void tst_MacOSVersionTable::keysThrough()
{
    QFETCH(QString, key);
    QFETCH(QStringList, expected);
    QCOMPARE(MacOSVersionTable::keysThrough(key), expected);
}

void tst_MacOSVersionTable::keysAfter_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("lion") << u"lion"_s << QStringList{u"snow-leopard"_s};
    QTest::newRow("oldest") << u"snow-leopard"_s << QStringList();
    QTest::newRow("newest") << u"macos27"_s << everyKey.mid(1);
    // big-sur is at index 6, so the keys after it start at index 7.
    QTest::newRow("big-sur") << u"big-sur"_s << everyKey.mid(7);
    // An unknown key gives no keys after it, unlike keysThrough, which returns everything.
    QTest::newRow("unknown") << u"leopard"_s << QStringList();
}

void tst_MacOSVersionTable::keysAfter()
{
    QFETCH(QString, key);
    QFETCH(QStringList, expected);
    QCOMPARE(MacOSVersionTable::keysAfter(key), expected);
}

void tst_MacOSVersionTable::labels_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("familyVersion");

    QTest::newRow("macos27") << u"macos27"_s << u"Golden Gate"_s << u"macOS 27"_s;
    QTest::newRow("macos26") << u"macos26"_s << u"Tahoe"_s << u"macOS 26"_s;
    QTest::newRow("macos14") << u"macos14"_s << u"Sonoma"_s << u"macOS 14"_s;
    QTest::newRow("big-sur") << u"big-sur"_s << u"Big Sur"_s << u"macOS 11"_s;
    QTest::newRow("catalina") << u"catalina"_s << u"Catalina"_s << u"macOS 10.15"_s;
    QTest::newRow("sierra is macOS") << u"sierra"_s << u"Sierra"_s << u"macOS 10.12"_s;
    // Keys up to el-capitan are labelled OS X and sierra onward macOS; releases up to catalina
    // carry a 10.x number.
    QTest::newRow("el-capitan is OS X") << u"el-capitan"_s << u"El Capitan"_s << u"OS X 10.11"_s;
    QTest::newRow("snow-leopard") << u"snow-leopard"_s << u"Snow Leopard"_s << u"OS X 10.6"_s;
    // A string that is not a key comes back unchanged from both label functions.
    QTest::newRow("a name is returned unchanged") << u"Big Sur"_s << u"Big Sur"_s << u"Big Sur"_s;
    QTest::newRow("capitals are no key") << u"MACOS14"_s << u"MACOS14"_s << u"MACOS14"_s;
}

void tst_MacOSVersionTable::labels()
{
    QFETCH(QString, key);
    QFETCH(QString, displayName);
    QFETCH(QString, familyVersion);
    QCOMPARE(MacOSVersionTable::displayName(key), displayName);
    QCOMPARE(MacOSVersionTable::familyVersionLabel(key), familyVersion);
}

void tst_MacOSVersionTable::formatters_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("internet");

    const QDateTime local(QDate(2025, 3, 8), QTime(0, 30), Qt::LocalTime);
    // Confirms that initTestCase took effect; otherwise the first row would pass or fail for the
    // wrong reason.
    QVERIFY2(local.offsetFromUtc() == 3600, "the test's time zone did not take effect");
    QTest::newRow("local 00:30 an hour ahead of UTC")
        << local << u"2025-03-07"_s << u"2025-03"_s << u"2025-03-07T23:30:00Z"_s;
    QTest::newRow("fractions of a second are dropped")
        << QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9, 999), Qt::UTC) << u"2025-03-07"_s << u"2025-03"_s
        << u"2025-03-07T14:05:09Z"_s;
    // 21:00 at UTC−5 is 02:00 UTC on the next day, so the month and the year both roll over.
    QTest::newRow("zone behind UTC crosses into the next month")
        << QDateTime(QDate(2024, 12, 31), QTime(21, 0), QTimeZone(-5 * 3600)) << u"2025-01-01"_s
        << u"2025-01"_s << u"2025-01-01T02:00:00Z"_s;
    QTest::newRow("leap day") << QDateTime(QDate(2024, 2, 29), QTime(12, 0), Qt::UTC) << u"2024-02-29"_s
                              << u"2024-02"_s << u"2024-02-29T12:00:00Z"_s;
}

void tst_MacOSVersionTable::formatters()
{
    QFETCH(QDateTime, moment);
    QFETCH(QString, day);
    QFETCH(QString, month);
    QFETCH(QString, internet);
    QCOMPARE(dayFormatter().string(moment), day);
    QCOMPARE(monthFormatter().string(moment), month);
    QCOMPARE(internetDateTimeString(moment), internet);
    // A formatter built from the same pattern must match dayFormatter, so makeUTCFormatter must
    // convert to UTC as well.
    QCOMPARE(makeUTCFormatter(u"yyyy-MM-dd"_s).string(moment), day);
}

QTEST_GUILESS_MAIN(tst_MacOSVersionTable)
#include "tst_MacOSVersionTable.moc"
