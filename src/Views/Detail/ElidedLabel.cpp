#include "Views/Detail/ElidedLabel.h"

#include "Views/Common/OutsideText.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>

namespace Quillmarten {

namespace {

// In characters.
constexpr int longestPreferredLine = 80;

} // namespace

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent)
    : QLabel(parent)
{
    // Values come from bundles and the catalog: never read as markup.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString &text)
{
    // One line: a line break in a value would otherwise make the row taller.
    const QString line = OutsideText::shown(text);
    const QString help = OutsideText::helpText(text);
    if (line == m_fullText && help == toolTip())
        return;
    m_fullText = line;
    setToolTip(help);
    updateGeometry();
    elide();
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    if (mode == m_elideMode)
        return;
    m_elideMode = mode;
    elide();
}

void ElidedLabel::setTone(TextTone tone)
{
    m_tone = tone;
    applyTextTone(*this, tone);
}

QString ElidedLabel::textToCopy() const
{
    const QString selected = selectedText();
    if (!m_elided || selected.isEmpty())
        return selected;
    const QString shown = QLabel::text();
    const qsizetype start = selectionStart();
    const qsizetype end = start + selected.size();
    if (ellipsisPosition() < start || ellipsisPosition() >= end)
        return selected;
    // The ellipsis stands for the part that was cut: the copy takes it from the whole text.
    return m_fullText.mid(start, m_fullText.size() - start - (shown.size() - end));
}

qsizetype ElidedLabel::ellipsisPosition() const
{
    const QString shown = QLabel::text();
    switch (m_elideMode) {
    case Qt::ElideLeft:
        return 0;
    case Qt::ElideMiddle: {
        qsizetype same = 0;
        while (same < shown.size() && same < m_fullText.size() && shown.at(same) == m_fullText.at(same))
            ++same;
        return same;
    }
    case Qt::ElideRight:
    case Qt::ElideNone:
        break;
    }
    return shown.size() - 1;
}

QSize ElidedLabel::sizeHint() const
{
    // The whole text, up to the width of a long line as a wrapping label takes it: a value of
    // thousands of characters would otherwise ask its window to be as wide.
    const QFontMetrics metrics = fontMetrics();
    const int text =
        std::min(metrics.horizontalAdvance(m_fullText), longestPreferredLine * metrics.averageCharWidth());
    const QMargins margins = contentsMargins();
    return QSize(text + margins.left() + margins.right() + 2 * margin(), QLabel::sizeHint().height());
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("\u2026")) + margins.left() + margins.right(),
                 QLabel::minimumSizeHint().height());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::keyPressEvent(QKeyEvent *event)
{
    if (m_elided && event->matches(QKeySequence::Copy)) {
        if (const QString copied = textToCopy(); !copied.isEmpty())
            QGuiApplication::clipboard()->setText(copied);
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void ElidedLabel::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_elided) {
        QLabel::contextMenuEvent(event);
        return;
    }
    // The label's own menu would copy the cut text.
    QMenu menu(this);
    QAction *copy =
        menu.addAction(tr("&Copy"), this, [this] { QGuiApplication::clipboard()->setText(textToCopy()); });
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(hasSelectedText());
    QAction *selectAll =
        menu.addAction(tr("Select All"), this, [this] { setSelection(0, QLabel::text().size()); });
    selectAll->setShortcut(QKeySequence::SelectAll);
    menu.exec(event->globalPos());
    event->accept();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (m_tone && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange))
        applyTextTone(*this, *m_tone);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ContentsRectChange) {
        updateGeometry();
        elide();
    }
}

void ElidedLabel::elide()
{
    const int available = contentsRect().width() - 2 * margin();
    const QString shown = fontMetrics().elidedText(m_fullText, m_elideMode, std::max(available, 0));
    m_elided = shown != m_fullText;
    if (shown != QLabel::text())
        setText(shown);
}

} // namespace Quillmarten
