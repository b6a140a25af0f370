/*
 * Tests Json::sharedText, which turns UTF-8 bytes into a QString and, per the test comments, keeps
 * texts in a per-thread cache. Each test checks that the result equals a plain UTF-8 decoding. The
 * checks cover first and repeated calls, texts that look alike once padded, and calls from four
 * threads at once.
 */
#include "Models/JsonValues.h"

#include <QTest>
#include <QtConcurrent>

#include <string>
#include <vector>

using namespace Quillmarten;

class tst_SharedText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameText_data()
    {
        QTest::addColumn<QByteArray>("utf8");

        QTest::newRow("empty") << QByteArray();
        QTest::newRow("platform key") << QByteArray("osx");
        QTest::newRow("version key") << QByteArray("12,3,4");
        // These rows sit at and just past 16 bytes, the length limit that textsThatPadAlike also
        // uses.
        QTest::newRow("16 bytes") << QByteArray("0123456789abcdef");
        QTest::newRow("17 bytes") << QByteArray("0123456789abcdefg");
        // Embedded NULs are part of the text: the string_view carries the size, so "a" and "a\0"
        // must stay distinct.
        QTest::newRow("trailing NUL") << QByteArray("a\0", 2);
        QTest::newRow("NUL only") << QByteArray("\0", 1);
        QTest::newRow("non-ASCII") << QByteArray("caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac");
        QTest::newRow("outside the BMP") << QByteArray("\xf0\x9f\x98\x80");
    }

    void sameText()
    {
        QFETCH(QByteArray, utf8);
        const std::string_view text(utf8.constData(), size_t(utf8.size()));
        const QString expected = QString::fromUtf8(utf8);
        // The first call stores the text, the second finds it.
        QCOMPARE(Json::sharedText(text), expected);
        QCOMPARE(Json::sharedText(text), expected);
    }

    void textsThatPadAlike()
    {
        // Texts that differ only in trailing NULs look alike once zero-padded; enough of them that
        // some share a place in the cache.
        for (int round = 0; round < 2; ++round) {
            for (int prefix = 0; prefix < 300; ++prefix) {
                // nuls stops at 13, so a three-digit prefix plus its NULs stays within 16 bytes;
                // the second round repeats each text so it is found rather than stored.
                for (size_t nuls = 0; nuls + 3 <= 16; ++nuls) {
                    const std::string text = std::to_string(prefix) + std::string(nuls, '\0');
                    QCOMPARE(Json::sharedText(text), QString::fromStdString(text));
                }
            }
        }
    }

    void manyTextsOnManyThreads()
    {
        // More texts than the per-thread cache holds, from several threads at once.
        const auto check = [](int thread) {
            for (int round = 0; round < 2; ++round) {
                for (int i = 0; i < 20'000; ++i) {
                    const std::string text =
                        std::to_string(i % 30) + ',' + std::to_string(i) + ',' + std::to_string(thread);
                    if (Json::sharedText(text) != QString::fromStdString(text))
                        return false;
                }
            }
            return true;
        };
        // blockingMapped runs check on pool threads for the four thread numbers and returns their
        // results in input order.
        const QList<bool> results = QtConcurrent::blockingMapped(QList<int>{0, 1, 2, 3}, check);
        QCOMPARE(results, QList<bool>(4, true));
    }
};

QTEST_GUILESS_MAIN(tst_SharedText)
#include "tst_SharedText.moc"
