#include "Views/Detail/MessageText.h"

#include "Views/Common/KeyboardFocus.h"
#include "Views/Common/OutsideText.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace Quillmarten {

namespace {

// The height of the first `count` lines of `document` as it is laid out, or of all of it when it
// has no more. The lines are as tall as the layout makes them, not a whole number of pixels each:
// a bound of so many font heights would cut the last line shown.
int heightOfLines(QTextDocument &document, int count)
{
    const QAbstractTextDocumentLayout *layout = document.documentLayout();
    int counted = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *lines = block.layout();
        const qreal top = layout->blockBoundingRect(block).top();
        for (int line = 0; line < lines->lineCount(); ++line) {
            if (++counted == count)
                return static_cast<int>(std::ceil(top + lines->lineAt(line).rect().bottom()));
        }
    }
    return static_cast<int>(std::ceil(document.size().height()));
}

} // namespace

MessageText::MessageText(const QFont &font, TextTone tone, QWidget *parent)
    : QTextEdit(parent)
    , m_tone(tone)
{
    setFont(font);
    setReadOnly(true);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A stop of Tab, so that the keys alone can select and copy the message; the wheel scrolls
    // it without taking the focus from the field the user types in.
    setFocusPolicy(Qt::StrongFocus);
    setTabChangesFocus(true);
    // A server writes addresses and tokens as one long word: it breaks where it must.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Where a label would stand, in the sheet's own background.
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred));
    applyTone();
}

void MessageText::setText(const QString &text)
{
    const QString shown = OutsideText::shownMultiline(text);
    if (shown == toPlainText())
        return;
    setPlainText(shown);
    forgetHeight();
}

int MessageText::heightForWidth(int width) const
{
    if (width != m_hfwWidth) {
        QTextDocument laidOut;
        laidOut.setDefaultFont(font());
        laidOut.setDefaultTextOption(document()->defaultTextOption());
        laidOut.setDocumentMargin(document()->documentMargin());
        laidOut.setPlainText(toPlainText());
        laidOut.setTextWidth(std::max(0, width - 2 * frameWidth()));
        m_hfwWidth = width;
        m_hfwHeight = heightOfLines(laidOut, visibleLines);
    }
    return m_hfwHeight + 2 * frameWidth();
}

QSize MessageText::sizeHint() const
{
    // The width comes from the sheet; the hint only says how tall that width makes the text.
    const int width = std::max(minimumSizeHint().width(), this->width());
    return QSize(width, heightForWidth(width));
}

QSize MessageText::minimumSizeHint() const
{
    // Room for a few characters beside the scroll bar, and one line.
    const int width = verticalScrollBar()->sizeHint().width() + 4 * fontMetrics().averageCharWidth();
    return QSize(width + 2 * frameWidth(), fontMetrics().lineSpacing() + 2 * frameWidth());
}

void MessageText::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::ParentChange:
        applyTone();
        break;
    case QEvent::FontChange:
    case QEvent::StyleChange:
        forgetHeight();
        break;
    default:
        break;
    }
}

void MessageText::paintEvent(QPaintEvent *event)
{
    QTextEdit::paintEvent(event);
    // The text cursor alone is a hair at the start of a line: the style's focus mark covers the
    // message shown. It is light enough to read through, where an outline would cover the first
    // and the last letters of every line, which stand at the very edge.
    QPainter painter(viewport());
    KeyboardFocus::paintIndicator(painter, *this, viewport()->rect());
}

void MessageText::focusInEvent(QFocusEvent *event)
{
    QTextEdit::focusInEvent(event);
    viewport()->update();
}

void MessageText::focusOutEvent(QFocusEvent *event)
{
    QTextEdit::focusOutEvent(event);
    viewport()->update();
}

void MessageText::scrollContentsBy(int dx, int dy)
{
    QTextEdit::scrollContentsBy(dx, dy);
    // Scrolling moves what is drawn already, the focus mark with it; it is drawn anew in place.
    if (hasFocus())
        viewport()->update();
}

void MessageText::applyTone()
{
    applyTextTone(*this, m_tone, QPalette::Text);
}

void MessageText::forgetHeight()
{
    m_hfwWidth = -1;
    updateGeometry();
}

} // namespace Quillmarten
