/*
 * Builds the app header of the detail pane: icon, elided name and developer lines, the verdict
 * chip and, in the inspector, favourite and watch toggle buttons. The constructor fixes the layout
 * from the context, then setInputs fills every text and state. Later calls to setInputs reuse the
 * widgets and keep the first context. A toggle click hands the current row to the caller's
 * callback; a button shows its new state only once setInputs passes it back.
 */
#include "Views/Detail/DetailHeaderView.h"

#include "Views/Common/Accessibility.h"
#include "Views/Common/AppIconView.h"
#include "Views/Common/Palette.h"
#include "Views/Common/Symbols.h"
#include "Views/Common/TextStyles.h"
#include "Views/Common/VerdictChip.h"
#include "Views/Detail/ElidedLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace Quillmarten {

namespace {

constexpr int stackSpacing = 8;
constexpr int nameRowSpacing = 10;
constexpr int titleSpacing = 2;
constexpr int buttonSpacing = 2;
constexpr int symbolSide = 16;

// The library buttons need the inspector context and a matched catalog app with a non-empty slug.
bool showsLibraryButtons(const DetailHeaderView::Inputs &inputs)
{
    return inputs.context == AppDetailContext::inspector && inputs.row.match &&
           !inputs.row.match->catalogApp.slug.isEmpty();
}

} // namespace

SymbolToggleButton::SymbolToggleButton(Kind kind, QWidget *parent)
    : QToolButton(parent)
    , m_kind(kind)
{
    setAutoRaise(true);
    setIconSize(QSize(symbolSide, symbolSide));
    setCursor(Qt::PointingHandCursor);
    // Tab focus only: a mouse click does not move the focus to the button.
    setFocusPolicy(Qt::TabFocus);
    Accessibility::setSingleElement(this, QAccessible::Button);
    setAccessibleName(kind == Kind::favourite ? tr("Favourite") : tr("Watch"));
    applyLook();
}

void SymbolToggleButton::setOn(bool on)
{
    // An unchanged state skips rebuilding the icon.
    if (on == m_on)
        return;
    m_on = on;
    applyLook();
}

void SymbolToggleButton::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    // The icon's colours come from the palette at the time the icon is made, so a palette change
    // remakes it.
    if (event->type() == QEvent::PaletteChange)
        applyLook();
}

void SymbolToggleButton::applyLook()
{
    const bool favourite = m_kind == Kind::favourite;
    Symbol symbol;
    QColor colour;
    QString help;
    if (m_on) {
        symbol = favourite ? Symbol::heartFill : Symbol::eyeFill;
        // On: a pink heart or an eye in the accent colour. Off: both use the secondary text
        // colour.
        colour = favourite ? Palette::tint(Palette::Tint::pink) : Palette::accent(palette());
        help = favourite ? tr("Remove from favourites") : tr("Stop watching for updates");
    } else {
        symbol = favourite ? Symbol::heart : Symbol::eye;
        colour = Palette::secondaryText(palette());
        help = favourite ? tr("Add to favourites") : tr("Watch for updates");
    }
    setIcon(Symbols::icon(symbol, colour));
    setToolTip(help);
    // The on or off value is reported next to the accessible name set in the constructor.
    Accessibility::setValue(this, m_on ? tr("on") : tr("off"));
}

DetailHeaderView::DetailHeaderView(Inputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    const bool inspector = m_inputs.context == AppDetailContext::inspector;

    // The icon size follows the context: 32 in the inspector, 48 elsewhere.
    m_icon = new AppIconView(m_inputs.row.installed.path, inspector ? 32 : 48, this);
    // One line each, cut at its end as the table cuts them: a name or developer of one endless
    // word would otherwise push everything after it off the window. The whole text is the tooltip.
    m_name = new ElidedLabel(QString(), this);
    m_name->setFont(TextStyles::font(inspector ? TextStyle::title3 : TextStyle::title2, QFont::Bold));
    m_developer = new ElidedLabel(QString(), this);
    m_developer->setTone(TextTone::secondary);
    for (ElidedLabel *line : {m_name, m_developer})
        line->setTextInteractionFlags(Qt::NoTextInteraction);
    // Made once whatever the context; it is placed beside the name row elsewhere and under it in
    // the inspector.
    m_chip = new VerdictChip(m_inputs.chip, this);

    auto *title = new QVBoxLayout;
    title->setSpacing(titleSpacing);
    title->setContentsMargins(0, 0, 0, 0);
    // Centred beside the icon as one block, not spread over the icon's height.
    title->addStretch(1);
    title->addWidget(m_name);
    title->addWidget(m_developer);
    title->addStretch(1);

    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(nameRowSpacing);
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->addWidget(m_icon, 0, Qt::AlignVCenter);
    // The title block takes the room the spacer would, so a long name is cut instead of pushing
    // the trailing element out.
    nameRow->addLayout(title, 1);

    if (inspector) {
        // The buttons are made only in the inspector; elsewhere they never exist, and setInputs
        // skips them.
        m_buttons = new QWidget(this);
        auto *buttons = new QHBoxLayout(m_buttons);
        buttons->setSpacing(buttonSpacing);
        buttons->setContentsMargins(0, 0, 0, 0);
        m_favourite = new SymbolToggleButton(SymbolToggleButton::Kind::favourite, m_buttons);
        m_watch = new SymbolToggleButton(SymbolToggleButton::Kind::watch, m_buttons);
        buttons->addWidget(m_favourite, 0, Qt::AlignVCenter);
        buttons->addWidget(m_watch, 0, Qt::AlignVCenter);
        nameRow->addWidget(m_buttons, 0, Qt::AlignVCenter);
        connect(m_favourite, &QAbstractButton::clicked, this, [this] {
            // The callbacks receive the row from the last setInputs; with no callback set, a click
            // does nothing.
            if (m_inputs.onToggleFavourite)
                m_inputs.onToggleFavourite(m_inputs.row);
        });
        connect(m_watch, &QAbstractButton::clicked, this, [this] {
            if (m_inputs.onToggleWatch)
                m_inputs.onToggleWatch(m_inputs.row);
        });
    } else {
        nameRow->addWidget(m_chip, 0, Qt::AlignVCenter);
    }

    auto *stack = new QVBoxLayout(this);
    stack->setSpacing(stackSpacing);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addLayout(nameRow);
    if (inspector)
        stack->addWidget(m_chip, 0, Qt::AlignLeft);

    // Fills the widgets from the inputs just moved in; the context is copied back from m_inputs,
    // so it stays the same.
    setInputs(m_inputs);
}

void DetailHeaderView::setInputs(Inputs inputs)
{
    // The layout depends on the context, so the context given at construction is kept and any new
    // one is ignored.
    inputs.context = m_inputs.context;
    m_inputs = std::move(inputs);
    const AppRow &row = m_inputs.row;

    m_icon->setBundleURL(row.installed.path);
    m_name->setFullText(row.installed.name);
    // The catalog's developer, even an empty one; the one in the code signature is not used here.
    const std::optional<QString> developer = row.match ? row.match->catalogApp.developer : std::nullopt;
    m_developer->setFullText(developer.value_or(QString()));
    // The line is hidden only when there is no match or the catalog has no developer value.
    m_developer->setVisible(developer.has_value());
    m_chip->setModel(m_inputs.chip);

    if (m_buttons) {
        // Checked on every update, because the match and its slug can change.
        m_buttons->setVisible(showsLibraryButtons(m_inputs));
        m_favourite->setOn(m_inputs.isFavourite);
        m_watch->setOn(m_inputs.isWatching);
    }
}

} // namespace Quillmarten
