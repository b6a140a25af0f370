#include "Views/Detail/ProgressButton.h"

#include "Views/Common/KeyboardFocus.h"
#include "Views/Common/Palette.h"
#include "Views/Detail/ProgressIndicator.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace Quillmarten {

namespace {

constexpr qreal indicatorSide = 14;

} // namespace

ProgressButton::ProgressButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    m_turn.setInterval(ProgressIndicator::frameMilliseconds);
    connect(&m_turn, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % ProgressIndicator::frameCount;
        update();
    });
}

void ProgressButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    updateTurning();
    update();
}

void ProgressButton::paintEvent(QPaintEvent *event)
{
    if (!m_busy) {
        QPushButton::paintEvent(event);
        // The default button wears the style's focus outline all the time; its focus needs a mark
        // of its own.
        if (isDefault()) {
            QPainter painter(this);
            QStyleOptionButton option;
            initStyleOption(&option);
            KeyboardFocus::paintIndicator(
                painter, *this, style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this));
        }
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min<qreal>(indicatorSide, height() - 8);
    // The button is disabled while it works; its faint disabled text colour would hide the turning.
    ProgressIndicator::paint(painter, QRectF(rect()).center(), side, m_step,
                             Palette::secondaryText(palette()));
}

void ProgressButton::showEvent(QShowEvent *event)
{
    QPushButton::showEvent(event);
    updateTurning();
}

void ProgressButton::hideEvent(QHideEvent *event)
{
    QPushButton::hideEvent(event);
    updateTurning();
}

void ProgressButton::updateTurning()
{
    // Only a visible indicator turns; a hidden one costs no timer.
    if (m_busy && isVisible())
        m_turn.start();
    else
        m_turn.stop();
}

} // namespace Quillmarten
