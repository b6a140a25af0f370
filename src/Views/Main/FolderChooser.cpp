#include "Views/Main/FolderChooser.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace Quillmarten {

namespace {

// The folder that holds the folder chosen last; empty before the first choice.
QString &lastChoiceFolder()
{
    static QString folder;
    return folder;
}

QString startingFolder()
{
    const QString last = lastChoiceFolder();
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : QDir::homePath();
}

} // namespace

QList<QUrl> chooseFolders()
{
    QFileDialog dialog;
    prepareFolderDialog(dialog);
    dialog.exec();
    return chosenFolders(dialog);
}

void prepareFolderDialog(QFileDialog &dialog)
{
    // The platform dialogs Qt drives take several items only in file mode, never several folders.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept,
                        QCoreApplication::translate("Quillmarten::FolderChooser", "Add"));
    // Qt's own dialog has no place for a message; its title is where the user reads the purpose.
    dialog.setWindowTitle(QCoreApplication::translate("Quillmarten::FolderChooser",
                                                      "Choose folders to scan for installed apps"));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setDirectory(startingFolder());
    // Directory mode makes the file views single-selection; this is set after the mode for that
    // reason. The dialog accepts a selection of several folders as it is.
    const QList<QAbstractItemView *> views = dialog.findChildren<QAbstractItemView *>();
    for (QAbstractItemView *view : views) {
        if (view->objectName() == u"listView" || view->objectName() == u"treeView")
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
}

QList<QUrl> chosenFolders(const QFileDialog &dialog)
{
    if (dialog.result() != QDialog::Accepted)
        return {};
    const QList<QUrl> chosen = resolvedFolders(dialog.selectedUrls());
    // Where the folder stands, whether it was picked there or its path typed anywhere: the next
    // chooser shows it among its neighbours.
    if (!chosen.isEmpty())
        lastChoiceFolder() = QFileInfo(chosen.constLast().toLocalFile()).absolutePath();
    return chosen;
}

QList<QUrl> resolvedFolders(const QList<QUrl> &folders)
{
    QList<QUrl> resolved;
    resolved.reserve(folders.size());
    for (const QUrl &folder : folders) {
        if (!folder.isLocalFile())
            continue;
        const QFileInfo target(QFileInfo(folder.toLocalFile()).canonicalFilePath());
        if (target.filePath().isEmpty() || !target.isDir())
            continue;
        resolved.append(QUrl::fromLocalFile(target.filePath()));
    }
    return resolved;
}

} // namespace Quillmarten
