#pragma once

#include "Models/AppRow.h"
#include "Views/Common/VerdictChipModel.h"
#include "Views/Detail/AppDetailContext.h"

#include <QToolButton>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace Quillmarten {

class AppIconView;
class ElidedLabel;
class VerdictChip;

// The heart or the eye of the header: one symbol that shows whether the setting is on, read out
// by its label with the value "on" or "off".
class SymbolToggleButton : public QToolButton
{
    Q_OBJECT

public:
    enum class Kind
    {
        favourite,
        watch,
    };

    explicit SymbolToggleButton(Kind kind, QWidget *parent = nullptr);

    bool isOn() const { return m_on; }
    void setOn(bool on);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyLook();

    Kind m_kind;
    bool m_on = false;
};

// The top of the detail pane: the application's icon, name and catalog developer, the verdict
// for the focus release and, in the inspector, the favourite and watch buttons. It keeps no
// state: the buttons hand the row back, and the new flags arrive through setInputs().
class DetailHeaderView : public QWidget
{
    Q_OBJECT

public:
    using RowAction = DetailRowAction;

    struct Inputs
    {
        AppRow row;
        VerdictChipModel chip;
        AppDetailContext context = AppDetailContext::inspector;
        bool isFavourite = false;
        bool isWatching = false;
        RowAction onToggleFavourite;
        RowAction onToggleWatch;
    };

    explicit DetailHeaderView(Inputs inputs, QWidget *parent = nullptr);

    // Shows new inputs in place. The context is the one the header was built with.
    void setInputs(Inputs inputs);

    ElidedLabel *nameLabel() const { return m_name; }
    ElidedLabel *developerLabel() const { return m_developer; }
    VerdictChip *chip() const { return m_chip; }
    AppIconView *icon() const { return m_icon; }
    SymbolToggleButton *favouriteButton() const { return m_favourite; }
    SymbolToggleButton *watchButton() const { return m_watch; }

private:
    Inputs m_inputs;
    AppIconView *m_icon;
    ElidedLabel *m_name;
    ElidedLabel *m_developer;
    VerdictChip *m_chip;
    QWidget *m_buttons = nullptr;
    SymbolToggleButton *m_favourite = nullptr;
    SymbolToggleButton *m_watch = nullptr;
};

} // namespace Quillmarten
