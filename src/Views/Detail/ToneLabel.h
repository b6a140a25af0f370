#pragma once

#include <QFont>
#include <QLabel>

namespace Quillmarten {

// How strongly a sheet's text stands out: the regular text colour, the quieter secondary one, or
// red for a failure.
enum class TextTone
{
    primary,
    secondary,
    failure,
};

// Colours the text of `widget` in `tone`, taken from the palette of its surroundings: a label's
// text is its WindowText, a text view's its Text.
void applyTextTone(QWidget &widget, TextTone tone, QPalette::ColorRole role = QPalette::WindowText);

// A line or paragraph of plain text in one text style and tone. It keeps its tone when the
// palette changes, and wraps when asked to.
class ToneLabel : public QLabel
{
    Q_OBJECT

public:
    ToneLabel(const QString &text, const QFont &font, TextTone tone, QWidget *parent = nullptr);
    // In the font it inherits.
    ToneLabel(const QString &text, TextTone tone, QWidget *parent = nullptr);

    TextTone tone() const { return m_tone; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyTone();

    TextTone m_tone;
};

} // namespace Quillmarten
