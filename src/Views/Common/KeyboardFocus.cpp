#include "Views/Common/KeyboardFocus.h"

#include "Views/Common/Palette.h"

#include <QApplication>
#include <QLayout>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWidget>

namespace Quillmarten::KeyboardFocus {

namespace {

bool takesTabFocus(const QWidget &widget)
{
    return (widget.focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !widget.focusProxy();
}

// Gathers the stops under `widget` in reading order. The layouts say where the widgets stand;
// the ones no layout places follow in the order they were made.
class ReadingOrder
{
public:
    explicit ReadingOrder(const QWidget &window)
        : m_window(window)
    {}

    void visitChildren(const QWidget &widget)
    {
        if (const QLayout *layout = widget.layout())
            visitLayout(*layout);
        for (QObject *child : widget.children()) {
            if (child->isWidgetType())
                visit(*static_cast<QWidget *>(child));
        }
    }

    QList<QWidget *> stops;

private:
    void visitLayout(const QLayout &layout)
    {
        for (int i = 0; i < layout.count(); ++i) {
            QLayoutItem *item = layout.itemAt(i);
            if (QWidget *widget = item->widget())
                visit(*widget);
            else if (const QLayout *inner = item->layout())
                visitLayout(*inner);
        }
    }

    void visit(QWidget &widget)
    {
        if (m_seen.contains(&widget))
            return;
        m_seen.insert(&widget);
        if (widget.isWindow() || !widget.isVisibleTo(&m_window) || !widget.isEnabled())
            return;
        if (takesTabFocus(widget)) {
            stops.append(&widget);
            return;
        }
        visitChildren(widget);
    }

    const QWidget &m_window;
    QSet<const QWidget *> m_seen;
};

} // namespace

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

QList<QWidget *> tabStops(const QWidget &container)
{
    ReadingOrder order(*container.window());
    order.visitChildren(container);
    return order.stops;
}

bool moveFocus(const QWidget &window, const QList<QWidget *> &stops, bool next)
{
    if (stops.isEmpty())
        return false;
    const QWidget *focused = window.focusWidget();
    qsizetype at = -1;
    for (qsizetype i = 0; i < stops.size() && focused; ++i) {
        if (stops.at(i) == focused || stops.at(i)->isAncestorOf(focused))
            at = i;
    }
    qsizetype target = next ? 0 : stops.size() - 1;
    if (at >= 0)
        target = (at + (next ? 1 : stops.size() - 1)) % stops.size();
    stops.at(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void keepFocusInView(QScrollArea &area)
{
    // The area's own Tab handling scrolls only when the focus comes from inside it; the focus may
    // come from the toolbar, from another column, or back round from the window's last control.
    QObject::connect(qApp, &QApplication::focusChanged, &area, [&area](QWidget *, QWidget *now) {
        // A press that takes the focus is followed by its release: moving the control away from
        // under the pointer would lose the click.
        if (!now || QGuiApplication::mouseButtons() != Qt::NoButton)
            return;
        if (const QWidget *content = area.widget(); content && content->isAncestorOf(now))
            area.ensureWidgetVisible(now);
    });
}

} // namespace Quillmarten::KeyboardFocus
