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
    const std::optional<QList<QUrl>> stored = storedDirectories();
    if (stored) {
        m_directories = *stored;
    } else {
        m_directories = {
            QUrl::fromLocalFile(QStringLiteral("/Applications")),
            QUrl::fromLocalFile(QStringLiteral("/System/Applications")),
            QUrl::fromLocalFile(QDir::homePath() + QStringLiteral("/Applications")),
        };
        // Unless another copy or a hand edit has put a list there meanwhile.
        m_defaults.change(
            [seed = QJsonArray::fromStringList(standardizedPaths(m_directories))](QJsonObject &settings) {
                if (!storedPaths(settings.value(settingsKey())))
                    settings.insert(settingsKey(), seed);
            });
    }
    // Every change of the settings, a hand edit and another copy's included.
    connect(&m_defaults, &UserDefaults::changed, this, &SourceDirectoryStore::followSettings);
}

std::optional<QStringList> SourceDirectoryStore::storedPaths(const QJsonValue &value)
{
    // A list keeps its texts when another entry is of the wrong kind; only a list of which
    // nothing can be read gives way, like a value that is no list.
    std::optional<QStringList> texts = UserDefaults::textsOf(value);
    if (!texts || (texts->isEmpty() && !value.toArray().isEmpty()))
        return std::nullopt;
    return texts;
}

std::optional<QList<QUrl>> SourceDirectoryStore::storedDirectories() const
{
    const std::optional<QStringList> stored = storedPaths(m_defaults.jsonValue(settingsKey()));
    if (!stored)
        return std::nullopt;
    QList<QUrl> folders;
    folders.reserve(stored->size());
    for (const QString &path : *stored)
        folders.append(folderAt(path));
    return folders;
}

void SourceDirectoryStore::followSettings()
{
    // The folders in use stay while the settings hold none that can be read; the same folders
    // written otherwise need no new scan.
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

void SourceDirectoryStore::editStoredList(std::function<void(QJsonArray &paths)> edit)
{
    m_defaults.change([edit = std::move(edit), inUse = QJsonArray::fromStringList(
                                                   standardizedPaths(m_directories))](QJsonObject &settings) {
        const QJsonValue stored = settings.value(settingsKey());
        // Entries of another kind stay where the person put them.
        QJsonArray paths = storedPaths(stored) ? stored.toArray() : inUse;
        edit(paths);
        settings.insert(settingsKey(), paths);
    });
}

void SourceDirectoryStore::add(const QList<QUrl> &folders)
{
    const QStringList added = standardizedPaths(folders);
    // Each append is told on its own, from the list in use.
    QSet<QString> present;
    for (const QUrl &folder : std::as_const(m_directories))
        present.insert(standardizedPath(folder));
    for (const QString &path : added) {
        if (m_directories.size() >= maxDirectories)
            break;
        if (present.contains(path))
            continue;
        present.insert(path);
        m_directories.append(QUrl::fromLocalFile(path));
        Q_EMIT directoriesChanged(m_directories);
    }
    editStoredList([added](QJsonArray &paths) {
        QSet<QString> stored;
        qsizetype count = 0;
        for (const QJsonValue &entry : std::as_const(paths)) {
            if (entry.isString()) {
                stored.insert(standardizedPath(folderAt(entry.toString())));
                ++count;
            }
        }
        for (const QString &path : added) {
            if (count >= maxDirectories)
                break;
            if (stored.contains(path))
                continue;
            stored.insert(path);
            paths.append(path);
            ++count;
        }
    });
}

void SourceDirectoryStore::remove(const QUrl &folder)
{
    const QString path = standardizedPath(folder);
    m_directories.removeIf([&](const QUrl &stored) { return standardizedPath(stored) == path; });
    Q_EMIT directoriesChanged(m_directories);
    editStoredList([path](QJsonArray &paths) {
        for (qsizetype i = paths.size() - 1; i >= 0; --i) {
            if (paths.at(i).isString() && standardizedPath(folderAt(paths.at(i).toString())) == path)
                paths.removeAt(i);
        }
    });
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
