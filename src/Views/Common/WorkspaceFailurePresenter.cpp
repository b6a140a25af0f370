#include "Views/Common/WorkspaceFailurePresenter.h"

#include "ViewModels/WorkspaceTexts.h"
#include "Views/Common/OutsideText.h"

#include <QApplication>
#include <QMessageBox>

namespace Quillmarten {

WorkspaceFailurePresenter::WorkspaceFailurePresenter(Workspace &workspace, QObject *parent)
    : QObject(parent)
{
    connect(&workspace, &Workspace::failed, this, &WorkspaceFailurePresenter::present);
}

void WorkspaceFailurePresenter::present(Workspace::Request request, const QString &target)
{
    // A sheet in front (the sign-in sheet's links) is the window the user is looking at.
    QWidget *front = QApplication::activeModalWidget();
    if (!front)
        front = QApplication::activeWindow();
    auto *box = new QMessageBox(front);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QApplication::applicationName());
    // The address or path comes from outside (a catalog slug, a bundle's name): never markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(OutsideText::shownMultiline(workspaceFailureMessage(request, target)));
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A plain button: the style's stock icon on it says nothing here.
    box->setDefaultButton(box->addButton(tr("OK"), QMessageBox::AcceptRole));
    m_message = box;
    box->open();
}

} // namespace Quillmarten
