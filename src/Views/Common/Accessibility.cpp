/*
 * Presents widgets marked through dynamic properties as single, childless accessible elements,
 * through a factory added to Qt's accessibility. setSingleElement and setHidden store the role or
 * hidden flag, install the factory once, and drop an interface Qt already holds for the widget, so
 * the next query reaches elementFactory. The resulting ElementAccessible takes its role when it is
 * made and reads the hidden flag and value on each query. setValue stores the value and announces
 * it only when it changed.
 */
#include "Views/Common/Accessibility.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QWidget>

#include <mutex>

namespace Quillmarten::Accessibility {

namespace {

constexpr char roleProperty[] = "quillmartenAccessibleRole";
constexpr char hiddenProperty[] = "quillmartenAccessibleHidden";
constexpr char valueProperty[] = "quillmartenAccessibleValue";

class ElementAccessible : public QAccessibleWidget
{
public:
    explicit ElementAccessible(QWidget *widget)
        : QAccessibleWidget(widget, roleOf(widget))
    {}

    // Reporting no children stops assistive technologies from walking into the widget's
    // subwidgets.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (widget()->property(hiddenProperty).toBool())
            state.invisible = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return widget()->property(valueProperty).toString();
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        // Buttons get a press action first in the list, which doAction turns into click(); other
        // widgets keep only the base actions.
        if (qobject_cast<const QAbstractButton *>(widget()))
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &action) override
    {
        auto *button = qobject_cast<QAbstractButton *>(widget());
        if (button && action == pressAction())
            button->click();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    static QAccessible::Role roleOf(const QWidget *widget)
    {
        const QVariant role = widget->property(roleProperty);
        // A widget marked only as hidden has no role property and takes the Client role.
        return role.isValid() ? QAccessible::Role(role.toInt()) : QAccessible::Client;
    }
};

QAccessibleInterface *elementFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    // Unmarked widgets get no interface from here and are left to Qt's other factories.
    if (!widget || !(widget->property(roleProperty).isValid() || widget->property(hiddenProperty).toBool()))
        return nullptr;
    return new ElementAccessible(widget);
}

void installFactory()
{
    static std::once_flag installed;
    // call_once keeps repeated marking calls from installing the factory more than once.
    std::call_once(installed, [] { QAccessible::installFactory(elementFactory); });
}

// A widget may have been asked for its interface already (setting its name or text does that),
// and Qt keeps the first answer; this one is dropped so that the next question gets ours.
void forgetOtherInterface(QWidget *widget)
{
    QAccessibleInterface *cached = QAccessible::queryAccessibleInterface(widget);
    // Only an interface of another class is deleted; one of ours stays as it is.
    if (cached && !dynamic_cast<ElementAccessible *>(cached))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
}

} // namespace

void setSingleElement(QWidget *widget, QAccessible::Role role)
{
    installFactory();
    widget->setProperty(roleProperty, int(role));
    forgetOtherInterface(widget);
}

void setHidden(QWidget *widget)
{
    installFactory();
    widget->setProperty(hiddenProperty, true);
    forgetOtherInterface(widget);
}

void setValue(QWidget *widget, const QString &value)
{
    // An unchanged value writes nothing and sends no change event, so repeated calls are not
    // announced again.
    if (widget->property(valueProperty).toString() == value)
        return;
    widget->setProperty(valueProperty, value);
    QAccessibleValueChangeEvent event(widget, value);
    QAccessible::updateAccessibility(&event);
}

QString value(const QWidget *widget)
{
    // A widget never given a value yields an empty string.
    return widget->property(valueProperty).toString();
}

} // namespace Quillmarten::Accessibility
