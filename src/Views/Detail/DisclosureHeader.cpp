/*
 * Draws and drives the clickable header of a card or row: a chevron that a QVariantAnimation turns
 * between 0 and 90 degrees, then the title, elided to the remaining width. setExpanded records the
 * state, updates the spoken value of collapsible headers and either animates from the current
 * angle or jumps to the target. A header that cannot collapse takes no focus, refuses clicks in
 * hitButton, draws no chevron and starts expanded. The size hints and paintEvent use the same
 * chevronSide() and spacing, so layout and drawing agree.
 */
#include "Views/Detail/DisclosureHeader.h"

#include "Views/Common/Accessibility.h"
#include "Views/Common/KeyboardFocus.h"
#include "Views/Common/Palette.h"
#include "Views/Common/Symbols.h"
#include "Views/Common/TextStyles.h"
#include "Views/Detail/CollapsibleBody.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace Quillmarten {

namespace {

constexpr qreal spacing = 5;
constexpr qreal expandedAngle = 90;

} // namespace

DisclosureHeader::DisclosureHeader(Kind kind, const QString &title, bool collapsible, QWidget *parent)
    : QAbstractButton(parent)
    , m_kind(kind)
    , m_collapsible(collapsible)
{
    setText(title);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (m_collapsible) {
        setCursor(Qt::PointingHandCursor);
        Accessibility::setSingleElement(this, QAccessible::Button);
    } else {
        setFocusPolicy(Qt::NoFocus);
        Accessibility::setSingleElement(this, QAccessible::Heading);
    }
    // Takes the duration and easing declared with the collapsible body, so the chevron's turn is
    // timed like the body's expansion.
    m_turn.setDuration(int(expansionDuration.count()));
    m_turn.setEasingCurve(expansionEasing);
    // Each animation step stores the angle and repaints; setExpanded stops the animation before
    // starting another, so only one turn runs at a time.
    connect(&m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &angle) {
        m_angle = angle.toReal();
        update();
    });
    // Set without animation: a collapsible header starts closed at 0 degrees, a fixed one open at
    // 90, where no chevron is ever drawn.
    setExpanded(!m_collapsible, false);
}

void DisclosureHeader::setExpanded(bool expanded, bool animate)
{
    if (m_collapsible)
        Accessibility::setValue(this, expanded ? tr("expanded") : tr("collapsed"));
    m_expanded = expanded;
    const qreal target = expanded ? expandedAngle : 0;
    m_turn.stop();
    // Starting from m_angle lets a click during a turn reverse from wherever the chevron is; no
    // animation runs when the angle is already at its target.
    if (animate && m_collapsible && m_angle != target) {
        m_turn.setStartValue(m_angle);
        m_turn.setEndValue(target);
        m_turn.start();
        return;
    }
    m_angle = target;
    update();
}

QFont DisclosureHeader::titleFont() const
{
    // A row title follows the widget's own font; only a card title gets the small, bold,
    // upper-case caption style.
    if (m_kind == Kind::rowTitle)
        return font();
    QFont title = TextStyles::font(TextStyle::caption, QFont::DemiBold);
    title.setCapitalization(QFont::AllUppercase);
    return title;
}

QFont DisclosureHeader::chevronFont() const
{
    return TextStyles::font(TextStyle::caption2, QFont::DemiBold);
}

// The chevron is as tall as the capitals of its font.
qreal DisclosureHeader::chevronSide() const
{
    // Capital height times 1.25, rounded up: a cap height of 8.4 gives 10.5, so an 11-pixel
    // square.
    return std::ceil(QFontMetricsF(chevronFont()).capHeight() * 1.25);
}

QSize DisclosureHeader::sizeHint() const
{
    const QFontMetricsF metrics(titleFont());
    qreal width = metrics.horizontalAdvance(text());
    if (m_collapsible)
        width += chevronSide() + spacing;
    // As tall as the taller of the text line and the chevron.
    const qreal height = std::max(metrics.height(), m_collapsible ? chevronSide() : 0.0);
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

QSize DisclosureHeader::minimumSizeHint() const
{
    // Only the chevron and its gap are required, so the title may elide down to nothing.
    return QSize(m_collapsible ? int(chevronSide() + spacing) : 0, sizeHint().height());
}

bool DisclosureHeader::hitButton(const QPoint &position) const
{
    // A non-collapsible header refuses every position, so clicks on it never emit clicked.
    return m_collapsible && QAbstractButton::hitButton(position);
}

void DisclosureHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = Palette::secondaryText(palette());
    const QRectF bounds = rect();

    qreal x = 0;
    if (m_collapsible) {
        const qreal side = chevronSide();
        // The chevron is a square centred vertically at the left edge.
        const QRectF chevron(0, (bounds.height() - side) / 2, side, side);
        painter.save();
        // Rotates about the chevron's centre (translate there, rotate, translate back), so the
        // right-pointing symbol turns down in place.
        painter.translate(chevron.center());
        painter.rotate(m_angle);
        painter.translate(-chevron.center());
        Symbols::paint(painter, chevron, Symbol::chevronRight, colour);
        painter.restore();
        x = chevron.right() + spacing;
    }

    const QFont title = titleFont();
    painter.setFont(title);
    painter.setPen(colour);
    const QRectF textRect(x, 0, bounds.width() - x, bounds.height());
    // The title is cut at its end to the width left after the chevron and gap.
    const QString shown = QFontMetricsF(title).elidedText(text(), Qt::ElideRight, textRect.width());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);

    KeyboardFocus::paintIndicator(painter, *this, rect());
}

void DisclosureHeader::changeEvent(QEvent *event)
{
    // A font change alters the size hints, which depend on the title and chevron fonts;
    // updateGeometry makes the layout ask for them again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QAbstractButton::changeEvent(event);
}

} // namespace Quillmarten
