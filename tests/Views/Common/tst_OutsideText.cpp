/*
 * Checks how OutsideText prepares outside text for display. shown() gives a single line,
 * shownMultiline() keeps line breaks, and helpText() keeps markup for tooltips. Each data row
 * feeds one input to both plain forms, so each row states how that input reads on one line and
 * across lines. Bidirectional embeddings, overrides, isolates and marks are dropped. The listed
 * kinds of line break become a space or a line feed, and other control characters go without a
 * trace. HostileTexts supplies the hostile inputs and reads help text back the way a tooltip shows
 * it.
 */
#include "HostileTexts.h"
#include "Views/Common/OutsideText.h"

#include <QTest>
#include <QTextDocument>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

class TestOutsideText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Columns are the input, its one-line form and its multiline form.
    void shownTakesOutControls_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("oneLine");
        QTest::addColumn<QString>("multiline");

        // A text with nothing to remove is also the row that checks no copy is made.
        QTest::newRow("plain") << u"Sketchy 2"_s << u"Sketchy 2"_s << u"Sketchy 2"_s;
        // Whatever HostileTexts::reversed() holds, both forms must come out exactly as
        // HostileTexts::reversedAsStored() gives it.
        QTest::newRow("right-to-left override")
            << HostileTexts::reversed() << HostileTexts::reversedAsStored()
            << HostileTexts::reversedAsStored();
        QTest::newRow("every embedding, override and pop")
            << u"a\u202ab\u202bc\u202cd\u202de\u202ef"_s << u"abcdef"_s << u"abcdef"_s;
        QTest::newRow("every isolate") << u"\u2066a\u2067b\u2068c\u2069"_s << u"abc"_s << u"abc"_s;
        QTest::newRow("direction marks") << u"a\u200eb\u200fc\u061cd"_s << u"abcd"_s << u"abcd"_s;
        // Right-to-left letters are not controls, so they pass through untouched; only the
        // direction controls are taken out.
        QTest::newRow("right-to-left letters stay")
            << u"\u05e9\u05dc\u05d5\u05dd 1.0"_s << u"\u05e9\u05dc\u05d5\u05dd 1.0"_s
            << u"\u05e9\u05dc\u05d5\u05dd 1.0"_s;
        QTest::newRow("line feed") << u"Harbor\nNotes"_s << u"Harbor Notes"_s << u"Harbor\nNotes"_s;
        // A CR LF pair counts as one break, so "a\r\nb\rc" has two breaks: "a b c" on one line and
        // "a\nb\nc" across lines.
        QTest::newRow("CR LF is one break, a lone CR another")
            << u"a\r\nb\rc"_s << u"a b c"_s << u"a\nb\nc"_s;
        QTest::newRow("vertical tab, form feed and next line")
            << u"a\u000bb\u000cc\u0085d"_s << u"a b c d"_s << u"a\nb\nc\nd"_s;
        QTest::newRow("line and paragraph separators") << u"a\u2028b\u2029c"_s << u"a b c"_s << u"a\nb\nc"_s;
        // Breaks are not merged: each of the two line feeds becomes its own space.
        QTest::newRow("two breaks are two spaces") << u"a\n\nb"_s << u"a  b"_s << u"a\n\nb"_s;
        // A tab is a space in both forms, never a line break.
        QTest::newRow("tab") << u"a\tb"_s << u"a b"_s << u"a b"_s;
        QTest::newRow("NUL, BEL, ESC and U+0001")
            << u"Har\u0000bor\u0007 No\u001btes\u0001"_s << u"Harbor Notes"_s << u"Harbor Notes"_s;
        QTest::newRow("DEL and C1 controls") << u"a\u007fb\u0080c\u009fd"_s << u"abcd"_s << u"abcd"_s;
        // A text made only of controls comes out empty in both forms.
        QTest::newRow("controls only") << u"\u0001\u0002"_s << QString() << QString();
    }

    void shownTakesOutControls()
    {
        QFETCH(QString, text);
        QFETCH(QString, oneLine);
        QFETCH(QString, multiline);

        // Both forms are asked of the same input; they differ only in how breaks come out.
        QCOMPARE(OutsideText::shown(text), oneLine);
        QCOMPARE(OutsideText::shownMultiline(text), multiline);
        // Whatever the row, the one-line form must hold no bidirectional control.
        QVERIFY(!HostileTexts::hasBidiControl(OutsideText::shown(text)));
        // Nearly every text is clean: it is handed back without a copy.
        if (text == oneLine)
            QCOMPARE(OutsideText::shown(text).constData(), text.constData());
    }

    // Help text may be rich text. It keeps markup and line breaks, while control characters and
    // direction overrides are still taken out.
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
        // The CR LF becomes a single line feed and the BEL goes, while the bold tags stay as
        // written.
        QTest::newRow("lines kept, control characters gone")
            << u"<b>Launch</b>\u0007 Sketchy\r\nnow"_s << u"<b>Launch</b> Sketchy\nnow"_s;
        QTest::newRow("markup with a control character")
            << HostileTexts::markup() + u"\u001b"_s << HostileTexts::markup();
    }

    void helpTextShowsAsWritten()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);

        // Keeps the rows honest: an input that Qt would not take for rich text must expect itself
        // back unchanged.
        QVERIFY(Qt::mightBeRichText(text) || text == expected);
        // The result is read back as a tooltip shows it, so the check sees what the user sees
        // rather than the raw string.
        QCOMPARE(HostileTexts::asShownInToolTip(OutsideText::helpText(text)), expected);
    }
};

QTEST_MAIN(TestOutsideText)
#include "tst_OutsideText.moc"
