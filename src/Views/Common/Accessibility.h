#pragma once

#include <QAccessible>
#include <QString>

class QWidget;

namespace Quillmarten {

// How the program's own widget classes present themselves to assistive technologies, beyond
// their accessible name. Only classes of this program take these settings: Qt answers for its
// own classes before it asks the program.
namespace Accessibility {

// The widget is one element with this role: its name and value are read, its children never.
void setSingleElement(QWidget *widget, QAccessible::Role role);
// The widget is decorative and left out.
void setHidden(QWidget *widget);
// The element's value, such as "expanded"; setting it announces the change.
void setValue(QWidget *widget, const QString &value);
QString value(const QWidget *widget);

} // namespace Accessibility

} // namespace Quillmarten
