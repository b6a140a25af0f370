#pragma once

#include "Platform/UserDefaults.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace Quillmarten {

// The folders the scanner searches for applications, kept in the user defaults as standardized
// paths. The settings file holds the list: an add or a removal is applied to the list as the file
// holds it when the change is written, entry by entry, so that a folder added or removed by hand
// or by another copy of the program stays as it was left; the store follows the file's list.
// One store lives for the whole run, on the main thread.
class SourceDirectoryStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<QUrl> directories READ directories NOTIFY directoriesChanged)

public:
    static constexpr qsizetype maxDirectories = 20;
    static QString settingsKey();

    // Loads the stored list; seeds the standard application folders (and saves them) when
    // nothing usable is stored. A stored empty list stays empty. Follows the stored list when it
    // changes in the settings file (a hand edit, another copy), announcing the new list.
    explicit SourceDirectoryStore(UserDefaults &defaults, QObject *parent = nullptr);

    const QList<QUrl> &directories() const { return m_directories; }
    UserDefaults &defaults() const { return m_defaults; }

    // Appends the folders not yet present, in the given order, in their standardized form,
    // until the list holds maxDirectories; announces every append. The settings' list takes the
    // same folders where it stands then.
    void add(const QList<QUrl> &folders);
    // Drops every folder with the same standardized path; announces one change, also when
    // nothing matched. The settings' list loses the same folders where it stands then.
    void remove(const QUrl &folder);

    // "." and ".." resolved, no trailing slash, symbolic links left alone.
    static QString standardizedPath(const QUrl &folder);
    static QStringList standardizedPaths(const QList<QUrl> &folders);
    // The paths of a stored list; none when it holds none that can be read: a value that is no
    // list, or a list of which no entry is a text.
    static std::optional<QStringList> storedPaths(const QJsonValue &value);

Q_SIGNALS:
    void directoriesChanged(const QList<QUrl> &directories);

private:
    static QUrl folderAt(QString path);
    // The list the settings hold, unless they hold none that can be read.
    std::optional<QList<QUrl>> storedDirectories() const;
    void followSettings();
    // Applies `edit` to the settings' list of paths: as the file holds it, or, when it holds none
    // that can be read, the folders in use.
    void editStoredList(std::function<void(QJsonArray &paths)> edit);

    // The settings' list, or the folders in use while the settings hold none that can be read.
    QList<QUrl> m_directories;
    UserDefaults &m_defaults;
};

} // namespace Quillmarten
