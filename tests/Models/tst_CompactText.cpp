/*
 * Checks that CompactText reproduces its text whether it was built from a QString or from a UTF-8
 * std::string, and that texts built both ways compare equal. The rows cover empty text, 31 and 32
 * ASCII characters, Latin-1 and non-BMP characters, and an embedded NUL.
 */
#include "Models/CompactText.h"

#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

class tst_CompactText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");

        QTest::newRow("empty") << QString();
        QTest::newRow("timestamp") << u"2024-10-01T10:00:00.123Z"_s;
        QTest::newRow("31 ASCII characters") << QString(31, u'x');
        QTest::newRow("32 ASCII characters") << QString(32, u'x');
        QTest::newRow("long timestamp") << u"2024-10-01T10:00:00.123456789+02:00"_s;
        QTest::newRow("Latin-1 letter") << u"1 oct. \u00e0 10 h"_s;
        QTest::newRow("outside the BMP") << u"\U0001F600"_s;
        // The literal has a known length, so the QString holds three code units, including the
        // NUL.
        QTest::newRow("NUL inside") << QString(u"a\0b"_s);
    }

    void roundTrip()
    {
        QFETCH(QString, text);
        const CompactText fromText(text);
        // toStdString converts to UTF-8 and keeps the embedded NUL, because std::string stores its
        // length.
        const CompactText fromUtf8 = CompactText::fromUtf8(text.toStdString());
        QCOMPARE(fromText.toString(), text);
        QCOMPARE(fromUtf8.toString(), text);
        // Equal texts compare equal however they were made, and a one-letter change tells apart.
        QVERIFY(fromText == fromUtf8);
        // The first check differs from the text by one extra character; the second compares two
        // texts of equal length that differ only in their last character.
        QVERIFY(!(fromText == CompactText(text + u'!')));
        QVERIFY(!(CompactText(text + u'!') == CompactText(text + u'?')));
    }
};

QTEST_APPLESS_MAIN(tst_CompactText)
#include "tst_CompactText.moc"
