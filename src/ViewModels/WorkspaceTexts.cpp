/*
 * Builds the translated texts shown around desktop requests: two button titles, a help line and a
 * failure message. The macOS or file-manager wording is chosen when the program is compiled, not
 * at run time. Every text goes through QCoreApplication::translate in the "Workspace" context, and
 * the application name and version fill in its placeholders only after translation, so a
 * translation may move them.
 */
#include "ViewModels/WorkspaceTexts.h"

#include <QCoreApplication>

namespace Quillmarten {

QString showInFileManagerTitle()
{
#if defined(Q_OS_MACOS)
    return QCoreApplication::translate("Workspace", "Show in Finder");
#else
    return QCoreApplication::translate("Workspace", "Show in File Manager");
#endif
}

QString openToUpdateTitle(const QString &appName)
{
#if defined(Q_OS_MACOS)
    return QCoreApplication::translate("Workspace", "Open %1 to Update").arg(appName);
#else
    return QCoreApplication::translate("Workspace", "Open %1 in File Manager").arg(appName);
#endif
}

QString openToUpdateHelp(const QString &appName, const QString &version)
{
#if defined(Q_OS_MACOS)
    // The two-argument arg() fills %1 and %2 in one pass, so a name that itself contains "%2" is
    // left as it is.
    return QCoreApplication::translate("Workspace", "Launch %1 so its updater can install %2")
        .arg(appName, version);
#else
    return QCoreApplication::translate(
               "Workspace",
               "Open the bundle of %1 in the file manager. Its own updater installs %2 when it runs "
               "on a Mac.")
        .arg(appName, version);
#endif
}

QString workspaceFailureMessage(Workspace::Request request, const QString &target)
{
    // Starts empty: a request value that the switch does not name gives only the blank line and
    // the target.
    QString sentence;
    switch (request) {
    case Workspace::Request::openPage:
        sentence = QCoreApplication::translate(
            "Workspace", "Quillmarten couldn\u2019t open this page in a web browser. You can copy its "
                         "address and open it yourself:");
        break;
    case Workspace::Request::revealFile:
        sentence = QCoreApplication::translate(
            "Workspace", "Quillmarten couldn\u2019t show this item in a file manager. You can copy its "
                         "location and open it yourself:");
        break;
    case Workspace::Request::openApplication:
#if defined(Q_OS_MACOS)
        sentence = QCoreApplication::translate(
            "Workspace", "Quillmarten couldn\u2019t open this app. You can copy its location and open it "
                         "yourself:");
#else
        // Off macOS the request opens the bundle's folder, as the button says.
        sentence = QCoreApplication::translate(
            "Workspace", "Quillmarten couldn\u2019t open this app\u2019s folder in a file manager. You can "
                         "copy its location and open it yourself:");
#endif
        break;
    }
    // The blank line sets the target apart so it can be selected alone; revealFile with "/tmp/a"
    // gives the sentence, an empty line, then "/tmp/a".
    return sentence + u"\n\n" + target;
}

} // namespace Quillmarten
