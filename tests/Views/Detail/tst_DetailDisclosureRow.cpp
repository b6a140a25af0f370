/*
 * Checks a DetailDisclosureRow inside an expanded DetailGroup: its content builder runs only on
 * first expansion, the caption is a button that reports collapsed or expanded, and mouse and
 * keyboard both toggle it.
 */
#include "Views/Common/TextStyles.h"
#include "Views/Detail/DetailDisclosureRow.h"
#include "Views/Detail/DetailGroup.h"
#include "Views/Detail/DetailRow.h"
#include "Views/Detail/DisclosureHeader.h"
#include "Views/Detail/ExpansionState.h"

#include <QAccessible>
#include <QTest>
#include <QVBoxLayout>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

class TestDetailDisclosureRow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensBelowItsCaption()
    {
        // The card starts open so the group builds its content right away, while storage starts
        // closed.
        ExpansionState card(true);
        ExpansionState storage(false);
        // Counts builder calls to prove the content is built lazily and just once per expansion.
        int builds = 0;
        QWidget window;
        auto *stack = new QVBoxLayout(&window);
        DetailDisclosureRow *disclosure = nullptr;
        stack->addWidget(new DetailGroup(u"General"_s, true, std::nullopt, &card, [&](QVBoxLayout &content) {
            disclosure = new DetailDisclosureRow(u"Storage"_s, storage, [&](QVBoxLayout &inner) {
                ++builds;
                inner.addWidget(new DetailRow(u"Caches"_s, u"4 MB"_s));
            });
            content.addWidget(disclosure);
        }));
        window.resize(300, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        DisclosureHeader *caption = disclosure->header();
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(caption);
        QCOMPARE(accessible->text(QAccessible::Value), u"collapsed"_s);
        QCOMPARE(builds, 0);
        QVERIFY(disclosure->findChildren<DetailRow *>().isEmpty());
        // The caption is ordinary text in the card's font, not a heading.
        QCOMPARE(caption->font(), TextStyles::font(TextStyle::caption));
        QCOMPARE(accessible->role(), QAccessible::Button);

        // Clicks near the caption's trailing edge, away from its text, so the whole caption must
        // accept the click.
        QTest::mouseClick(caption, Qt::LeftButton, {}, QPoint(caption->width() - 2, caption->height() / 2));
        QVERIFY(storage.isExpanded());
        QCOMPARE(accessible->text(QAccessible::Value), u"expanded"_s);
        QCOMPARE(builds, 1);
        const auto rows = disclosure->findChildren<DetailRow *>();
        QCOMPARE(rows.size(), 1);
        // The chevron animates, so the check retries until it reaches 90 degrees.
        QTRY_COMPARE(caption->chevronAngle(), 90.0);
        QTRY_VERIFY(rows.first()->isVisible());
        QVERIFY(rows.first()->mapTo(disclosure, QPoint(0, 0)).y() >= caption->geometry().bottom());

        // Keyboard works too.
        caption->setFocus();
        QTest::keyClick(caption, Qt::Key_Space);
        QVERIFY(!storage.isExpanded());
        // Collapsing removes the rows, which may wait for the animation, hence the retry.
        QTRY_VERIFY(disclosure->findChildren<DetailRow *>().isEmpty());
    }
};

QTEST_MAIN(TestDetailDisclosureRow)
#include "tst_DetailDisclosureRow.moc"
