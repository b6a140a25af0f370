#pragma once

#include "Views/Common/Symbols.h"

#include <QAbstractButton>

namespace Quillmarten {

// A borderless button of the sidebar's footer: a symbol and a one-line title at the leading edge,
// stretched across the footer. A title too long for the width is cut at its end; it is drawn as
// plain text, so an "&" in a user name stays an "&". With a menu indicator it shows a small
// arrow at the trailing end.
class AccountButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit AccountButton(QWidget *parent = nullptr);

    Symbol symbol() const { return m_symbol; }
    void setSymbol(Symbol symbol);
    bool showsMenuIndicator() const { return m_menuIndicator; }
    void setShowsMenuIndicator(bool shows);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    Symbol m_symbol = Symbol::personCropCircle;
    bool m_menuIndicator = false;
};

} // namespace Quillmarten
