#pragma once

#include "Models/CompatibilityStatus.h"

#include <QWidget>

#include <optional>

class QAbstractButton;
class QButtonGroup;

namespace Quillmarten {

// A segmented choice of one reported status: "Works Fine", "Some Problems", "Doesn't Work", side
// by side at equal widths. No segment is checked while the choice is empty.
class StatusPicker : public QWidget
{
    Q_OBJECT

public:
    explicit StatusPicker(QWidget *parent = nullptr);

    std::optional<CompatibilityStatus> selection() const;
    // Shows `status` without announcing it as the user's choice.
    void setSelection(std::optional<CompatibilityStatus> status);

    QAbstractButton *segment(CompatibilityStatus status) const;

Q_SIGNALS:
    // The user picked a segment.
    void picked(Quillmarten::CompatibilityStatus status);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QButtonGroup *m_group;
};

} // namespace Quillmarten
