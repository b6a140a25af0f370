#pragma once

#include "Views/Common/Symbols.h"
#include "Views/Detail/ToneLabel.h"

#include <QAbstractButton>
#include <QLabel>

#include <optional>

namespace Quillmarten {

// Plain text (never read as markup) in the secondary colour, which follows the palette.
class SecondaryLabel : public ToneLabel
{
    Q_OBJECT

public:
    explicit SecondaryLabel(const QString &text, QWidget *parent = nullptr);
};

// The thin line between two entries of a card.
class Divider : public QWidget
{
    Q_OBJECT

public:
    explicit Divider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A line of secondary text that stands in a card for entries it has none of.
SecondaryLabel *cardNote(const QString &text);

// Makes `card` the whole of `section`, which keeps what the card shows and how it is left.
void holdCard(QWidget &section, QWidget *card);

// A label for text that may come from outside: always plain text.
QLabel *plainLabel(const QString &text, const QFont &font, QWidget *parent = nullptr);

// A link in the accent colour, with an optional symbol before its text, cut at its end when the
// column is narrower than the text. It only reports the click; its owner decides what opens.
class LinkButton : public QAbstractButton
{
    Q_OBJECT

public:
    LinkButton(const QString &text, std::optional<Symbol> symbol, const QFont &font,
               QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int symbolSide() const;

    std::optional<Symbol> m_symbol;
};

} // namespace Quillmarten
