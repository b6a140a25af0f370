#include "Views/Common/WorkspaceFailurePresenter.h"

#include "ViewModels/WorkspaceTexts.h"
#include "Views/Common/WarningMessage.h"

namespace Quillmarten {

WorkspaceFailurePresenter::WorkspaceFailurePresenter(Workspace &workspace, QObject *parent)
    : QObject(parent)
{
    connect(&workspace, &Workspace::failed, this, &WorkspaceFailurePresenter::present);
}

void WorkspaceFailurePresenter::present(Workspace::Request request, const QString &target)
{
    // The address or path comes from outside (a catalog slug, a bundle's name): never markup.
    m_message = warningMessage(workspaceFailureMessage(request, target));
    m_message->open();
}

} // namespace Quillmarten
