#include "Views/Common/KeyboardFocus.h"

#include "Views/Common/Palette.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QSet>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWidget>

#include <algorithm>

namespace Quillmarten::KeyboardFocus {

namespace {

// Set while KeptFocus hands the focus back.
bool givingBack = false;

bool takesTabFocus(const QWidget &widget)
{
    return (widget.focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !widget.focusProxy();
}

bool takesFocus(const QWidget &widget)
{
    return widget.focusPolicy() != Qt::NoFocus && !widget.focusProxy();
}

// Gathers the stops under `widget` in reading order, or every control that takes the focus in any
// way, such as a value that a click selects. The layouts say where the widgets stand; the ones no
// layout places follow in the order they were made.
class ReadingOrder
{
public:
    explicit ReadingOrder(const QWidget &window, bool anyFocus = false)
        : m_window(window)
        , m_anyFocus(anyFocus)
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
        if (m_anyFocus ? takesFocus(widget) : takesTabFocus(widget)) {
            stops.append(&widget);
            return;
        }
        visitChildren(widget);
    }

    const QWidget &m_window;
    bool m_anyFocus;
    QSet<const QWidget *> m_seen;
};

qsizetype indexHolding(const QList<QWidget *> &controls, const QWidget *focused)
{
    qsizetype at = -1;
    for (qsizetype i = 0; i < controls.size() && focused; ++i) {
        if (controls.at(i) == focused || controls.at(i)->isAncestorOf(focused))
            at = i;
    }
    return at;
}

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

void returnPressesTheFocusedButton()
{
    class ReturnPresses : public QObject
    {
    public:
        using QObject::QObject;

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() != QEvent::KeyPress)
                return false;
            const auto *key = static_cast<const QKeyEvent *>(event);
            if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
                (key->modifiers() & ~Qt::KeypadModifier))
                return false;
            auto *button = qobject_cast<QAbstractButton *>(watched);
            if (!button || !button->hasFocus() || !button->isEnabled() || qobject_cast<QCheckBox *>(button) ||
                qobject_cast<QRadioButton *>(button) || qobject_cast<QDialog *>(button->window()))
                return false;
            // Held down, it presses once, as Space does.
            if (!key->isAutoRepeat())
                button->animateClick();
            return true;
        }
    };

    static QPointer<QCoreApplication> installedOn;
    if (!qApp || installedOn == qApp)
        return;
    installedOn = qApp;
    qApp->installEventFilter(new ReturnPresses(qApp));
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
    const qsizetype at = indexHolding(stops, window.focusWidget());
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
        if (!now || givingBack || QGuiApplication::mouseButtons() != Qt::NoButton)
            return;
        if (const QWidget *content = area.widget(); content && content->isAncestorOf(now))
            area.ensureWidgetVisible(now);
    });
}

KeptFocus::KeptFocus(QWidget &container)
{
    QWidget *window = container.window();
    QWidget *focused = window->focusWidget();
    if (!focused || !container.isAncestorOf(focused))
        return;
    QList<QWidget *> widgets;
    m_before = controls(container);
    for (const Control &control : std::as_const(m_before))
        widgets.append(control.widget);
    m_focused = indexHolding(widgets, focused);
    if (m_focused < 0)
        return;
    m_container = &container;
    m_window = window;
    // Tab is the reason that shows a focus frame; nothing tells how the control got the focus.
    m_reason = isShown(*focused) ? Qt::TabFocusReason : Qt::OtherFocusReason;
}

KeptFocus::~KeptFocus()
{
    if (!m_container || !m_window)
        return;
    const QWidget *now = m_window->focusWidget();
    if (now && m_container->isAncestorOf(now) && now->isVisibleTo(m_window))
        return;

    const QList<Control> after = controls(*m_container);
    QWidget *target = successor(m_before.at(m_focused), m_before, after, true);
    for (qsizetype i = m_focused + 1; !target && i < m_before.size(); ++i) {
        if (m_before.at(i).tabStop)
            target = successor(m_before.at(i), m_before, after, false);
    }
    for (qsizetype i = m_focused - 1; !target && i >= 0; --i) {
        if (m_before.at(i).tabStop)
            target = successor(m_before.at(i), m_before, after, false);
    }
    if (!target)
        return;
    givingBack = true;
    target->setFocus(m_reason);
    givingBack = false;
}

QList<KeptFocus::Control> KeptFocus::controls(const QWidget &container)
{
    ReadingOrder order(*container.window(), true);
    order.visitChildren(container);
    QList<Control> found;
    for (QWidget *widget : std::as_const(order.stops)) {
        const auto *button = qobject_cast<const QAbstractButton *>(widget);
        Control control{widget, widget->metaObject()->className(),
                        widget->objectName() + u'\n' + (button ? button->text() : QString()) + u'\n' +
                            widget->accessibleName(),
                        takesTabFocus(*widget)};
        for (const Control &earlier : std::as_const(found)) {
            if (earlier.kind != control.kind)
                continue;
            ++control.ofItsKind;
            control.ofItsName += earlier.name == control.name;
        }
        found.append(control);
    }
    return found;
}

QWidget *KeptFocus::successor(const Control &old, const QList<Control> &before, const QList<Control> &now,
                              bool samePlace)
{
    for (const Control &control : now) {
        if (old.widget && control.widget == old.widget)
            return control.widget;
    }
    const auto ofOldKind = [&old](const QList<Control> &controls) {
        return std::count_if(controls.begin(), controls.end(),
                             [&old](const Control &control) { return control.kind == old.kind; });
    };
    // A name may hold a value that has just changed; a control of the same kind at the same place
    // stands for it as long as nothing of its kind came or went.
    samePlace = samePlace && ofOldKind(before) == ofOldKind(now);
    QWidget *atItsPlace = nullptr;
    for (const Control &control : now) {
        if (control.kind != old.kind)
            continue;
        if (control.name == old.name && control.ofItsName == old.ofItsName)
            return control.widget;
        if (samePlace && control.ofItsKind == old.ofItsKind)
            atItsPlace = control.widget;
    }
    return atItsPlace;
}

} // namespace Quillmarten::KeyboardFocus
