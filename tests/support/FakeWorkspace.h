#pragma once

#include "Platform/Workspace.h"

#include <QList>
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

} // namespace Quillmarten
