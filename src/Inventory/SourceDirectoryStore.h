#pragma once

#include "Platform/UserDefaults.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace Quillmarten {

// The folders the scanner searches for applications, kept in the user defaults as standardized
// paths. One store lives for the whole run, on the main thread.
class SourceDirectoryStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<QUrl> directories READ directories NOTIFY directoriesChanged)

public:
    static constexpr qsizetype maxDirectories = 20;
    static QString settingsKey();

    // Loads the stored list; seeds the standard application folders (and saves them) when
    // nothing usable is stored. A stored empty list stays empty. Follows the stored list when it
    // changes in the settings file (a hand edit), announcing the new list.
    explicit SourceDirectoryStore(UserDefaults &defaults, QObject *parent = nullptr);

    const QList<QUrl> &directories() const { return m_directories; }
    UserDefaults &defaults() const { return m_defaults; }

    // Appends the folders not yet present, in the given order, in their standardized form,
    // until the list holds maxDirectories; announces every append, then saves (also when nothing
    // was appended).
    void add(const QList<QUrl> &folders);
    // Drops every folder with the same standardized path; announces one change and saves, also
    // when nothing matched.
    void remove(const QUrl &folder);
    // Writes the standardized paths of the list, in order.
    void save();

    // "." and ".." resolved, no trailing slash, symbolic links left alone.
    static QString standardizedPath(const QUrl &folder);
    static QStringList standardizedPaths(const QList<QUrl> &folders);

Q_SIGNALS:
    void directoriesChanged(const QList<QUrl> &directories);

private:
    static QUrl folderAt(QString path);
    // The list the settings hold, unless they hold none that can be read.
    std::optional<QList<QUrl>> storedDirectories() const;
    void followSettings();
    void seed();

    QList<QUrl> m_directories;
    UserDefaults &m_defaults;
};

} // namespace Quillmarten
