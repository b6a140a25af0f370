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

// The names of those of `controls` that look the same with the keyboard focus as without it. Their
// window must be active.
QStringList controlsWithoutFocusIndicator(const QList<QWidget *> &controls);

// A control as a failure message names it: its class and its object name or text.
QString controlName(const QWidget *control);

} // namespace Quillmarten
