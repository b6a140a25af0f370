#include "Views/Common/KeyboardFocus.h"

#include "Views/Common/Palette.h"

#include <QApplication>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWidget>

namespace Quillmarten::KeyboardFocus {

void showInEveryWindow()
{
    static QPointer<QCoreApplication> installedOn;
    if (!qApp || installedOn == qApp)
        return;
    installedOn = qApp;
    // The style reads the window's flag when it paints, so the flag is up before the newly
    // focused control repaints.
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget *, QWidget *now) {
        if (!now)
            return;
        QWidget *window = now->window();
        if (window->testAttribute(Qt::WA_KeyboardFocusChange))
            return;
        window->setAttribute(Qt::WA_KeyboardFocusChange);
        now->update();
    });
}

bool isShown(const QWidget &widget)
{
    return widget.hasFocus() && widget.window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void paintIndicator(QPainter &painter, const QWidget &widget, const QRect &area)
{
    if (!isShown(widget))
        return;
    QStyleOptionFocusRect focus;
    focus.initFrom(&widget);
    focus.rect = area;
    widget.style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, &widget);
}

void paintOutline(QPainter &painter, const QWidget &widget, const QRect &area)
{
    if (!isShown(widget))
        return;
    constexpr qreal width = 2;
    painter.save();
    painter.setPen(QPen(Palette::accent(widget.palette()), width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(area).adjusted(width / 2, width / 2, -width / 2, -width / 2));
    painter.restore();
}

} // namespace Quillmarten::KeyboardFocus
