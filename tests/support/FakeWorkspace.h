#pragma once

#include "Platform/Workspace.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace Quillmarten {

// Records what the program asked of the desktop; every request succeeds unless told otherwise.
class FakeWorkspace : public Workspace
{
public:
    bool succeeds = true;
    QList<QUrl> openedURLs;
    QStringList revealedFiles;
    QStringList openedApplications;

protected:
    bool tryOpenURL(const QUrl &url) override
    {
        openedURLs.append(url);
        return succeeds;
    }

    bool tryRevealFile(const QString &path) override
    {
        revealedFiles.append(path);
        return succeeds;
    }

    bool tryOpenApplication(const QString &bundlePath) override
    {
        openedApplications.append(bundlePath);
        return succeeds;
    }
};

// Asks workspace for the kind of request a failure names, as the program would; true when done.
inline bool sendRequest(Workspace &workspace, Workspace::Request request, const QString &target)
{
    switch (request) {
    case Workspace::Request::openPage:
        return workspace.openURL(QUrl(target));
    case Workspace::Request::revealFile:
        return workspace.revealFile(target);
    case Workspace::Request::openApplication:
        return workspace.openApplication(target);
    }
    return false;
}

} // namespace Quillmarten
