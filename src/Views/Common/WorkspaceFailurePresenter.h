#pragma once

#include "Platform/Workspace.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>

namespace Quillmarten {

// Tells the user, over the window in front, what the desktop could not open: a page, a bundle to
// show or an application. The address or path in the message can be selected and copied. One
// presenter serves every window that shares the workspace.
class WorkspaceFailurePresenter : public QObject
{
    Q_OBJECT

public:
    explicit WorkspaceFailurePresenter(Workspace &workspace, QObject *parent = nullptr);

    // The message shown last, while it is open.
    QMessageBox *message() const { return m_message; }

private:
    void present(Workspace::Request request, const QString &target);

    QPointer<QMessageBox> m_message;
};

} // namespace Quillmarten
