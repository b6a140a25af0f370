/*
 * Draws a spinner of spokes, either as a widget of its own or through the static paint that other
 * widgets, such as a busy button, call with their own step. A timer advances the step and repaints
 * while the widget is shown: showEvent starts it and hideEvent stops it.
 */
#include "Views/Detail/ProgressIndicator.h"

#include "Views/Common/Palette.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Quillmarten {

ProgressIndicator::ProgressIndicator(qreal side, QWidget *parent)
    : QWidget(parent)
    , m_side(side)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_turn.setInterval(frameMilliseconds);
    connect(&m_turn, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % frameCount;
        update();
    });
}

QSize ProgressIndicator::sizeHint() const
{
    // Rounded up, so that a fractional side is never clipped.
    const int side = int(std::ceil(m_side));
    return {side, side};
}

void ProgressIndicator::paint(QPainter &painter, const QPointF &centre, qreal side, int step,
                              const QColor &colour)
{
    const qreal outer = side / 2;
    const qreal inner = outer * 0.45;
    QPen pen(colour, std::max<qreal>(1.5, side / 9), Qt::SolidLine, Qt::RoundCap);
    for (int spoke = 0; spoke < frameCount; ++spoke) {
        // The spoke at `step` is solid; those behind it fade out.
        const int age = (step % frameCount - spoke + frameCount) % frameCount;
        QColor shade = colour;
        // Age counts the frames since a spoke was brightest. At step 3, spoke 1 has age 2 and
        // keeps 0.8 of the alpha; spoke 4 has age 11, and since 1 − 11/10 falls below the floor,
        // it keeps 0.15.
        shade.setAlphaF(colour.alphaF() * std::max(0.15, 1.0 - age / qreal(frameCount - 2)));
        pen.setColor(shade);
        painter.setPen(pen);
        // Spoke 0 points straight up because Qt's y axis runs down; the higher spokes follow
        // clockwise.
        const qreal angle = 2 * M_PI * spoke / frameCount - M_PI / 2;
        const QPointF direction(std::cos(angle), std::sin(angle));
        painter.drawLine(centre + direction * inner, centre + direction * outer);
    }
}

void ProgressIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Shrinks to fit when the layout makes the widget smaller than its side.
    const qreal side = std::min<qreal>(m_side, std::min(width(), height()));
    paint(painter, QRectF(rect()).center(), side, m_step, Palette::secondaryText(palette()));
}

void ProgressIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_turn.start();
}

void ProgressIndicator::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_turn.stop();
}

} // namespace Quillmarten
