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
// The seal's symbol, drawn at the size an 8-point symbol takes.
constexpr qreal sealSide = 10;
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
    // Room for the seal above and right of the badge on every row, so that the badges of rows
    // with and without a seal line up.
    const int extra = int(std::ceil(sealOffset));
    return QSize(int(badgeSide) + extra, int(badgeSide) + extra);
}

void VerdictBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const QRectF badge(0, sealOffset, badgeSide, badgeSide);
    paintVerdictBadge(painter, badge, colour(), glyph(), glyphPoints);
    if (!m_seal)
        return;
    const QRectF symbol(badge.right() + sealOffset - sealRing - sealSide, badge.top() - sealOffset + sealRing,
                        sealSide, sealSide);
    paintVerdictSeal(painter, symbol, sealRing, *m_seal, Palette::windowBackground(palette()));
}

} // namespace Quillmarten
