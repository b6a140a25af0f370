#pragma once

#include "Platform/Workspace.h"

#include <QString>

namespace Quillmarten {

// The command that shows an application bundle in the file manager, named for the file manager
// of the system the program runs on.
QString showInFileManagerTitle();

// The button of an application whose own updater installs its newer `version`. Where the desktop
// runs a bundle (macOS) it launches the application; elsewhere the same request opens the bundle's
// folder in the file manager, and the button says that instead.
QString openToUpdateTitle(const QString &appName);
QString openToUpdateHelp(const QString &appName, const QString &version);

// What a window says when the desktop could not carry out a request: one sentence, followed by
// the address or path on a line of its own, so that the user can copy it.
QString workspaceFailureMessage(Workspace::Request request, const QString &target);

} // namespace Quillmarten
