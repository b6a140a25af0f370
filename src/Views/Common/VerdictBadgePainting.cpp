/*
 * Paints the round verdict badge and the developer's seal that overlaps it. developerSeal picks
 * the seal's symbol and colour, verdictSealSide and verdictSealRect place it, and paintVerdictSeal
 * draws it over a disc.
 */
#include "Views/Common/VerdictBadgePainting.h"

#include "Views/Common/Palette.h"
#include "Views/Common/TextStyles.h"

#include <QPainter>

namespace Quillmarten {

VerdictSeal developerSeal(const DeveloperStatus &statement)
{
    if (statement.status == u"supported")
        return {Symbol::checkmarkSealFill, Palette::tint(Palette::Tint::green)};
    return {Symbol::xmarkSealFill, Palette::tint(Palette::Tint::red)};
}

void paintVerdictBadge(QPainter &painter, const QRectF &circle, const QColor &fill, const QString &glyph,
                       qreal glyphPoints)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(circle);
    // The pen, brush and font set here stay set on the painter after the call.
    painter.setFont(TextStyles::systemFont(glyphPoints, QFont::Bold));
    painter.setPen(Palette::tint(Palette::Tint::white));
    painter.drawText(circle, Qt::AlignCenter, glyph);
}

qreal verdictSealSide(qreal points)
{
    // An 11 point seal takes a 12 point frame.
    return points * 12 / 11;
}

QRectF verdictSealRect(const QRectF &badge, qreal side, qreal shift, Qt::LayoutDirection direction)
{
    // Right to left, the trailing corner is the left one, and outwards is to the left.
    if (direction == Qt::RightToLeft)
        return QRectF(badge.left() - shift, badge.top() - shift, side, side);
    // Example: a badge from 0 to 20 with side 12 and shift 3 gives a seal at x 11, y -3, reaching
    // 3 past the badge's right and top edges.
    return QRectF(badge.right() - side + shift, badge.top() - shift, side, side);
}

void paintVerdictSeal(QPainter &painter, const QRectF &symbolRect, qreal ring, const VerdictSeal &seal,
                      const QColor &disc)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(disc);
    // The disc is drawn first and grows by `ring` on every side, so the symbol lands on top of it.
    painter.drawEllipse(symbolRect.adjusted(-ring, -ring, ring, ring));
    Symbols::paint(painter, symbolRect, seal.symbol, seal.colour);
}

} // namespace Quillmarten
