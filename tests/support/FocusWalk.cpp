/*
 * Provides helpers for keyboard focus tests. tabStops() lists a window's Tab order without
 * pressing keys, while tabWalk() and tabRound() press Tab or Backtab on the focused widget and
 * record where focus lands. tabRound() also notes controls that a scroll area clips.
 * controlsWithoutFocusIndicator() grabs each control's image with focus and without it, and flags
 * controls whose image does not change. controlName() turns any widget, or no widget, into a
 * readable label for failure messages.
 */
#include "FocusWalk.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

namespace Quillmarten {

namespace {

// A widget with a focus proxy is skipped because its proxy is the stop, and zero-sized or hidden
// widgets can never be reached by a user.
bool takesTabFocus(const QWidget *widget, const QWidget &window)
{
    return widget->window() == &window && widget->isVisible() && widget->isEnabled() &&
           !widget->focusProxy() && (widget->focusPolicy() & Qt::TabFocus) && !widget->size().isEmpty();
}

// Whether every scroll area around `control` shows all of it.
bool isWhollyInView(const QWidget &control)
{
    // Only scroll areas whose viewport contains the control count, so an area's own scroll bars,
    // which lie outside the viewport, are skipped.
    for (const QWidget *parent = control.parentWidget(); parent; parent = parent->parentWidget()) {
        const auto *area = qobject_cast<const QAbstractScrollArea *>(parent);
        if (!area || !area->viewport()->isAncestorOf(&control))
            continue;
        const QRect shown(control.mapTo(area->viewport(), QPoint(0, 0)), control.size());
        if (!area->viewport()->rect().contains(shown))
            return false;
    }
    return true;
}

QImage look(QWidget *control)
{
    // Lets pending repaints from a focus change land before the grab, otherwise both images could
    // show the same state.
    QApplication::processEvents();
    return control->grab().toImage();
}

} // namespace

QList<QWidget *> tabStops(QWidget &window)
{
    QList<QWidget *> stops;
    // Follows the focus chain once around, stopping when it comes back to the window, so the list
    // is in Tab order.
    for (QWidget *widget = window.nextInFocusChain(); widget && widget != &window;
         widget = widget->nextInFocusChain()) {
        if (takesTabFocus(widget, window))
            stops.append(widget);
    }
    return stops;
}

QList<QWidget *> tabWalk(int presses, bool backwards)
{
    QList<QWidget *> visited;
    for (int press = 0; press < presses; ++press) {
        QWidget *focused = QApplication::focusWidget();
        QWidget *target = focused ? focused : QApplication::activeWindow();
        // With neither a focused widget nor an active window the walk ends early, so the list can
        // hold fewer entries than presses.
        if (!target)
            break;
        if (backwards)
            QTest::keyClick(target, Qt::Key_Backtab, Qt::ShiftModifier);
        else
            QTest::keyClick(target, Qt::Key_Tab);
        // Can be null when the press leaves nothing focused.
        visited.append(QApplication::focusWidget());
    }
    return visited;
}

TabRound tabRound(bool backwards, int limit)
{
    TabRound round;
    const QWidget *start = QApplication::focusWidget();
    for (int press = 0; press < limit; ++press) {
        QWidget *control = tabWalk(1, backwards).value(0);
        round.reached.append(control);
        round.controls.append(controlName(control));
        if (control && !isWhollyInView(*control))
            round.outOfView.append(controlName(control));
        // The round ends when focus returns to its start, when nothing is focused, or after limit
        // presses. If nothing was focused at the start, only a null control equals start.
        if (!control || control == start)
            break;
    }
    return round;
}

QStringList controlsWithoutFocusIndicator(const QList<QWidget *> &controls)
{
    QStringList unmarked;
    for (qsizetype i = 0; i < controls.size(); ++i) {
        QWidget *control = controls.at(i);
        // The focus goes to another control: a window left without one gives it back to its first.
        QWidget *other = controls.at((i + 1) % controls.size());
        if (other != control)
            other->setFocus(Qt::TabFocusReason);
        else if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        const QImage without = look(control);
        control->setFocus(Qt::TabFocusReason);
        const QImage with = look(control);
        // A control that refuses focus is also reported, since it can never show an indicator.
        if (!control->hasFocus() || with == without)
            unmarked.append(controlName(control));
    }
    return unmarked;
}

QString controlName(const QWidget *control)
{
    if (!control)
        return QStringLiteral("(nothing)");
    // The label comes from objectName first, then a button's text or a field's placeholder, then
    // the accessible name. A QPushButton with no object name and text "OK" gives QPushButton "OK".
    QString detail = control->objectName();
    if (detail.isEmpty()) {
        if (const auto *button = qobject_cast<const QAbstractButton *>(control))
            detail = button->text();
        else if (const auto *field = qobject_cast<const QLineEdit *>(control))
            detail = field->placeholderText();
    }
    if (detail.isEmpty())
        detail = control->accessibleName();
    const QString className = QString::fromLatin1(control->metaObject()->className());
    return detail.isEmpty() ? className : className + u" \"" + detail + u'"';
}

} // namespace Quillmarten
