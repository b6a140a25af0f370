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
    painter.setFont(TextStyles::systemFont(glyphPoints, QFont::Bold));
    painter.setPen(Palette::tint(Palette::Tint::white));
    painter.drawText(circle, Qt::AlignCenter, glyph);
}

void paintVerdictSeal(QPainter &painter, const QRectF &symbolRect, qreal ring, const VerdictSeal &seal,
                      const QColor &disc)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(disc);
    painter.drawEllipse(symbolRect.adjusted(-ring, -ring, ring, ring));
    Symbols::paint(painter, symbolRect, seal.symbol, seal.colour);
}

} // namespace Quillmarten
