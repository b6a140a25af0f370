#pragma once

#include <QList>

class QPainter;
class QRect;
class QScrollArea;
class QWidget;

namespace Quillmarten {

// Where the keyboard focus is, shown. The platform's style draws a control's focus indicator only
// once the user has moved the focus with Tab in that window; until then a key such as Down changes
// a control that does not look focused. The program's windows show it from their first moment.
namespace KeyboardFocus {

// From now on every window of the application shows its focused control as focused. Once is
// enough; later calls change nothing.
void showInEveryWindow();

// Whether `widget` shows itself as focused now: it has the focus, and its window shows focus.
bool isShown(const QWidget &widget);

// Paints the style's focus indicator over `area` of `widget` while isShown() holds.
void paintIndicator(QPainter &painter, const QWidget &widget, const QRect &area);
// The same as a line in the highlight colour just inside `area`, for an area as large as a whole
// list, which the style's indicator would tint all over.
void paintOutline(QPainter &painter, const QWidget &widget, const QRect &area);

// The controls inside `container` that Tab can reach now, in reading order: as its layouts place
// them, top to bottom and leading to trailing, whatever order they were made in. A control that
// takes the focus is one stop together with whatever it holds; other windows are left out.
QList<QWidget *> tabStops(const QWidget &container);

// Moves the keyboard focus of `window` on to the stop after the one that holds it, or back to the
// one before it, round from one end to the other; from outside the stops, to the first or the
// last. False, and the focus stays, when there is no stop.
bool moveFocus(const QWidget &window, const QList<QWidget *> &stops, bool next);

// Keeps the control that the keys give the focus inside `area` in view: the area scrolls as far
// as it takes to show it. A click leaves the area where it is: the control is under the pointer.
void keepFocusInView(QScrollArea &area);

} // namespace KeyboardFocus

} // namespace Quillmarten
