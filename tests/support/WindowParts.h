#pragma once

#include <QAction>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

namespace Quillmarten {

// Where part lies in window's coordinates, so a test can tell whether the window shows it whole.
inline QRect areaIn(const QWidget *part, const QWidget *window)
{
    return {part->mapTo(window, QPoint(0, 0)), part->size()};
}

// The first action found under owner showing text, or null: its own actions, its menus' and tool
// bars', and those its widgets show that another object owns, such as the program's menu items.
inline QAction *actionWithText(const QObject *owner, const QString &text)
{
    QList<QAction *> actions = owner->findChildren<QAction *>();
    if (const auto *widget = qobject_cast<const QWidget *>(owner))
        actions += widget->actions();
    for (const QWidget *widget : owner->findChildren<QWidget *>())
        actions += widget->actions();
    for (QAction *action : std::as_const(actions)) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace Quillmarten
