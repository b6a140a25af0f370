#include "Views/Detail/VerdictBadge.h"

#include "Views/Common/Accessibility.h"
#include "Views/Common/Palette.h"
#include "Views/Common/VerdictBadgePainting.h"

#include <QPainter>

#include <cmath>

namespace Quillmarten {

namespace {

constexpr qreal badgeSide = 16;
constexpr qreal glyphPoints = 9;
// The seal symbol's font size.
constexpr qreal sealPoints = 8;
// The seal sits this far right of and above the badge's top trailing corner.
constexpr qreal sealOffset = 3;
// The window-coloured ring that sets the seal off from the badge.
constexpr qreal sealRing = 1;

} // namespace

VerdictBadge::VerdictBadge(std::optional<CommunityResult> verdict,
                           const std::optional<DeveloperStatus> &developer, QWidget *parent)
    : QWidget(parent)
    , m_verdict(verdict)
{
    if (developer)
        m_seal = developerSeal(*developer);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
    Accessibility::setHidden(this);
}

QColor VerdictBadge::colour() const
{
    return Palette::verdictColor(m_verdict, Palette::VerdictSurface::cell);
}

QString VerdictBadge::glyph() const
{
    return Palette::verdictGlyph(m_verdict, Palette::VerdictSurface::cell).value_or(QString());
}

QSize VerdictBadge::sizeHint() const
{
    // Room for the seal and its ring above and right of the badge on every row, so that the
    // badges of rows with and without a seal line up.
    const int extra = int(std::ceil(sealOffset + sealRing));
    return QSize(int(badgeSide) + extra, int(badgeSide) + extra);
}

QRectF VerdictBadge::badgeRect() const
{
    const qreal room = sizeHint().height() - badgeSide;
    return QRectF(layoutDirection() == Qt::RightToLeft ? room : 0, room, badgeSide, badgeSide);
}

std::optional<QRectF> VerdictBadge::sealDiscRect() const
{
    if (!m_seal)
        return std::nullopt;
    return verdictSealRect(badgeRect(), verdictSealSide(sealPoints), sealOffset, layoutDirection())
        .adjusted(-sealRing, -sealRing, sealRing, sealRing);
}

void VerdictBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    paintVerdictBadge(painter, badgeRect(), colour(), glyph(), glyphPoints);
    if (const std::optional<QRectF> disc = sealDiscRect())
        paintVerdictSeal(painter, disc->adjusted(sealRing, sealRing, -sealRing, -sealRing), sealRing, *m_seal,
                         Palette::windowBackground(palette()));
}

} // namespace Quillmarten
