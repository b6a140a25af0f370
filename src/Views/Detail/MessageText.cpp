#include "Views/Detail/MessageText.h"

#include "Views/Common/OutsideText.h"

#include <QEvent>
#include <QScrollBar>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace Quillmarten {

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
        m_hfwHeight = static_cast<int>(std::ceil(laidOut.size().height()));
    }
    const int bound = visibleLines * fontMetrics().lineSpacing();
    return std::min(m_hfwHeight, bound) + 2 * frameWidth();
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
