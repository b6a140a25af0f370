#pragma once

#include <QList>
#include <QUrl>

#include <functional>

class QFileDialog;

namespace Quillmarten {

// Asks the user for folders to scan for applications; empty when the user cancels. Windows take
// one of these so that tests can answer in place of the dialog.
using FolderChooser = std::function<QList<QUrl>()>;

// The one folder chooser of the program. Shows the dialog modal for the whole application and
// returns when it closes: the chosen folders in the dialog's order, each resolved to the folder
// it leads to, or nothing when the user cancels.
QList<QUrl> chooseFolders();

// Sets `dialog` up as the chooser shows it: folders only, several at once, "Add" as its button,
// open at the folder that holds the folder chosen last in this run of the program, or at the home
// folder (never the folder the program happened to be started from).
void prepareFolderDialog(QFileDialog &dialog);
// What a closed dialog gives: its folders resolved when it was accepted, otherwise nothing. The
// next dialog opens where the last of them stands.
QList<QUrl> chosenFolders(const QFileDialog &dialog);
// Each folder's canonical form, with every symbolic link on its path followed. What does not
// lead to an existing folder is left out.
QList<QUrl> resolvedFolders(const QList<QUrl> &folders);

} // namespace Quillmarten
