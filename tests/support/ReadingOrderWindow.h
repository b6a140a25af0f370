#pragma once

#include "Views/Common/KeyboardFocus.h"

#include <QVBoxLayout>
#include <QWidget>

namespace Quillmarten {

// A window around one view, whose Tab key goes through the controls in reading order as the
// program's windows do: a control made anew is reached where it stands, not after every older one.
class ReadingOrderWindow : public QWidget
{
public:
    // Takes `view` as its child.
    explicit ReadingOrderWindow(QWidget *view)
    {
        auto *stack = new QVBoxLayout(this);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->addWidget(view);
    }

protected:
    bool focusNextPrevChild(bool next) override
    {
        return KeyboardFocus::moveFocus(*this, KeyboardFocus::tabStops(*this), next) ||
               QWidget::focusNextPrevChild(next);
    }
};

} // namespace Quillmarten
