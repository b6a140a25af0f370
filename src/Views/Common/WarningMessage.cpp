/*
 * Builds a self-deleting plain-text warning box over a chosen window, for the caller to show.
 */
#include "Views/Common/WarningMessage.h"

#include "Views/Common/OutsideText.h"

#include <QApplication>

namespace Quillmarten {

QMessageBox *warningMessage(const QString &text, QWidget *over)
{
    // The parent falls back from `over` to the active modal widget, then to the active window; if
    // all are null, the box is a top-level window of its own.
    if (!over)
        over = QApplication::activeModalWidget();
    if (!over)
        over = QApplication::activeWindow();
    auto *box = new QMessageBox(over);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QApplication::applicationName());
    box->setTextFormat(Qt::PlainText);
    box->setText(OutsideText::shownMultiline(text));
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A plain button: the style's stock icon on it says nothing here.
    box->setDefaultButton(
        box->addButton(QApplication::translate("WarningMessage", "OK"), QMessageBox::AcceptRole));
    return box;
}

} // namespace Quillmarten
