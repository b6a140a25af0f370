/*
 * Draws a row of checkable segments, one per status in allCompatibilityStatuses, as a single
 * outlined control. Each segment is in an exclusive QButtonGroup, with the status's int value as
 * its id, so the group's ids carry the choice both ways. A user's click emits picked, selection
 * reads checkedId back, and setSelection checks a segment by its id. The picker paints the rounded
 * outline and the dividers; each segment paints only its fill and title inside them.
 */
#include "Views/Detail/StatusPicker.h"

#include "Views/Common/KeyboardFocus.h"
#include "Views/Common/Palette.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace Quillmarten {

namespace {

constexpr qreal cornerRadius = 6;
constexpr int segmentPadding = 10;
constexpr int verticalPadding = 4;

// One segment: its title on the control's background, or on the accent colour while chosen.
// The control draws the outline and the dividers around the segments.
class Segment : public QAbstractButton
{
public:
    Segment(const QString &title, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(title);
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // The title's width plus padding on each side: for text 80 pixels wide and a 16-pixel line,
    // that is 100 by 24.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return QSize(metrics.horizontalAdvance(text()) + 2 * segmentPadding,
                     metrics.height() + 2 * verticalPadding);
    }

    // The layout never squeezes a segment below its title, so a title is not clipped in a narrow
    // row.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The end segments keep to the control's rounded corners.
        QPainterPath inside;
        // The parent's rect is inset by 1 pixel and moved into this segment's coordinates, with a
        // radius 1 smaller than the outline's, so an end segment's fill stops inside the outline.
        inside.addRoundedRect(QRectF(parentWidget()->rect()).adjusted(1, 1, -1, -1).translated(-pos()),
                              cornerRadius - 1, cornerRadius - 1);
        painter.setClipPath(inside);
        QColor textColour = Palette::primaryText(palette());
        if (isChecked()) {
            painter.fillRect(rect(), Palette::accent(palette()));
            textColour = palette().color(QPalette::Active, QPalette::HighlightedText);
        } else if (isDown()) {
            painter.fillRect(rect(), Palette::cardFill(palette()));
        }
        // Disabled text is secondary, even on a chosen segment.
        if (!isEnabled())
            textColour = Palette::secondaryText(palette());
        painter.setPen(textColour);
        painter.drawText(rect(), Qt::AlignCenter, text());
        // Drawn last, over the fill.
        KeyboardFocus::paintIndicator(painter, *this, rect());
    }
};

// Any value other than the first two, doesntWork included, gets the last title.
QString segmentTitle(CompatibilityStatus status)
{
    switch (status) {
    case CompatibilityStatus::worksFine:
        return StatusPicker::tr("Works Fine");
    case CompatibilityStatus::someProblems:
        return StatusPicker::tr("Some Problems");
    case CompatibilityStatus::doesntWork:
        break;
    }
    return StatusPicker::tr("Doesn't Work");
}

} // namespace

StatusPicker::StatusPicker(QWidget *parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
{
    // The picker's own label is not shown; assistive technologies still read it.
    setAccessibleName(tr("Status"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // Inside the outline, touching each other: the segments read as one control.
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(1);
    // A stretch of 1 for each segment gives them equal widths.
    for (const CompatibilityStatus status : allCompatibilityStatuses) {
        auto *segment = new Segment(segmentTitle(status), this);
        m_group->addButton(segment, int(status));
        row->addWidget(segment, 1);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // idClicked fires only for clicks, not for setChecked, which is why setSelection emits no
    // picked.
    connect(m_group, &QButtonGroup::idClicked, this,
            [this](int id) { Q_EMIT picked(static_cast<CompatibilityStatus>(id)); });
}

std::optional<CompatibilityStatus> StatusPicker::selection() const
{
    // -1 while no segment is checked.
    const int id = m_group->checkedId();
    if (id < 0)
        return std::nullopt;
    return static_cast<CompatibilityStatus>(id);
}

void StatusPicker::setSelection(std::optional<CompatibilityStatus> status)
{
    if (status) {
        // In the exclusive group, this unchecks whichever segment was checked before.
        segment(*status)->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked; let go of it for a moment to clear it.
    m_group->setExclusive(false);
    for (QAbstractButton *button : m_group->buttons())
        button->setChecked(false);
    m_group->setExclusive(true);
}

void StatusPicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor line = Palette::withOpacity(Palette::primaryText(palette()), 0.25);
    // The half-pixel inset puts the 1-pixel line on whole pixels instead of blurring it across
    // two.
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(outline, cornerRadius, cornerRadius);
    painter.fillPath(shape, palette().color(QPalette::Base));
    painter.setPen(QPen(line, 1));
    painter.drawPath(shape);
    const QList<QAbstractButton *> segments = m_group->buttons();
    // Starting at 1 draws one line fewer than there are segments; each line is centred in the
    // 1-pixel gap that the row's spacing leaves left of a segment.
    for (qsizetype index = 1; index < segments.size(); ++index) {
        const qreal x = segments.at(index)->geometry().left() - 0.5;
        painter.drawLine(QPointF(x, outline.top()), QPointF(x, outline.bottom()));
    }
}

QAbstractButton *StatusPicker::segment(CompatibilityStatus status) const
{
    return m_group->button(int(status));
}

} // namespace Quillmarten
