#include "HostileTexts.h"
#include "Views/Common/OutsideText.h"

#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

class TestOutsideText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shownTakesOutTheBidiControls_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        QTest::newRow("plain") << u"Sketchy 2"_s << u"Sketchy 2"_s;
        QTest::newRow("right-to-left override")
            << HostileTexts::reversed() << HostileTexts::reversedAsStored();
        QTest::newRow("every embedding, override and pop")
            << u"a\u202ab\u202bc\u202cd\u202de\u202ef"_s << u"abcdef"_s;
        QTest::newRow("every isolate") << u"\u2066a\u2067b\u2068c\u2069"_s << u"abc"_s;
        QTest::newRow("direction marks") << u"a\u200eb\u200fc\u061cd"_s << u"abcd"_s;
        QTest::newRow("right-to-left letters stay")
            << u"\u05e9\u05dc\u05d5\u05dd 1.0"_s << u"\u05e9\u05dc\u05d5\u05dd 1.0"_s;
    }

    void shownTakesOutTheBidiControls()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);

        QCOMPARE(OutsideText::shown(text), expected);
        QVERIFY(!HostileTexts::hasBidiControl(OutsideText::shown(text)));
    }

    void helpTextShowsAsWritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        QTest::newRow("plain stays plain") << u"Launch Sketchy"_s << u"Launch Sketchy"_s;
        QTest::newRow("markup") << HostileTexts::markup() << HostileTexts::markup();
        QTest::newRow("markup over two lines, spaces kept")
            << HostileTexts::markup() + u"\n  &amp; more"_s << HostileTexts::markup() + u"\n  &amp; more"_s;
        QTest::newRow("markup with an override")
            << u"<i>x</i> "_s + HostileTexts::reversed() << u"<i>x</i> "_s + HostileTexts::reversedAsStored();
    }

    void helpTextShowsAsWritten()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);

        QVERIFY(Qt::mightBeRichText(text) || text == expected);
        QCOMPARE(HostileTexts::asShownInToolTip(OutsideText::helpText(text)), expected);
    }
};

QTEST_MAIN(TestOutsideText)
#include "tst_OutsideText.moc"
