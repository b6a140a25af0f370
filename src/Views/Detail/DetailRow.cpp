/*
 * Builds one label-value row of a card: a plain-text name on the left, a gap that takes the spare
 * width, and a right-aligned ElidedLabel value. The spoken name is worked out once in the
 * constructor and set on both the row, exposed as a single static-text element, and its value. The
 * name's colour is taken from the palette at construction and again on each palette change.
 */
#include "Views/Detail/DetailRow.h"

#include "Views/Common/Accessibility.h"
#include "Views/Common/OutsideText.h"
#include "Views/Common/Palette.h"
#include "Views/Detail/ElidedLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace Quillmarten {

namespace {

constexpr int verticalPadding = 3;
constexpr int shortestGap = 8;

} // namespace

DetailRow::DetailRow(const QString &label, const QString &value, QWidget *parent)
    : DetailRow(label, value, std::nullopt, parent)
{}

// With no accessibility text the value is spoken itself, so a "Version" label with value "2.1"
// reads "Version: 2.1".
DetailRow::DetailRow(const QString &label, const QString &value,
                     const std::optional<QString> &accessibilityText, QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(label, this))
    , m_value(new ElidedLabel(value, this))
{
    m_label->setTextFormat(Qt::PlainText);
    m_label->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    layout->setSpacing(0);
    layout->addWidget(m_label, 0, Qt::AlignVCenter);
    // Keeps at least 8 pixels between name and value when the row is narrow.
    layout->addSpacerItem(new QSpacerItem(shortestGap, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(m_value, 1, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    applyPalette();

    // The joined text goes through OutsideText::shown as a whole, so the spoken name gets the same
    // treatment as the shown value.
    const QString spoken = OutsideText::shown(label + u": " + accessibilityText.value_or(value));
    Accessibility::setSingleElement(this, QAccessible::StaticText);
    setAccessibleName(spoken);
    // Keyboard focus lands on the value; it reads the same as the row.
    m_value->setAccessibleName(spoken);
}

QString DetailRow::label() const
{
    return m_label->text();
}

QString DetailRow::value() const
{
    return m_value->fullText();
}

void DetailRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyPalette();
}

void DetailRow::applyPalette()
{
    QPalette secondary = m_label->palette();
    const QColor colour = Palette::secondaryText(palette());
    // Leaves the label's palette alone when its text colour already matches, so repeated palette
    // changes do not set it again.
    if (secondary.color(QPalette::WindowText) == colour)
        return;
    secondary.setColor(QPalette::WindowText, colour);
    m_label->setPalette(secondary);
}

} // namespace Quillmarten
