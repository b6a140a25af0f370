/*
 * Tests the label that shortens a long path to fit its width. Each elision test shows a fixed path
 * in a label 220 pixels wide, so the shown text is cut with one ellipsis at the end, the middle or
 * the start. It checks what is kept on each side of the cut, and that a copied selection takes the
 * hidden characters from the full text. It also checks that outside text reaches both the full
 * text and the tooltip unchanged, and that one very long word does not make the label ask for a
 * very wide size.
 */
#include "HostileTexts.h"
#include "Views/Detail/ElidedLabel.h"

#include <QTest>

#include <memory>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

// Long enough that 220 pixels can never hold it, so every label built from it is elided.
const QString path = u"/Volumes/Macintosh HD/Users/someone/Library/Application Support/Example"_s;

} // namespace

class TestElidedLabel : public QObject
{
    Q_OBJECT

    // The path in a label too narrow for it.
    static std::unique_ptr<ElidedLabel> shownCut(Qt::TextElideMode mode)
    {
        auto label = std::make_unique<ElidedLabel>(path);
        label->setElideMode(mode);
        // Keeps the height the label asks for and narrows only the width, so the cut comes from
        // the width alone.
        label->resize(220, label->sizeHint().height());
        label->show();
        return label;
    }

private Q_SLOTS:
    void cutWhereAsked_data()
    {
        QTest::addColumn<Qt::TextElideMode>("mode");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");

        // With the end cut, the kept text starts with the root folder and the ellipsis is the last
        // character; the middle cut keeps both ends; the start cut puts the ellipsis first.
        QTest::newRow("end") << Qt::ElideRight << u"/Volumes/"_s << u"\u2026"_s;
        QTest::newRow("middle") << Qt::ElideMiddle << u"/Volumes/"_s << u"/Example"_s;
        QTest::newRow("start") << Qt::ElideLeft << u"\u2026"_s << u"/Example"_s;
    }

    void cutWhereAsked()
    {
        QFETCH(Qt::TextElideMode, mode);
        QFETCH(QString, start);
        QFETCH(QString, end);

        const auto label = shownCut(mode);
        QVERIFY(QTest::qWaitForWindowExposed(label.get()));
        QVERIFY(label->isElided());
        QVERIFY(label->text().startsWith(start));
        QVERIFY(label->text().endsWith(end));
        // Exactly one ellipsis: the text is cut once, not once per part of the path.
        QCOMPARE(label->text().count(u'\u2026'), 1);
    }

    void copyTakesTheCutPartFromTheWholeText_data()
    {
        QTest::addColumn<Qt::TextElideMode>("mode");
        QTest::addColumn<int>("start");  // of the selection in the shown text
        QTest::addColumn<int>("endGap"); // characters of the shown text left out after it
        QTest::addColumn<QString>("copied");

        // Selecting all of the shown text copies the whole path, whichever end or middle was cut.
        QTest::newRow("all, cut at the end") << Qt::ElideRight << 0 << 0 << path;
        QTest::newRow("all, cut in the middle") << Qt::ElideMiddle << 0 << 0 << path;
        QTest::newRow("all, cut at the start") << Qt::ElideLeft << 0 << 0 << path;
        // Leaving out the first and last shown characters takes in the ellipsis, so the copy holds
        // everything the cut hid: the path without its first and last characters.
        QTest::newRow("over the middle cut") << Qt::ElideMiddle << 1 << 1 << path.mid(1, path.size() - 2);
        // An end gap of -8 ends the selection after the first 8 shown characters, which lie before
        // the middle cut and are copied as shown.
        QTest::newRow("before the middle cut") << Qt::ElideMiddle << 0 << -8 << u"/Volumes"_s;
        // A start of -7 selects the last 7 shown characters, after the cut, so nothing hidden is
        // added.
        QTest::newRow("after the middle cut") << Qt::ElideMiddle << -7 << 0 << u"Example"_s;
    }

    void copyTakesTheCutPartFromTheWholeText()
    {
        QFETCH(Qt::TextElideMode, mode);
        QFETCH(int, start);
        QFETCH(int, endGap);
        QFETCH(QString, copied);

        const auto label = shownCut(mode);
        QVERIFY(QTest::qWaitForWindowExposed(label.get()));
        QVERIFY(label->isElided());

        // Negative values count from the other end: a start of -7 selects the last 7 characters,
        // an end gap of -8 ends the selection after the first 8.
        const int shown = int(label->text().size());
        const int from = start < 0 ? shown + start : start;
        // With a shown length of 40, for example, start 1 and end gap 1 select characters 1 to 39,
        // a length of 38.
        const int to = endGap < 0 ? -endGap : shown - endGap;
        label->setSelection(from, to - from);
        QCOMPARE(label->textToCopy(), copied);
    }

    // The rows pair each outside text with the reading it should show as.
    void outsideTextShowsAsWritten_data() { HostileTexts::addTextsAndReadings(); }

    void outsideTextShowsAsWritten()
    {
        QFETCH(QString, text);
        QFETCH(QString, read);

        ElidedLabel label(text);
        QCOMPARE(label.fullText(), read);
        // The tooltip is read back through the same helper the other tests use, so any markup must
        // show as written there too.
        QCOMPARE(HostileTexts::asShownInToolTip(label.toolTip()), read);
    }

    void anEndlessWordAsksForAnOrdinaryWidth()
    {
        ElidedLabel label(HostileTexts::endlessWord());
        // The bounds are loose: the widths must stay ordinary, whatever the length of the word.
        QVERIFY(label.sizeHint().width() < 1000);
        QVERIFY(label.minimumSizeHint().width() < 50);
    }
};

QTEST_MAIN(TestElidedLabel)
#include "tst_ElidedLabel.moc"
