#pragma once

#include "Platform/FileIdentity.h"
#include "Platform/ForgivingJson.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace Quillmarten {

// A settings file that could not be read, at the start or when a change or a hand edit was read
// later.
struct UnreadableSettingsFile
{
    QString path;
    QString reason;
    // Where the file is kept, byte for byte; none when it could not be set aside, so that it
    // stays where it was and nothing is written for the rest of the run.
    std::optional<QString> keptAt;
    // Settings the file held whose values could not be read, by name; they start from their
    // defaults. Every setting that could be read was carried over.
    QStringList lostNames;
    // Some part of the file could not be read even for the names of its settings.
    bool lostUnnamed = false;
    // Nothing of it was read: it could not be opened, is no regular file, or is too large.
    bool unopened = false;
    // What is amiss in it, in the order of the file; the settings were read as though each was
    // mended where that leaves no doubt.
    QList<JsonMistake> mistakes;
    // The file ends before its settings close, at this byte: it was cut short, and whatever came
    // after is lost.
    std::optional<qsizetype> endsEarlyAt;
    // Read while the program ran, after a hand edit: a setting it gave no value to kept the value
    // in use, instead of going back to its default.
    bool whileRunning = false;
    // The settings carried over from it, by name.
    QStringList carried;
    // Switches stored off by UserDefaults::keepOffIfLost().
    QStringList turnedOff;

    bool operator==(const UnreadableSettingsFile &) const = default;

    // Whether the file may have held `key` and gave it no value: it lost a member of that name, a
    // part it could not read even for a name, or whatever came after its end.
    bool mayHaveLost(const QString &key) const;
};

// The settings file on disk. Every change is applied to the file as it stands when it is written,
// under the lock that other copies of the program take too, so that neither a hand edit nor
// another copy's change is ever written over with what this one read earlier. A file that
// cannot be read is never written over: it is kept beside itself under a dated name, and what can
// still be read of it is carried over.
//
// It does the disk work, which may wait on a slow or busy disk, so it is used on one thread other
// than the window's, one call at a time.
class SettingsFile
{
public:
    // A change as the person made it, applied to the settings as the file holds them.
    using Edit = std::function<void(QJsonObject &settings)>;

    // What a call found and did.
    struct Outcome
    {
        // The settings as the file holds them now, or, once they are kept in memory, as they
        // stand there.
        QJsonObject values;
        // Nothing may be written at the file's place for the rest of the run, for `saveFailure`.
        bool inMemory = false;
        // A write was made, or was due and failed.
        bool attempted = false;
        // Why a write failed, or why nothing may be written.
        std::optional<QString> saveFailure;
        // The file could not be read, and was set aside unless `keptAt` is none.
        std::optional<UnreadableSettingsFile> unreadable;
        // What the log should hold, in order.
        QStringList lines;
        // The file read as it stood could not be read; it is taken as such only if it still
        // stands so at a second look, a moment later. Nothing was done.
        bool lookAgain = false;
    };

    // A settings file larger than this is not read: it holds no settings the program wrote.
    static constexpr qint64 maxFileSize = 4 * 1024 * 1024;

    explicit SettingsFile(QString path);

    const QString &path() const { return m_path; }

    // Reads the file at the start of the run.
    Outcome open();
    // Reads the file again when it has changed since it was last read or written. `inUse`: the
    // settings as they were known, which a value the file may have lost keeps.
    Outcome refresh(const QJsonObject &inUse);
    // Applies `edits`, in order, to the settings as the file holds them now, and writes them when
    // they differ from what it holds.
    Outcome commit(const QList<Edit> &edits, const QJsonObject &inUse);

    // Notices of files set aside while the program ran that no window has shown yet: the program
    // may have quit before it could. They are kept beside the settings file.
    QList<UnreadableSettingsFile> untoldNotices() const;
    // The notices of the files kept at `keptAt` have been shown.
    void forgetNotices(const QStringList &keptAt);

    // The texts of a list as the file holds it, leaving out entries of another kind; none for a
    // value that is no list.
    static std::optional<QStringList> textsOf(const QJsonValue &value);
    // Why the settings file at `path` cannot be read, as a start would find it; nothing when it
    // can, or when there is none. Changes nothing.
    static std::optional<QString> unreadableReason(const QString &path);
    // What a settings file holding `settings` reads, in the program's order and layout.
    static QByteArray encode(const QJsonObject &settings);
    // The settings that `bytes` hold, read as a settings file is read, forgiving mistakes.
    static QJsonObject decodeForgiving(const QByteArray &bytes);

private:
    // The file set aside, as it was when it was kept.
    struct KeptFile
    {
        QString path;
        qint64 size = 0;
        QDateTime modified;
        std::optional<QByteArray> contents;
    };

    // Reads the file into `values`; false when nothing may be written at its place from now on, or
    // when `confirmUnreadable` asks for a second look at a file that cannot be read.
    bool read(bool atStart, const QJsonObject &inUse, QJsonObject &values, bool &mustWrite, Outcome &outcome,
              bool confirmUnreadable);
    void write(const QJsonObject &values, Outcome &outcome, const std::function<bool()> &mayPutInPlace);
    void keepNotice(const UnreadableSettingsFile &file);
    QString noticesPath() const;
    QString unreadableLine(const QString &reason) const;

    QString m_path;
    // The file as it was last read or written; none when there was none.
    std::optional<FileIdentity> m_identity;
    bool m_seen = false;
    // A file that could not be read at a look after a hand edit, waiting for a second look.
    bool m_lookingAgain = false;
    std::optional<FileIdentity> m_suspect;
    std::optional<KeptFile> m_kept;
};

} // namespace Quillmarten
