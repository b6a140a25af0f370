#pragma once

#include "Platform/SettingsFile.h"

#include <QFileSystemWatcher>
#include <QFutureWatcher>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace Quillmarten {

// The user's settings, with the settings file as the one source of what the person set. A change
// is made as the change the person made (a folder added, one removed, a switch set): the values in
// use take it at once, and it is then applied to the file as it stands at that moment, so that a
// hand edit or another copy of the program is never written over with an older copy of a value.
// What the file says is followed as soon as it changes, and told through `changed`.
//
// Values keep their JSON kind on disk (a Boolean stays a Boolean across restarts), so each typed
// getter can tell "absent" and "another kind" apart from a real value. People edit the file by
// hand, so a file that cannot be read (one stray comma) is never written over: it is kept beside
// itself under a dated name, byte for byte, and the settings go on with every member that can
// still be read of it. Something at the file's place that is no regular file (a named pipe, a
// device, a folder) is never opened: the settings then stay in memory.
//
// The file is read and written off the window's thread, one step at a time. Lives on the main
// thread.
class UserDefaults : public QObject
{
    Q_OBJECT

public:
    using UnreadableFile = UnreadableSettingsFile;
    // A change as the person made it: applied at once to the settings in use, and again to the
    // settings as the file holds them when it is written. It must depend on nothing but what it
    // captured and the settings it is handed, and may run on another thread.
    using Edit = SettingsFile::Edit;

    // The program's settings file in the user's configuration folder.
    explicit UserDefaults(QObject *parent = nullptr);
    // A settings file at `filePath` (tests, tools).
    explicit UserDefaults(const QString &filePath, QObject *parent = nullptr);
    // Ends once every change made is in the file, or has failed.
    ~UserDefaults() override;

    // Settings that start from `fileContents`, read as the settings file is read, and stay in
    // memory: nothing is ever written or locked (fuzzing, where a file per input is too slow).
    static std::unique_ptr<UserDefaults> inMemory(const QByteArray &fileContents, QObject *parent = nullptr);

    // A settings file larger than this is not read: it holds no settings the program wrote.
    static constexpr qint64 maxFileSize = SettingsFile::maxFileSize;

    // The process-wide instance; create it on the main thread. Every change made to it is in the
    // file before the process ends normally.
    static UserDefaults &standard();
    // The file the process-wide instance keeps the settings in.
    static QString standardFileName();
    // Why the settings file at `filePath` cannot be read, as the settings would find it at their
    // start; nothing when it can, or when there is none. Changes nothing.
    static std::optional<QString> unreadableReason(const QString &filePath);

    QVariant value(const QString &key) const;
    // The value as the file holds it; undefined when the key is absent.
    QJsonValue jsonValue(const QString &key) const { return m_values.value(key); }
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
    // The texts of a list as the file holds it, leaving out entries of another kind; none for
    // a value that is no list.
    static std::optional<QStringList> textsOf(const QJsonValue &value)
    {
        return SettingsFile::textsOf(value);
    }

    // Sets one value whole: a switch, a text, a window's frame. A list whose entries the person
    // adds and removes one by one is changed through change(), entry by entry.
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);
    // Applies `edit` to the settings in use at once, and to the file as it stands when the change
    // is written.
    void change(Edit edit);

    // Ends once every change made so far is in the file or has failed, and what the file said
    // then has been taken.
    void flush();

    QString fileName() const;

    // True when the settings file could not be read at construction: it was set aside, and the
    // settings of this run started from what could still be read of it.
    bool startedFromUnreadableFile() const { return m_unreadableAtStart.has_value(); }
    const std::optional<UnreadableFile> &unreadableAtStart() const { return m_unreadableAtStart; }
    // For a switch whose default must not come back when the file lost its value, because the
    // user may have turned it off: after a start from an unreadable file that may have held
    // `key` and gave it no value (UnreadableFile::mayHaveLost()), stores false under `key` and
    // names it in turnedOff. True when `key` is off for that reason.
    bool keepOffIfLost(const QString &key);

    // Files set aside while the program ran whose notice no window has shown yet, oldest first:
    // also those of an earlier run that ended before it could show them.
    const QList<UnreadableFile> &untoldNotices() const { return m_untold; }
    // A window has shown the notice of `file`.
    void noticeTold(const UnreadableFile &file);

    // Why the settings cannot be saved, while they cannot: changes made meanwhile last only until
    // the program quits, unless a later save succeeds. None while they are saved.
    const std::optional<QString> &saveFailure() const { return m_saveFailure; }

Q_SIGNALS:
    // Queued to the event loop after every change made here, whatever the key, and whenever the
    // file came to hold other settings.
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
    enum class Step
    {
        commit,
        refresh,
        forgetNotices,
    };
    struct Job
    {
        quint64 id = 0;
        Step step = Step::commit;
        qsizetype editsSent = 0;
        QFutureWatcher<SettingsFile::Outcome> *watcher = nullptr;
    };

    explicit UserDefaults(QJsonObject values, QObject *parent);

    // Starts the next step the file needs, unless one runs.
    void startNextStep();
    void takeOutcome(quint64 id);
    void noteOutcome(const SettingsFile::Outcome &outcome, Step step, qsizetype editsSent);
    // The values in use: the file's with the changes not yet in it.
    void takeValues(QJsonObject stored);
    // Nothing is written at the file's place for the rest of the run.
    void stayInMemory();
    void announceSaveFailure(const QString &reason);
    void watchFile();
    void tell(const QString &line);
    void announceChange();

    QString m_filePath;
    // None once the settings are kept in memory only.
    std::unique_ptr<SettingsFile> m_file;
    // The file's one thread: its steps never overlap.
    QThreadPool m_thread;
    // The settings as the file held them at the last step, or as they stand in memory.
    QJsonObject m_stored;
    // m_stored with m_pending applied: what the getters read.
    QJsonObject m_values;
    // Changes made here that the file does not hold yet, oldest first.
    QList<Edit> m_pending;
    bool m_commitWanted = false;
    bool m_refreshWanted = false;
    QStringList m_toldKeptAt;
    std::optional<Job> m_job;
    quint64 m_nextJob = 0;
    QFileSystemWatcher m_watcher;
    // A hand edit is read once the file has stood still for a moment: an editor that writes in
    // steps is not caught half-way.
    QTimer m_settle;
    std::optional<UnreadableFile> m_unreadableAtStart;
    QList<UnreadableFile> m_untold;
    std::optional<QString> m_saveFailure;
};

} // namespace Quillmarten
