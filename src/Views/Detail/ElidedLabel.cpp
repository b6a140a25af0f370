#include "Views/Detail/ElidedLabel.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

namespace Quillmarten {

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
    QString line = text;
    line.replace(u'\n', u' ').replace(u'\r', u' ');
    if (line == m_fullText && text == toolTip())
        return;
    m_fullText = line;
    setToolTip(text);
    updateGeometry();
    elide();
}

QString ElidedLabel::textToCopy() const
{
    const QString selected = selectedText();
    if (!m_elided || selected.isEmpty())
        return selected;
    const int start = selectionStart();
    if (start + selected.size() < QLabel::text().size())
        return selected;
    return m_fullText.mid(start);
}

QSize ElidedLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    return QSize(fontMetrics().horizontalAdvance(m_fullText) + margins.left() + margins.right() +
                     2 * margin(),
                 QLabel::sizeHint().height());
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
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ContentsRectChange) {
        updateGeometry();
        elide();
    }
}

void ElidedLabel::elide()
{
    const int available = contentsRect().width() - 2 * margin();
    const QString shown = fontMetrics().elidedText(m_fullText, Qt::ElideRight, std::max(available, 0));
    m_elided = shown != m_fullText;
    if (shown != QLabel::text())
        setText(shown);
}

} // namespace Quillmarten
