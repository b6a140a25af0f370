/*
 * Lists the controls a window does not show whole: a control counts as outside when hidden, when
 * of empty size, or when its rectangle, mapped into window coordinates, leaves the window's own
 * rect.
 */
#include "SmallScreen.h"

#include "FocusWalk.h"

#include <QRect>
#include <QWidget>

namespace Quillmarten::SmallScreen {

QStringList controlsOutside(const QWidget &window, const QList<QWidget *> &controls)
{
    QStringList outside;
    for (const QWidget *control : controls) {
        const QRect area(control->mapTo(&window, QPoint(0, 0)), control->size());
        if (!control->isVisible() || control->size().isEmpty() || !window.rect().contains(area))
            outside.append(controlName(control));
    }
    return outside;
}

} // namespace Quillmarten::SmallScreen
