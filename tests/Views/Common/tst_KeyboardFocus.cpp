#include "Views/Common/KeyboardFocus.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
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

    void returnPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("focused"); // the focused control's kind
        QTest::addColumn<bool>("dialog");     // in a dialog whose other button is its default
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("focusedPresses");
        QTest::addColumn<int>("defaultPresses");

        QTest::newRow("push button, Return") << u"push"_s << false << int(Qt::Key_Return) << 1 << 0;
        QTest::newRow("push button, Enter") << u"push"_s << false << int(Qt::Key_Enter) << 1 << 0;
        QTest::newRow("tool button") << u"tool"_s << false << int(Qt::Key_Return) << 1 << 0;
        QTest::newRow("a check box is a setting") << u"check"_s << false << int(Qt::Key_Return) << 0 << 0;
        QTest::newRow("a dialog's default button") << u"push"_s << true << int(Qt::Key_Return) << 0 << 1;
    }

    // Return presses the focused button of a window as Space does, and as it does in a dialog;
    // a dialog keeps its default button.
    void returnPressesTheFocusedButton()
    {
        QFETCH(QString, focused);
        QFETCH(bool, dialog);
        QFETCH(int, key);
        QFETCH(int, focusedPresses);
        QFETCH(int, defaultPresses);

        KeyboardFocus::returnPressesTheFocusedButton();
        const std::unique_ptr<QWidget> window(dialog ? new QDialog : new QWidget);
        QAbstractButton *button = nullptr;
        if (focused == u"tool"_s)
            button = new QToolButton;
        else if (focused == u"check"_s)
            button = new QCheckBox(u"Setting"_s);
        else
            button = new QPushButton(u"Focused"_s);
        button->setFocusPolicy(Qt::StrongFocus);
        auto *other = new QPushButton(u"Default"_s);
        if (dialog) {
            // As the sheets set theirs up: Return never reaches the focused button.
            if (auto *push = qobject_cast<QPushButton *>(button))
                push->setAutoDefault(false);
            other->setAutoDefault(false);
            other->setDefault(true);
        }
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(button);
        layout->addWidget(other);
        QSignalSpy presses(button, &QAbstractButton::clicked);
        QSignalSpy defaults(other, &QAbstractButton::clicked);
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        button->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(button->hasFocus());

        QTest::keyClick(button, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QTRY_COMPARE(presses.size(), focusedPresses);
        QTRY_COMPARE(defaults.size(), defaultPresses);
        // Nor later: a press shows for a moment before it clicks, as with Space.
        QTest::qWait(250);
        QCOMPARE(presses.size(), focusedPresses);
        QCOMPARE(defaults.size(), defaultPresses);
    }
};

QTEST_MAIN(TestKeyboardFocus)
#include "tst_KeyboardFocus.moc"
