#pragma once

#include <QDialogButtonBox>

#include <functional>

class QPushButton;

namespace Quillmarten {

class ProgressButton;

// The buttons at the foot of a sheet: "Cancel", then the sheet's action, both at the trailing
// edge on every platform. The action is the default button, so Return presses it while it is
// enabled and never anything else; Escape, like "Cancel", rejects the sheet's dialog.
class SheetButtons : public QDialogButtonBox
{
    Q_OBJECT

public:
    // `act` runs when the action is pressed while enabled, `cancel` when "Cancel" is.
    SheetButtons(const QString &actionTitle, std::function<void()> act, std::function<void()> cancel,
                 QWidget *parent = nullptr);

    QPushButton *cancelButton() const { return m_cancel; }
    ProgressButton *actionButton() const { return m_action; }

private:
    QPushButton *m_cancel;
    ProgressButton *m_action;
};

} // namespace Quillmarten
