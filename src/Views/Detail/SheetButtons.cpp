#include "Views/Detail/SheetButtons.h"

#include "Views/Detail/ProgressButton.h"

#include <QProxyStyle>
#include <QPushButton>

namespace Quillmarten {

namespace {

// Orders the box's buttons as the sheets are drawn everywhere: "Cancel" before the action.
class TrailingActionStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_DialogButtonLayout)
            return QDialogButtonBox::MacLayout;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

SheetButtons::SheetButtons(const QString &actionTitle, std::function<void()> act,
                           std::function<void()> cancel, QWidget *parent)
    : QDialogButtonBox(parent)
    , m_cancel(new QPushButton(tr("Cancel")))
    , m_action(new ProgressButton(actionTitle))
{
    // The style only orders this box; the buttons keep the application's style.
    auto *style = new TrailingActionStyle;
    style->setParent(this);
    setStyle(style);
    addButton(m_cancel, QDialogButtonBox::RejectRole);
    addButton(m_action, QDialogButtonBox::AcceptRole);
    // Return must never reach "Cancel", also when it has the keyboard focus.
    m_cancel->setAutoDefault(false);
    m_action->setAutoDefault(false);
    m_action->setDefault(true);

    connect(this, &QDialogButtonBox::accepted, this, [this, act = std::move(act)] {
        if (m_action->isEnabled() && act)
            act();
    });
    connect(this, &QDialogButtonBox::rejected, this, [cancel = std::move(cancel)] {
        if (cancel)
            cancel();
    });
}

} // namespace Quillmarten
