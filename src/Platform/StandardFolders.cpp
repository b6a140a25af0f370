/*
 * Builds the absolute folders the program uses from Qt's standard locations and, for logs, from
 * the environment, appending the program's folder name where the folder is the program's own.
 * Every public method routes the system's answer through orTemporary, so an empty answer becomes
 * the temporary folder instead of a relative path.
 */
#include "Platform/StandardFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace Quillmarten {

namespace {

QString orTemporary(const QString &folder)
{
    // An empty answer means the system named no folder; any other is normalised, so a trailing
    // slash or "/./" is not carried into the joined path.
    return folder.isEmpty() ? StandardFolders::temporary() : QDir::cleanPath(folder);
}

QString programFolderIn(const QString &folder)
{
    return orTemporary(folder) + u'/' + StandardFolders::programFolderName();
}

QString libraryHome()
{
#if defined(Q_OS_MACOS)
    const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    return home.isEmpty() ? QString() : home + QStringLiteral("/Library");
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#endif
}

// Qt 6.4 knows no state location, so this follows the XDG rule directly: an absolute
// $XDG_STATE_HOME, else ~/.local/state.
QString stateHome()
{
#if defined(Q_OS_MACOS)
    const QString library = libraryHome();
    return library.isEmpty() ? QString() : library + QStringLiteral("/Logs");
#else
    const QString fromEnvironment = qEnvironmentVariable("XDG_STATE_HOME");
    if (QDir::isAbsolutePath(fromEnvironment))
        return fromEnvironment;
    const QString home = qEnvironmentVariable("HOME");
    // A relative or unset HOME gives an empty answer, which logs() turns into the temporary folder
    // plus the program folder name.
    if (!QDir::isAbsolutePath(home))
        return {};
    return home + QStringLiteral("/.local/state");
#endif
}

} // namespace

QString StandardFolders::programFolderName()
{
    return QStringLiteral("Quillmarten");
}

QString StandardFolders::applicationSupport()
{
    // ~/Library/Application Support on macOS.
    return programFolderIn(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

QString StandardFolders::caches()
{
    return programFolderIn(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation));
}

QString StandardFolders::logs()
{
    return programFolderIn(stateHome());
}

QString StandardFolders::library()
{
    return orTemporary(libraryHome());
}

QString StandardFolders::temporary()
{
    return QDir::cleanPath(QDir::tempPath());
}

} // namespace Quillmarten
