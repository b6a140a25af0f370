/*
 * Small building blocks for the detail cards: a secondary-tone label, a wrapped note for empty
 * cards, a helper that stacks a card into its section, a one-pixel divider, a plain-text label and
 * a link button. plainLabel and LinkButton pass their text through OutsideText::shown before
 * showing it. Divider and LinkButton read their colours from the current palette each time they
 * paint, so a light or dark switch reaches them on the next repaint. LinkButton's two size hints
 * and its paintEvent all reckon the symbol's room from symbolSide() and symbolGap, so layout and
 * drawing agree.
 */
#include "Views/Detail/DetailLabels.h"

#include "Views/Common/OutsideText.h"
#include "Views/Common/Palette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace Quillmarten {

SecondaryLabel::SecondaryLabel(const QString &text, QWidget *parent)
    : ToneLabel(text, TextTone::secondary, parent)
{}

// Wraps rather than eliding, so a long note makes the card taller; the 3-pixel top and bottom
// margins match the vertical padding of a DetailRow.
SecondaryLabel *cardNote(const QString &text)
{
    constexpr int verticalPadding = 3;
    auto *note = new SecondaryLabel(text);
    note->setWordWrap(true);
    note->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    return note;
}

void holdCard(QWidget &section, QWidget *card)
{
    // Reuses the section's vertical layout when it already has one, so a second call stacks a
    // further card below the first.
    auto *stack = qobject_cast<QVBoxLayout *>(section.layout());
    if (!stack) {
        stack = new QVBoxLayout(&section);
        stack->setContentsMargins(0, 0, 0, 0);
        // A Maximum vertical policy keeps the section no taller than its card asks for, so spare
        // height in the column is not handed to it.
        section.setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    }
    stack->addWidget(card);
}

Divider::Divider(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent *)
{
    // Faint enough to part entries without boxing them, in light and dark palettes alike.
    constexpr double lineOpacity = 0.15;
    QPainter painter(this);
    painter.fillRect(rect(), Palette::withOpacity(Palette::primaryText(palette()), lineOpacity));
}

QLabel *plainLabel(const QString &text, const QFont &font, QWidget *parent)
{
    // Qt::PlainText is set explicitly, since QLabel's default AutoText would render text that
    // looks like rich text as markup.
    auto *label = new QLabel(OutsideText::shown(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

namespace {

// Pixels between a LinkButton's symbol and its text; both size hints and paintEvent add the same
// gap.
constexpr int symbolGap = 4;

} // namespace

LinkButton::LinkButton(const QString &text, std::optional<Symbol> symbol, const QFont &font, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
{
    setText(OutsideText::shown(text));
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    // Tab focus only: a mouse click does not move focus here, so the dotted focus frame follows
    // keyboard navigation.
    setFocusPolicy(Qt::TabFocus);
    // Maximum lets the button shrink towards minimumSizeHint but never grow past sizeHint, so the
    // clickable area ends with the text.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

int LinkButton::symbolSide() const
{
    // The symbol is a square as tall as a line of the font, and takes no room without a symbol; a
    // 16-pixel line gives a 16 by 16 symbol, plus the 4-pixel gap in the size hints.
    return m_symbol ? QFontMetrics(font()).height() : 0;
}

QSize LinkButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int symbol = m_symbol ? symbolSide() + symbolGap : 0;
    const QMargins margins = contentsMargins();
    // Rounded up, and a pixel to spare: a width rounded down would cut the last letter.
    const int textWidth = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 1;
    // A text advance of 57.3 becomes 58 + 1 = 59 pixels; with a 16-pixel symbol the width is 16 +
    // 4 + 59 plus the left and right margins.
    return QSize(symbol + textWidth + margins.left() + margins.right(),
                 metrics.height() + margins.top() + margins.bottom());
}

QSize LinkButton::minimumSizeHint() const
{
    // Room for the symbol and an ellipsis: a narrow column cuts the text instead of growing.
    const QFontMetrics metrics(font());
    const int symbol = m_symbol ? symbolSide() + symbolGap : 0;
    const QMargins margins = contentsMargins();
    return QSize(symbol + metrics.horizontalAdvance(QStringLiteral("\u2026")) + margins.left() +
                     margins.right(),
                 sizeHint().height());
}

void LinkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = Palette::accent(palette());
    QRect area = contentsRect();
    if (m_symbol) {
        const int side = symbolSide();
        // Centred vertically: in an area 20 pixels high a 16-pixel symbol starts 2 pixels below
        // its top.
        const QRect symbol(area.left(), area.top() + (area.height() - side) / 2, side, side);
        Symbols::paint(painter, QRectF(symbol), *m_symbol, colour);
        // QRect::right() is left + width - 1, hence the +1 before the gap.
        area.setLeft(symbol.right() + 1 + symbolGap);
    }
    const QFontMetrics metrics(font());
    painter.setPen(colour);
    painter.setFont(font());
    // Elided against the width left after the symbol, so the text is cut with an ellipsis instead
    // of drawn over the edge.
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(text(), Qt::ElideRight, area.width()));
    if (hasFocus()) {
        QPen focus(colour, 1, Qt::DotLine);
        painter.setPen(focus);
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset puts the 1-pixel dotted line on pixel centres inside the widget, so
        // antialiasing neither smears it over two pixels nor clips it at the edge.
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

} // namespace Quillmarten
