/*
 * Shows Qt's save dialog over the active window, starting at the suggested name in the home
 * folder; an empty answer, as on cancel, becomes no location.
 */
#include "Views/Main/FileSaveDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

namespace Quillmarten {

std::optional<QString> FileSaveDialog::chooseSaveLocation(const QString &suggestedName)
{
    const QString chosen = QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(),
                                                        QDir::home().filePath(suggestedName));
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

} // namespace Quillmarten
