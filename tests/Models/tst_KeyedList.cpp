/*
 * Checks normalizeKeys on KeyedList<int>. Each data row gives a list of key/value pairs and the
 * list expected after normalizing, which is sorted by key and keeps only the last value of a
 * repeated key. After the comparison, every expected key is looked up again with findValue to
 * check that lookup agrees with the normalized order.
 */
#include "Models/KeyedList.h"

#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

using Items = KeyedList<int>;

namespace {

// Builds a list whose keys are the numbers zero-padded to two digits, so text order matches
// numeric order: 5 becomes "05" and 20 stays "20".
Items numbered(std::initializer_list<int> keys)
{
    Items items;
    for (int key : keys)
        items.append({QString::number(key).rightJustified(2, u'0'), key});
    return items;
}

} // namespace

class tst_KeyedList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void normalize_data()
    {
        QTest::addColumn<Items>("items");
        QTest::addColumn<Items>("expected");

        QTest::newRow("empty") << Items() << Items();
        QTest::newRow("in order") << numbered({1, 2, 3}) << numbered({1, 2, 3});
        QTest::newRow("reversed") << numbered({3, 2, 1}) << numbered({1, 2, 3});
        QTest::newRow("repeated key keeps the later value")
            << Items{{u"b"_s, 1}, {u"a"_s, 2}, {u"b"_s, 3}} << Items{{u"a"_s, 2}, {u"b"_s, 3}};
        QTest::newRow("repeated key, three times, in order")
            << Items{{u"a"_s, 1}, {u"a"_s, 2}, {u"a"_s, 3}} << Items{{u"a"_s, 3}};
        // Keys compare by UTF-16 code units: the emoji's leading surrogate 0xD83D sorts below
        // 0xFFFD, although its code point is higher.
        QTest::newRow("UTF-16 order")
            << Items{{u"\uFFFD"_s, 1}, {u"\U0001F600"_s, 2}} << Items{{u"\U0001F600"_s, 2}, {u"\uFFFD"_s, 1}};

        Items longReversed =
            numbered({20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1});
        longReversed.append({u"05"_s, 500});
        Items longExpected =
            numbered({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
        // Index 4 holds key "05", which the appended pair overrides with 500.
        longExpected[4].second = 500;
        QTest::newRow("long list with a repeated key") << longReversed << longExpected;
    }

    void normalize()
    {
        QFETCH(Items, items);
        QFETCH(Items, expected);
        normalizeKeys(items);
        QCOMPARE(items, expected);
        for (const auto &[key, value] : expected)
            QCOMPARE(*findValue(items, key), value);
    }
};

QTEST_APPLESS_MAIN(tst_KeyedList)
#include "tst_KeyedList.moc"
