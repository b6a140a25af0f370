/*
 * Lays out a symbol pixmap and a secondary-tone label in a row over a rounded fill, and draws the
 * pixmap again whenever the colour or font it was made from changes.
 */
#include "Views/Detail/SymbolBadge.h"

#include "Views/Common/Palette.h"
#include "Views/Detail/ToneLabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <cmath>

namespace Quillmarten {

namespace {

constexpr int symbolSpacing = 6;
constexpr qreal cardRadius = 6;

} // namespace

SymbolBadge::SymbolBadge(Symbol symbol, const QString &text, const QFont &font, Shape shape, QMargins padding,
                         Fill fill, QWidget *parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_shape(shape)
    , m_fill(std::move(fill))
    , m_symbolLabel(new QLabel(this))
    , m_text(new ToneLabel(text, font, TextTone::secondary, this))
{
    setFont(font);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(padding);
    row->setSpacing(symbolSpacing);
    // Beside the first line, also when the text wraps.
    row->addWidget(m_symbolLabel, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    // A card takes the width it is given and its height from the wrapped text; a capsule keeps its
    // content's size.
    if (shape == Shape::roundedCard) {
        m_text->setWordWrap(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    } else {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    drawSymbol();
}

QString SymbolBadge::text() const
{
    return m_text->text();
}

void SymbolBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill(palette()));
    const QRectF area(rect());
    // Half the height makes round ends: a badge 20 pixels tall gets radius 10.
    const qreal radius = m_shape == Shape::capsule ? area.height() / 2 : cardRadius;
    painter.drawRoundedRect(area, radius, radius);
}

void SymbolBadge::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The pixmap has its colour and size baked in, so it must be made again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        drawSymbol();
}

void SymbolBadge::drawSymbol()
{
    // As tall as a line of the text, in the text's colour.
    const qreal side = std::ceil(QFontMetricsF(m_text->font()).height());
    // Both sizes come from the rounded-up side, so a 15.2-pixel line gives a 16-pixel symbol in a
    // 16 by 16 label; the colour is the secondary text of this badge's palette, the same palette
    // the ToneLabel child takes its tone from.
    m_symbolLabel->setPixmap(
        Symbols::pixmap(m_symbol, side, Palette::secondaryText(palette()), devicePixelRatioF()));
    m_symbolLabel->setFixedSize(int(side), int(side));
}

} // namespace Quillmarten
