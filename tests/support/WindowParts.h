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

// The first action found under owner (its menus and tool bars included) showing text, or null.
inline QAction *actionWithText(const QObject *owner, const QString &text)
{
    for (QAction *action : owner->findChildren<QAction *>()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace Quillmarten
