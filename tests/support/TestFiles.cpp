/*
 * File helpers for tests that report failure as empty bytes or false rather than by throwing.
 */
#include "TestFiles.h"

#include <QDir>
#include <QFile>

namespace Quillmarten {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing file and an empty file both give empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Small writes only reach the disk at the flush, where a full disk shows.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() &&
           file.flush();
}

bool useXdgFoldersUnder(const QString &root)
{
    for (const char *variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        // Each folder takes its variable's name in lower case, such as xdg_config_home under root.
        const QString folder = QDir(root).filePath(QString::fromLatin1(variable).toLower());
        if (!QDir().mkpath(folder))
            return false;
        // Set only after its folder exists; a failed mkpath returns early, leaving the variables
        // already set changed.
        qputenv(variable, folder.toUtf8());
    }
    return true;
}

} // namespace Quillmarten
