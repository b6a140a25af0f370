/*
 * Paints the sidebar footer button by hand from one set of fixed metrics: a faint tint on hover or
 * press, a symbol at the leading edge, an optional down arrow at the trailing edge, and the title
 * cut with an ellipsis to whatever width is left between them. The size hints add up the same
 * paddings, gaps and sides that paintEvent lays out, so the two always agree. That is why changing
 * the indicator calls updateGeometry as well as update, while changing the symbol, which keeps its
 * size, only repaints.
 */
#include "Views/Main/AccountButton.h"

#include "Views/Common/KeyboardFocus.h"
#include "Views/Common/Palette.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace Quillmarten {

namespace {

// Pixel metrics shared by both size hints and the painting; changing one moves the layout and the
// hint together.
constexpr qreal horizontalPadding = 4;
constexpr qreal verticalPadding = 4;
constexpr qreal symbolSide = 16;
constexpr qreal symbolGap = 6;
constexpr qreal indicatorSide = 8;
constexpr qreal indicatorGap = 6;
constexpr qreal cornerRadius = 5;

} // namespace

AccountButton::AccountButton(QWidget *parent)
    : QAbstractButton(parent)
{
    // Without this attribute no HoverEnter or HoverLeave events arrive, and the hover tint would
    // never appear.
    setAttribute(Qt::WA_Hover);
    // A click leaves the focus where it was; Tab still reaches the button.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AccountButton::setSymbol(Symbol symbol)
{
    if (m_symbol == symbol)
        return;
    m_symbol = symbol;
    update();
}

void AccountButton::setShowsMenuIndicator(bool shows)
{
    if (m_menuIndicator == shows)
        return;
    m_menuIndicator = shows;
    updateGeometry();
    update();
}

QSize AccountButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // For example, a title 60 px wide gives 4 + 4 + 16 + 6 + 60 = 90 px, and 104 px with the menu
    // arrow (6 + 8 more).
    qreal width = 2 * horizontalPadding + symbolSide + symbolGap + metrics.horizontalAdvance(text());
    if (m_menuIndicator)
        width += indicatorGap + indicatorSide;
    // The taller of the symbol and a text line, plus padding above and below: a 17 px line gives
    // 17 + 8 = 25 px.
    const qreal height = std::max(symbolSide, metrics.height()) + 2 * verticalPadding;
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

QSize AccountButton::minimumSizeHint() const
{
    const QFontMetricsF metrics(font());
    // The minimum leaves room for only an ellipsis, so in a narrow footer the title can shrink
    // down to "…" while the symbol and arrow keep their full size.
    qreal width =
        2 * horizontalPadding + symbolSide + symbolGap + metrics.horizontalAdvance(QStringLiteral("\u2026"));
    if (m_menuIndicator)
        width += indicatorGap + indicatorSide;
    return QSize(int(std::ceil(width)), sizeHint().height());
}

bool AccountButton::event(QEvent *event)
{
    // The tint depends on underMouse() at paint time, and entering or leaving does not repaint on
    // its own.
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
        update();
    return QAbstractButton::event(event);
}

void AccountButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    if (isDown() || underMouse()) {
        painter.setPen(Qt::NoPen);
        // A pressed button gets twice the hover tint: 14% against 7% of the primary text colour.
        painter.setBrush(Palette::withOpacity(Palette::primaryText(palette()), isDown() ? 0.14 : 0.07));
        painter.drawRoundedRect(area, cornerRadius, cornerRadius);
    }

    const QColor colour = isEnabled() ? Palette::primaryText(palette()) : Palette::secondaryText(palette());
    const QRectF symbolRect(area.left() + horizontalPadding, area.center().y() - symbolSide / 2, symbolSide,
                            symbolSide);
    // Enabled, the symbol takes the accent colour; disabled, it takes the same secondary colour as
    // the title.
    Symbols::paint(painter, symbolRect, m_symbol, isEnabled() ? Palette::accent(palette()) : colour);

    // The trailing edge is used up from the right: first the arrow with its gap, then the title
    // gets what remains.
    qreal right = area.right() - horizontalPadding;
    if (m_menuIndicator) {
        QStyleOption indicator;
        indicator.initFrom(this);
        indicator.rect =
            QRectF(right - indicatorSide, area.center().y() - indicatorSide / 2, indicatorSide, indicatorSide)
                .toRect();
        indicator.palette.setColor(QPalette::ButtonText, Palette::secondaryText(palette()));
        indicator.palette.setColor(QPalette::WindowText, Palette::secondaryText(palette()));
        style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &indicator, &painter, this);
        right -= indicatorSide + indicatorGap;
    }

    const QRectF textRect(symbolRect.right() + symbolGap, area.top(),
                          std::max(0.0, right - symbolRect.right() - symbolGap), area.height());
    painter.setPen(colour);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, textRect.width()));

    // Painted last so the focus mark lies over the tint, symbol and text.
    KeyboardFocus::paintIndicator(painter, *this, rect());
}

} // namespace Quillmarten
