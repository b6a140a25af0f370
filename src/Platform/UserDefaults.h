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

    // The process-wide instance; create it on the main thread.
    static UserDefaults &standard();

    QVariant value(const QString &key) const;
    bool contains(const QString &key) const;

    // Each gives no value when the key is absent or holds another kind.
    std::optional<bool> boolValue(const QString &key) const;
    std::optional<QString> stringValue(const QString &key) const;
    std::optional<qint64> integerValue(const QString &key) const;
    std::optional<double> doubleValue(const QString &key) const;
    std::optional<QStringList> stringListValue(const QString &key) const;
    std::optional<QVariantMap> mapValue(const QString &key) const;

    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);

    QString fileName() const;

Q_SIGNALS:
    // Queued to the event loop after every write or removal, whatever the key.
    void changed();

private:
    explicit UserDefaults(QSettings::SettingsMap values, QObject *parent);

    void didWrite();

    // Exactly one of the two holds the values.
    std::optional<QSettings> m_settings;
    std::optional<QSettings::SettingsMap> m_memory;
};

} // namespace Quillmarten
