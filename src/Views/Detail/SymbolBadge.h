#pragma once

#include "Views/Common/Symbols.h"

#include <QMargins>
#include <QWidget>

#include <functional>

class QLabel;

namespace Quillmarten {

class ToneLabel;

// A symbol and a text in the secondary tone on a faint fill: a capsule as wide as its content, or
// a rounded card across the full width whose text wraps.
class SymbolBadge : public QWidget
{
    Q_OBJECT

public:
    enum class Shape
    {
        capsule,     // one line, as wide as its content
        roundedCard, // full width, the text wraps
    };

    // The fill, from the palette the badge is shown with.
    using Fill = std::function<QColor(const QPalette &palette)>;

    SymbolBadge(Symbol symbol, const QString &text, const QFont &font, Shape shape, QMargins padding,
                Fill fill, QWidget *parent = nullptr);

    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void drawSymbol();

    Symbol m_symbol;
    Shape m_shape;
    Fill m_fill;
    QLabel *m_symbolLabel;
    ToneLabel *m_text;
};

} // namespace Quillmarten
