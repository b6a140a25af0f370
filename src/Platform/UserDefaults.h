#pragma once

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
// over: it is moved aside beside itself under a dated name, kept byte for byte, and the settings
// go on without it. Lives on the main thread.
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

    // The process-wide instance; create it on the main thread.
    static UserDefaults &standard();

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

    // True when the settings file could not be read at construction: it was set aside, and the
    // settings of this run started from the defaults.
    bool startedFromUnreadableFile() const { return m_startedFromUnreadableFile; }
    // The text the set-aside file gives `key`, when the file was set aside at construction and
    // a member of that name holding a text can be picked out of it despite the fault elsewhere.
    // For a value that must outlive one mistake in the file, as the identity of the installation.
    std::optional<QString> stringInSetAsideFile(const QString &key) const;

Q_SIGNALS:
    // Queued to the event loop after every write or removal, whatever the key.
    void changed();
    // The settings file could not be read and was moved aside (or could not be, and nothing is
    // written for the rest of the run), or a write of it failed and left it as it was (said once
    // while writes keep failing). The line names the file and the reason, for the log. Queued to
    // the event loop, also when it happened during construction.
    void fileTrouble(const QString &line);

private:
    explicit UserDefaults(QSettings::SettingsMap values, QObject *parent);

    // `changed` says whether the settings now differ from what was last saved.
    void didWrite(bool changed);
    void writeThrough();
    // Moves the file aside when it cannot be read. At construction the settings then start from
    // the defaults; later they go on with the values in use, saved in the file's place.
    void setAsideIfUnreadable(bool atStart);
    QSettings::SettingsMap currentValues() const;
    void tell(const QString &line);

    // Exactly one of the two holds the values.
    std::optional<QSettings> m_settings;
    std::optional<QSettings::SettingsMap> m_memory;
    bool m_startedFromUnreadableFile = false;
    QString m_setAsideFile;
    // Changes the file does not hold yet: the settings object writes only when there are some.
    bool m_unsaved = false;
    bool m_writeFailing = false;
};

} // namespace Quillmarten
