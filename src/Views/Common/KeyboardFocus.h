#pragma once

class QPainter;
class QRect;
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

} // namespace KeyboardFocus

} // namespace Quillmarten
