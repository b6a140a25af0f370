#include "Inventory/SourceDirectoryStore.h"

#include <QDir>
#include <QSet>

namespace Quillmarten {

QString SourceDirectoryStore::settingsKey()
{
    return QStringLiteral("sourceDirectories");
}

SourceDirectoryStore::SourceDirectoryStore(UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    // A list keeps its texts when another entry is of the wrong kind; only a list of which
    // nothing can be read gives way to the standard folders, like a value that is no list.
    const std::optional<QList<QUrl>> stored = storedDirectories();
    if (stored)
        m_directories = *stored;
    else
        seed();
    // A hand edit of the settings file is read at the settings' next save, while the program runs.
    connect(&m_defaults, &UserDefaults::changed, this, &SourceDirectoryStore::followSettings);
}

std::optional<QList<QUrl>> SourceDirectoryStore::storedDirectories() const
{
    // A list keeps its texts when another entry is of the wrong kind; only a list of which
    // nothing can be read gives way, like a value that is no list.
    const std::optional<QStringList> stored = m_defaults.stringListValue(settingsKey());
    if (!stored || (stored->isEmpty() && !m_defaults.value(settingsKey()).toList().isEmpty()))
        return std::nullopt;
    QList<QUrl> folders;
    folders.reserve(stored->size());
    for (const QString &path : *stored)
        folders.append(folderAt(path));
    return folders;
}

void SourceDirectoryStore::followSettings()
{
    // The folders in use stay while the settings hold none that can be read: they are saved
    // again at their next change.
    const std::optional<QList<QUrl>> stored = storedDirectories();
    if (!stored || standardizedPaths(*stored) == standardizedPaths(m_directories))
        return;
    m_directories = *stored;
    Q_EMIT directoriesChanged(m_directories);
}

QUrl SourceDirectoryStore::folderAt(QString path)
{
    // Leading slashes beyond the first name the same folder here, but the URL conversion
    // would read "//name/..." as a network share (or, with "@SSL", a web folder) and move
    // part of the path into the host.
    qsizetype extra = 0;
    while (extra + 1 < path.size() && path.at(extra) == u'/' && path.at(extra + 1) == u'/')
        ++extra;
    path.remove(0, extra);
    return QUrl::fromLocalFile(path);
}

void SourceDirectoryStore::seed()
{
    m_directories = {
        QUrl::fromLocalFile(QStringLiteral("/Applications")),
        QUrl::fromLocalFile(QStringLiteral("/System/Applications")),
        QUrl::fromLocalFile(QDir::homePath() + QStringLiteral("/Applications")),
    };
    save();
}

void SourceDirectoryStore::add(const QList<QUrl> &folders)
{
    QSet<QString> present;
    for (const QUrl &folder : std::as_const(m_directories))
        present.insert(standardizedPath(folder));

    for (const QUrl &folder : folders) {
        if (m_directories.size() >= maxDirectories)
            break;
        const QString path = standardizedPath(folder);
        if (present.contains(path))
            continue;
        present.insert(path);
        m_directories.append(QUrl::fromLocalFile(path));
        Q_EMIT directoriesChanged(m_directories);
    }
    save();
}

void SourceDirectoryStore::remove(const QUrl &folder)
{
    const QString path = standardizedPath(folder);
    m_directories.removeIf([&](const QUrl &stored) { return standardizedPath(stored) == path; });
    Q_EMIT directoriesChanged(m_directories);
    save();
}

void SourceDirectoryStore::save()
{
    m_defaults.setValue(settingsKey(), standardizedPaths(m_directories));
}

QStringList SourceDirectoryStore::standardizedPaths(const QList<QUrl> &folders)
{
    QStringList paths;
    paths.reserve(folders.size());
    for (const QUrl &folder : folders)
        paths.append(standardizedPath(folder));
    return paths;
}

QString SourceDirectoryStore::standardizedPath(const QUrl &folder)
{
    const QString path = folder.isLocalFile() ? folder.toLocalFile() : folder.path(QUrl::FullyDecoded);
    return QDir::cleanPath(path);
}

} // namespace Quillmarten
