#pragma once

#include <QList>
#include <QStringList>

class QWidget;

namespace Quillmarten::SmallScreen {

// How tall a sheet may be on a screen 900 pixels high: what a desktop's panel and the sheet's own
// title bar leave of it.
constexpr int sheetHeight = 900 - 100;

// The names, as controlName() gives them, of those of `controls` that are not shown or do not
// stand wholly inside `window`.
QStringList controlsOutside(const QWidget &window, const QList<QWidget *> &controls);

} // namespace Quillmarten::SmallScreen
