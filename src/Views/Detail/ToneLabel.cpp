#include "Views/Detail/ToneLabel.h"

#include "Views/Common/Palette.h"

#include <QApplication>
#include <QEvent>

namespace Quillmarten {

ToneLabel::ToneLabel(const QString &text, const QFont &font, TextTone tone, QWidget *parent)
    : ToneLabel(text, tone, parent)
{
    setFont(font);
}

ToneLabel::ToneLabel(const QString &text, TextTone tone, QWidget *parent)
    : QLabel(parent)
    , m_tone(tone)
{
    // Names and messages come from bundles and servers: never read them as markup.
    setTextFormat(Qt::PlainText);
    setText(text);
    applyTone();
}

void ToneLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        applyTone();
}

void ToneLabel::applyTone()
{
    applyTextTone(*this, m_tone);
}

void applyTextTone(QWidget &widget, TextTone tone, QPalette::ColorRole role)
{
    // The tone derives from the surroundings, never from the widget's own, already toned palette.
    const QPalette base =
        widget.parentWidget() ? widget.parentWidget()->palette() : QApplication::palette(&widget);
    QColor colour;
    switch (tone) {
    case TextTone::primary:
        colour = Palette::primaryText(base);
        break;
    case TextTone::secondary:
        colour = Palette::secondaryText(base);
        break;
    case TextTone::failure:
        colour = Palette::tint(Palette::Tint::red);
        break;
    }
    // Setting the colour is itself a palette change; stop once it holds.
    if (widget.palette().color(role) == colour)
        return;
    QPalette toned = widget.palette();
    toned.setColor(role, colour);
    widget.setPalette(toned);
}

} // namespace Quillmarten
