/*
 * Tests DetailRow, a caption and value pair whose value sits in an ElidedLabel. A value too wide
 * for the row must be cut with an ellipsis, while the full text stays in the tooltip and in
 * value(), and widening the row must show more. Copying must give the full value or the selected
 * part, assistive technologies must read the row as one element, and the caption must use the
 * secondary text colour.
 */
#include "HostileTexts.h"
#include "Views/Common/Palette.h"
#include "Views/Detail/DetailRow.h"
#include "Views/Detail/ElidedLabel.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

class TestDetailRow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Markup is shown as literal text and a newline becomes a space; at width 260 only the long
    // identifier is cut.
    void valueFitsOrIsCut_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("elided");
        QTest::addColumn<QString>("shownStart"); // the shown text starts with it

        QTest::newRow("short value") << u"1.2.3"_s << false << u"1.2.3"_s;
        QTest::newRow("long value") << u"com.example.a-very-long-bundle-identifier.with.many.parts.helper"_s
                                    << true << u"com.example"_s;
        QTest::newRow("markup stays text") << u"<b>Bold</b>"_s << false << u"<b>Bold</b>"_s;
        QTest::newRow("line breaks become spaces") << u"First\nSecond"_s << false << u"First Second"_s;
    }

    void valueFitsOrIsCut()
    {
        QFETCH(QString, value);
        QFETCH(bool, elided);
        QFETCH(QString, shownStart);

        DetailRow row(u"Bundle ID"_s, value);
        row.resize(260, row.sizeHint().height());
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));

        ElidedLabel *label = row.valueLabel();
        QCOMPARE(label->isElided(), elided);
        QVERIFY(label->text().startsWith(shownStart));
        // Cut text ends with the ellipsis character U+2026, and text that fits does not.
        QCOMPARE(label->text().endsWith(u'\u2026'), elided);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        // The whole value is always at hand, as written.
        QCOMPARE(HostileTexts::asShownInToolTip(label->toolTip()), value);
        QCOMPARE(row.value(), QString(value).replace(u'\n', u' '));
        // One line, and never wider than the row.
        QCOMPARE(label->height(), label->sizeHint().height());
        QVERIFY(label->geometry().right() <= row.width());
        // The label keeps at least the gap of 8 before the value.
        const auto caption = row.findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(label->geometry().left() - caption->geometry().right() >= 8);
    }

    // At width 200 the value is cut; after resizing to 1000 the full text returns, awaited with
    // QTRY because the new layout is handled by the event loop.
    void widerRowShowsMore()
    {
        const QString value = u"Application Support, Caches, Containers and Preferences"_s;
        DetailRow row(u"Storage"_s, value);
        row.resize(200, 30);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        QVERIFY(row.valueLabel()->isElided());
        row.resize(1000, 30);
        QTRY_VERIFY(!row.valueLabel()->isElided());
        QCOMPARE(row.valueLabel()->text(), value);
    }

    // Selecting all copies the whole value even when the shown text is cut; a selection of 9
    // characters from the start copies just those characters.
    void copyGivesTheValue_data()
    {
        QTest::addColumn<int>("rowWidth");
        QTest::addColumn<int>("selectionLength"); // -1: select everything by keyboard
        QTest::addColumn<QString>("copied");

        const QString value = u"Developer ID Application: Example Software Limited (ABCDE12345)"_s;
        QTest::newRow("all of a value that fits") << 900 << -1 << value;
        QTest::newRow("all of a cut value") << 220 << -1 << value;
        // The first 9 characters of the value spell Developer.
        QTest::newRow("start of a cut value") << 220 << 9 << u"Developer"_s;
    }

    void copyGivesTheValue()
    {
        QFETCH(int, rowWidth);
        QFETCH(int, selectionLength);
        QFETCH(QString, copied);

        DetailRow row(u"Signed by"_s, u"Developer ID Application: Example Software Limited (ABCDE12345)"_s);
        row.resize(rowWidth, 30);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        ElidedLabel *label = row.valueLabel();
        label->setFocus();
        // Clearing first ensures the compared text came from this copy.
        QApplication::clipboard()->clear();

        if (selectionLength < 0)
            QTest::keySequence(label, QKeySequence::SelectAll);
        else
            label->setSelection(0, selectionLength);
        QVERIFY(label->hasSelectedText());
        QTest::keySequence(label, QKeySequence::Copy);
        QCOMPARE(QApplication::clipboard()->text(), copied);
    }

    // Without an accessibility text the name joins the caption and the shown value; with one, that
    // text takes the value's place in the name.
    void readsAsOneElement_data()
    {
        QTest::addColumn<std::optional<QString>>("accessibilityText");
        QTest::addColumn<QString>("name");

        QTest::newRow("the value") << std::optional<QString>() << u"Size: 1.2 GB"_s;
        QTest::newRow("the accessibility text")
            << std::optional(u"1.2 gigabytes"_s) << u"Size: 1.2 gigabytes"_s;
    }

    void readsAsOneElement()
    {
        QFETCH(std::optional<QString>, accessibilityText);
        QFETCH(QString, name);

        DetailRow row(u"Size"_s, u"1.2 GB"_s, accessibilityText);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&row);
        QCOMPARE(accessible->text(QAccessible::Name), name);
        // No children, so the caption and the value are not read out separately.
        QCOMPARE(accessible->childCount(), 0);
        // The screen still shows the value.
        QCOMPARE(row.valueLabel()->text(), u"1.2 GB"_s);
    }

    void labelIsSecondary()
    {
        DetailRow row(u"Size"_s, u"1.2 GB"_s);
        const auto caption = row.findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(caption->text(), u"Size"_s);
        // The caption colour is the secondary text colour derived from the row's palette; the
        // value must use a different colour.
        QCOMPARE(caption->palette().color(QPalette::WindowText), Palette::secondaryText(row.palette()));
        QVERIFY(row.valueLabel()->palette().color(QPalette::WindowText) !=
                Palette::secondaryText(row.palette()));
    }
};

// Runs every private slot with an application object in place.
QTEST_MAIN(TestDetailRow)
#include "tst_DetailRow.moc"
