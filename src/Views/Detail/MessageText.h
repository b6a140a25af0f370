#pragma once

#include "Views/Detail/ToneLabel.h"

#include <QTextEdit>

namespace Quillmarten {

// A message that may come from outside, such as a server's refusal, in a sheet: plain text in one
// text style and tone, wrapped to the width it is given (inside a word when one word is wider),
// that the mouse and the keyboard can select and copy. It is as tall as its text up to
// `visibleLines` whole lines; a longer message scrolls, so that the sheet around it never outgrows
// the screen. Without a frame or a background it looks like a label; with the keyboard focus it is
// marked as focused.
class MessageText : public QTextEdit
{
    Q_OBJECT

public:
    static constexpr int visibleLines = 10;

    MessageText(const QFont &font, TextTone tone, QWidget *parent = nullptr);

    // Shows `text` as plain text, with its line breaks; the controls that would draw boxes or
    // reorder it are taken out. It never takes markup for markup, unlike QTextEdit::setText.
    void setText(const QString &text);
    QString text() const { return toPlainText(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void applyTone();
    void forgetHeight();

    TextTone m_tone;
    // The last height worked out, and the width it was for.
    mutable int m_hfwWidth = -1;
    mutable int m_hfwHeight = 0;
};

} // namespace Quillmarten
