#pragma once

#include "Models/DeveloperStatus.h"
#include "Views/Common/Symbols.h"

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace Quillmarten {

// The developer's statement on a release, as the seal beside a verdict badge shows it.
struct VerdictSeal
{
    Symbol symbol;
    QColor colour;

    bool operator==(const VerdictSeal &) const = default;
};

// Only the exact word "supported" counts as support; any other statement is shown as against.
VerdictSeal developerSeal(const DeveloperStatus &statement);

// The round verdict badge: `fill` with the white `glyph` centred in `circle`.
void paintVerdictBadge(QPainter &painter, const QRectF &circle, const QColor &fill, const QString &glyph,
                       qreal glyphPoints);

// The frame of the seal's symbol drawn at `points`: a symbol stands a little taller than its font's
// size.
qreal verdictSealSide(qreal points);

// Where the seal's symbol of `side` goes on `badge`: laid out with its top trailing corner on the
// badge's, then moved `shift` outwards (to the right, or to the left from right to left) and up,
// out over the badge's edge and off its glyph.
// The move does not change the layout.
QRectF verdictSealRect(const QRectF &badge, qreal side, qreal shift, Qt::LayoutDirection direction);

// The seal's symbol in `symbolRect` on a disc of `disc` that reaches `ring` beyond it, so that the
// seal stands off the badge it overlaps.
void paintVerdictSeal(QPainter &painter, const QRectF &symbolRect, qreal ring, const VerdictSeal &seal,
                      const QColor &disc);

} // namespace Quillmarten
