#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace Quillmarten {

// How a test meets a window by keyboard: the controls Tab reaches, where each press of Tab takes
// the focus, and whether a focused control looks focused.

// The controls of `window` that the Tab key can reach now (shown, enabled, taking Tab focus), in
// the window's Tab order.
QList<QWidget *> tabStops(QWidget &window);

// Presses Tab (or Shift+Tab) `presses` times in the active window and gives the control that has
// the focus after each press.
QList<QWidget *> tabWalk(int presses, bool backwards = false);

// One round of Tab (or Shift+Tab) through the active window, from the control that has the focus
// until the focus is back on it (named last), or for `limit` presses.
struct TabRound
{
    // The controls the focus reached, in order, and their names as controlName() gives them.
    QList<QWidget *> reached;
    QStringList controls;
    // Those of them that were not wholly in view as they took the focus: a scroll area that holds
    // them showed another part of its content.
    QStringList outOfView;
};
TabRound tabRound(bool backwards = false, int limit = 100);

// The names of those of `controls` that look the same with the keyboard focus as without it. Their
// window must be active.
QStringList controlsWithoutFocusIndicator(const QList<QWidget *> &controls);

// A control as a failure message names it: its class and its object name or text.
QString controlName(const QWidget *control);

} // namespace Quillmarten
