/*
 * Sizes and paints the verdict capsule from its model. layout() measures the glyph and text in
 * bold and demibold versions of the widget's font, and it is recomputed for the size hint and for
 * each paint, so a new model or font shows once the geometry is updated. The widget keeps a fixed
 * size equal to that hint.
 */
#include "Views/Common/VerdictChip.h"

#include "Views/Common/Accessibility.h"
#include "Views/Common/Palette.h"
#include "Views/Common/TextStyles.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace Quillmarten {

namespace {

// Spacing around the content and between the glyph and the text; the fill is the verdict colour at
// this opacity.
constexpr qreal horizontalPadding = 9;
constexpr qreal verticalPadding = 3;
constexpr qreal glyphSpacing = 4;
constexpr qreal fillOpacity = 0.16;

} // namespace

VerdictChip::VerdictChip(QWidget *parent)
    : VerdictChip(VerdictChipModel(), parent)
{}

VerdictChip::VerdictChip(const VerdictChipModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setFont(TextStyles::font(TextStyle::caption));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Accessibility::setSingleElement(this, QAccessible::StaticText);
    setAccessibleName(m_model.accessibilityLabel);
}

void VerdictChip::setModel(const VerdictChipModel &model)
{
    // An equal model costs no relayout or repaint.
    if (model == m_model)
        return;
    m_model = model;
    setAccessibleName(m_model.accessibilityLabel);
    updateGeometry();
    update();
}

VerdictChip::Layout VerdictChip::layout() const
{
    Layout layout;
    layout.glyphFont = font();
    layout.glyphFont.setWeight(QFont::Bold);
    layout.textFont = font();
    layout.textFont.setWeight(QFont::DemiBold);
    const QFontMetricsF glyphMetrics(layout.glyphFont);
    const QFontMetricsF textMetrics(layout.textFont);

    // Both rectangles share one line height, the taller of text and glyph, so their vertical
    // centres line up.
    const qreal lineHeight = std::max(textMetrics.height(), m_model.glyph ? glyphMetrics.height() : 0.0);
    qreal x = horizontalPadding;
    if (m_model.glyph) {
        layout.glyph = QRectF(x, verticalPadding, glyphMetrics.horizontalAdvance(*m_model.glyph), lineHeight);
        x = layout.glyph.right() + glyphSpacing;
    }
    layout.text = QRectF(x, verticalPadding, textMetrics.horizontalAdvance(m_model.text), lineHeight);
    // Example: a glyph 8 wide and text 60 wide put the glyph at 9 to 17 and the text at 21 to 81,
    // for a width of 90; a line height of 14 gives a height of 20.
    layout.size = QSize(int(std::ceil(layout.text.right() + horizontalPadding)),
                        int(std::ceil(lineHeight + 2 * verticalPadding)));
    return layout;
}

QSize VerdictChip::sizeHint() const
{
    return layout().size;
}

QSize VerdictChip::minimumSizeHint() const
{
    return sizeHint();
}

void VerdictChip::paintEvent(QPaintEvent *)
{
    const Layout chip = layout();
    const QColor colour = Palette::verdictColor(m_model.result, Palette::VerdictSurface::chip);
    // Centred in whatever height the layout gives, so the capsule never stretches.
    const QRectF capsule(0, (height() - chip.size.height()) / 2.0, chip.size.width(), chip.size.height());

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::withOpacity(colour, fillOpacity));
    const qreal radius = capsule.height() / 2;
    painter.drawRoundedRect(capsule, radius, radius);

    painter.setPen(colour);
    // The layout's rectangles start at the capsule's corner, so they move with it.
    const QPointF offset = capsule.topLeft();
    if (m_model.glyph) {
        painter.setFont(chip.glyphFont);
        painter.drawText(chip.glyph.translated(offset), Qt::AlignCenter, *m_model.glyph);
    }
    painter.setFont(chip.textFont);
    painter.drawText(chip.text.translated(offset), Qt::AlignVCenter | Qt::AlignLeft, m_model.text);
}

void VerdictChip::changeEvent(QEvent *event)
{
    // The size hint depends on the font, so a font change must be reported to the layout.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

} // namespace Quillmarten
