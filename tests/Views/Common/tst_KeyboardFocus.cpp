#include "Views/Common/KeyboardFocus.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

// A window with a button above a scroll area whose column of buttons is taller than it.
struct Window
{
    static constexpr int buttons = 12;

    QWidget window;
    QPushButton *outside = new QPushButton(u"Outside"_s);
    QScrollArea *area = new QScrollArea;
    QList<QPushButton *> inside;

    Window()
    {
        auto *column = new QWidget;
        auto *stack = new QVBoxLayout(column);
        for (int i = 0; i < buttons; ++i) {
            inside.append(new QPushButton(u"Button %1"_s.arg(i)));
            stack->addWidget(inside.constLast());
        }
        area->setWidget(column);
        area->setWidgetResizable(true);
        area->setFocusPolicy(Qt::NoFocus);
        KeyboardFocus::keepFocusInView(*area);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(outside);
        layout->addWidget(area);
        window.resize(240, 200);
    }

    // The part of `button` that the area shows.
    QRect shownPart(const QPushButton *button) const
    {
        const QRect whole(button->mapTo(area->viewport(), QPoint(0, 0)), button->size());
        return whole.intersected(area->viewport()->rect());
    }
};

} // namespace

class TestKeyboardFocus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The keys may bring the focus into the area from a control outside it: the area shows the
    // control whole.
    void focusFromOutsideScrollsIntoView()
    {
        Window window;
        window.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window.window));
        QPushButton *last = window.inside.constLast();
        QVERIFY(window.shownPart(last).isEmpty());

        window.outside->setFocus(Qt::TabFocusReason);
        last->setFocus(Qt::BacktabFocusReason);
        QCOMPARE(window.shownPart(last).size(), last->size());
    }

    // A click on a control the area shows in part leaves the area where it is, so that the
    // release lands on the control it was pressed on.
    void clickLeavesTheAreaWhereItIs()
    {
        Window window;
        window.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window.window));
        // The top half of a button scrolled out of view.
        QPushButton *cut = window.inside.at(3);
        window.area->verticalScrollBar()->setValue(cut->y() + cut->height() / 2);
        const QRect shown = window.shownPart(cut);
        QVERIFY(!shown.isEmpty() && shown.height() < cut->height());
        const QPoint on = cut->mapFrom(window.area->viewport(), shown.center());

        QSignalSpy clicks(cut, &QAbstractButton::clicked);
        const int scrolled = window.area->verticalScrollBar()->value();
        // Through the window, as the platform delivers a click.
        QTest::mouseClick(window.window.windowHandle(), Qt::LeftButton, {}, cut->mapTo(&window.window, on));
        QVERIFY(cut->hasFocus());
        QCOMPARE(window.area->verticalScrollBar()->value(), scrolled);
        QCOMPARE(clicks.count(), 1);
    }
};

QTEST_MAIN(TestKeyboardFocus)
#include "tst_KeyboardFocus.moc"
