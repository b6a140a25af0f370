#pragma once

#include "Platform/ForgivingJson.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace Quillmarten {

// The user's settings. Values keep their JSON kind on disk (a Boolean stays a Boolean across
// restarts), so each typed getter can tell "absent" and "another kind" apart from a real value.
// People edit the file by hand, so a file that cannot be read (one stray comma) is never written
// over: it is kept beside itself under a dated name, byte for byte, and the settings go on with
// every member that can still be read of it. Something at the file's place that is no regular
// file (a named pipe, a device, a folder) is never opened: the settings then stay in memory.
// Lives on the main thread.
class UserDefaults : public QObject
{
    Q_OBJECT

public:
    // The program's settings file in the user's configuration folder.
    explicit UserDefaults(QObject *parent = nullptr);
    // A settings file at `filePath` (tests, tools).
    explicit UserDefaults(const QString &filePath, QObject *parent = nullptr);
    ~UserDefaults() override;

    // Settings that start from `fileContents`, read as the settings file is read, and stay in
    // memory: nothing is ever written or locked (fuzzing, where a file per input is too slow).
    static std::unique_ptr<UserDefaults> inMemory(const QByteArray &fileContents, QObject *parent = nullptr);

    // A settings file larger than this is not read: it holds no settings the program wrote.
    static constexpr qint64 maxFileSize = 4 * 1024 * 1024;

    // The process-wide instance; create it on the main thread.
    static UserDefaults &standard();
    // The file the process-wide instance keeps the settings in.
    static QString standardFileName();
    // Why the settings file at `filePath` cannot be read, as the settings would find it at their
    // start; nothing when it can, or when there is none. Changes nothing.
    static std::optional<QString> unreadableReason(const QString &filePath);

    QVariant value(const QString &key) const;
    bool contains(const QString &key) const;

    // Each gives no value when the key is absent or holds another kind. A list gives its texts
    // and leaves out entries of another kind.
    std::optional<bool> boolValue(const QString &key) const;
    std::optional<QString> stringValue(const QString &key) const;
    std::optional<qint64> integerValue(const QString &key) const;
    std::optional<double> doubleValue(const QString &key) const;
    std::optional<QStringList> stringListValue(const QString &key) const;
    std::optional<QVariantMap> mapValue(const QString &key) const;
    // A whole number as the file holds it, also inside a map value; none for another kind.
    static std::optional<qint64> integerOf(const QVariant &value);

    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);

    QString fileName() const;

    // A settings file that could not be read, at the start or when a hand edit was read later.
    struct UnreadableFile
    {
        QString path;
        QString reason;
        // Where the file is kept, byte for byte; none when it could not be set aside, so that
        // it stays where it was and nothing is written for the rest of the run.
        std::optional<QString> keptAt;
        // Settings the file held whose values could not be read, by name; they start from their
        // defaults. Every setting that could be read was carried over.
        QStringList lostNames;
        // Some part of the file could not be read even for the names of its settings.
        bool lostUnnamed = false;
        // Nothing of it was read: it could not be opened, is no regular file, or is too large.
        bool unopened = false;
        // What is amiss in it, in the order of the file; the settings were read as though each
        // was mended where that leaves no doubt.
        QList<JsonMistake> mistakes;
        // The file ends before its settings close, at this byte: it was cut short, and whatever
        // came after is lost.
        std::optional<qsizetype> endsEarlyAt;
        // Read while the program ran, after a hand edit: a setting it gave no value to kept the
        // value in use, instead of going back to its default.
        bool whileRunning = false;
        // The settings carried over from it, by name.
        QStringList carried;
        // Switches stored off by keepOffIfLost().
        QStringList turnedOff;

        // Whether the file may have held `key` and gave it no value: it lost a member of that
        // name, a part it could not read even for a name, or whatever came after its end.
        bool mayHaveLost(const QString &key) const;
    };

    // True when the settings file could not be read at construction: it was set aside, and the
    // settings of this run started from what could still be read of it.
    bool startedFromUnreadableFile() const { return m_unreadableAtStart.has_value(); }
    const std::optional<UnreadableFile> &unreadableAtStart() const { return m_unreadableAtStart; }
    // For a switch whose default must not come back when the file lost its value, because the
    // user may have turned it off: after a start from an unreadable file that may have held
    // `key` and gave it no value (UnreadableFile::mayHaveLost()), stores false under `key` and
    // names it in turnedOff. True when `key` is off for that reason.
    bool keepOffIfLost(const QString &key);

    // Why the settings cannot be saved, while they cannot: changes made meanwhile last only until
    // the program quits, unless a later save succeeds. None while they are saved.
    const std::optional<QString> &saveFailure() const { return m_saveFailure; }

Q_SIGNALS:
    // Queued to the event loop after every write or removal, whatever the key.
    void changed();
    // The settings file could not be read and was set aside (or could not be, and nothing is
    // written for the rest of the run), or a write of it failed and left it as it was (said once
    // while writes keep failing). The line names the file and the reason, for the log. Queued to
    // the event loop, also when it happened during construction.
    void fileTrouble(const QString &line);
    // The settings could not be saved, for `reason` (the system's words); said again only after
    // a save has succeeded since. Queued to the event loop, also when it happened during
    // construction.
    void saveFailed(const QString &reason);
    // A hand edit read while the program runs left the file unreadable: it was set aside, what
    // stands whole in it was taken, and the rest kept the values in use. Queued to the event loop.
    // (A file that could not be read at the start is unreadableAtStart().)
    void unreadableFileRead(const Quillmarten::UserDefaults::UnreadableFile &file);

private:
    explicit UserDefaults(QSettings::SettingsMap values, QObject *parent);

    // The file set aside, as it was when it was kept.
    struct KeptFile
    {
        QString path;
        qint64 size = 0;
        QDateTime modified;
        std::optional<QByteArray> contents;
    };

    // `changed` says whether the settings now differ from what was last saved.
    void didWrite(bool changed);
    void writeThrough();
    // After a save of everything the settings hold: tells a failure, once while saves keep
    // failing, and leaves the settings to be saved again at the next write.
    void noteSave(const std::optional<QString> &failure);
    void announceSaveFailure(const QString &reason);
    // Sets the file aside when it cannot be read, once for the same file. At construction the
    // settings then start from what can still be read of it; later they go on with the values in
    // use, and save them in the file's place.
    void setAsideIfUnreadable(bool atStart);
    // "settings file … could not be read (`reason`)", for the log.
    QString unreadableLine(const QString &reason) const;
    // Something that is no regular file stands at the file's place, for `reason`: it is never
    // opened, and the settings go on with `values` in memory. At construction it is the file
    // that could not be read at start.
    void leaveUnopened(QSettings::SettingsMap values, const QString &reason, bool atStart);
    // Nothing may be written at the file's place for the rest of the run: the settings go on with
    // `values` in memory.
    void stayInMemory(QSettings::SettingsMap values, const QString &line, const QString &reason);
    QSettings::SettingsMap currentValues() const;
    void tell(const QString &line);

    QString m_filePath;
    // Exactly one of the two holds the values.
    std::optional<QSettings> m_settings;
    std::optional<QSettings::SettingsMap> m_memory;
    std::optional<UnreadableFile> m_unreadableAtStart;
    std::optional<KeptFile> m_kept;
    // Changes the file does not hold yet: the settings object writes only when there are some.
    bool m_unsaved = false;
    std::optional<QString> m_saveFailure;
};

} // namespace Quillmarten
