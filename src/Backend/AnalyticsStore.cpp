#include "Backend/AnalyticsStore.h"

#include "Platform/RealtimeDatabase.h"
#include "Platform/UserDefaults.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QUuid>

namespace Quillmarten {

AnalyticsStore::~AnalyticsStore() = default;

QString UserDefaultsAnalyticsStore::installIDKey()
{
    return QStringLiteral("analytics.installID");
}

QString UserDefaultsAnalyticsStore::firstLaunchRecordedKey()
{
    return QStringLiteral("analytics.firstLaunchRecorded");
}

QString UserDefaultsAnalyticsStore::reportedOSKeysKey()
{
    return QStringLiteral("analytics.reportedOSKeys");
}

QString UserDefaultsAnalyticsStore::reportedAppVersionsKey()
{
    return QStringLiteral("analytics.reportedAppVersions");
}

UserDefaultsAnalyticsStore::UserDefaultsAnalyticsStore(UserDefaults &defaults)
    : m_defaults(defaults)
{}

QString UserDefaultsAnalyticsStore::installID()
{
    // The identifier is a segment of a counter path; one the database would refuse would lose
    // every launch update of this installation, so it counts as none.
    const auto usable = [](const std::optional<QString> &id) {
        return id && !id->contains(u'/') && !RealtimeDatabase::invalidPathReason(*id);
    };
    // A settings file set aside for a mistake hands its identifier on with the other settings
    // that can still be read of it.
    const std::optional<QString> stored = m_defaults.stringValue(installIDKey());
    if (usable(stored))
        return *stored;
    const QString made = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // Another copy of the program may have made one meanwhile: the file keeps the first.
    m_defaults.change([made, usable](QJsonObject &settings) {
        const QJsonValue present = settings.value(installIDKey());
        if (!usable(present.isString() ? std::optional(present.toString()) : std::nullopt))
            settings.insert(installIDKey(), made);
    });
    return made;
}

bool UserDefaultsAnalyticsStore::firstLaunchRecorded() const
{
    return m_defaults.boolValue(firstLaunchRecordedKey()).value_or(false);
}

void UserDefaultsAnalyticsStore::setFirstLaunchRecorded(bool recorded)
{
    m_defaults.setValue(firstLaunchRecordedKey(), recorded);
}

QSet<QString> UserDefaultsAnalyticsStore::reportedOSKeys() const
{
    return stringSet(reportedOSKeysKey());
}

void UserDefaultsAnalyticsStore::setReportedOSKeys(const QSet<QString> &keys)
{
    setStringSet(reportedOSKeysKey(), keys);
}

QSet<QString> UserDefaultsAnalyticsStore::reportedAppVersions() const
{
    return stringSet(reportedAppVersionsKey());
}

void UserDefaultsAnalyticsStore::setReportedAppVersions(const QSet<QString> &versions)
{
    setStringSet(reportedAppVersionsKey(), versions);
}

QSet<QString> UserDefaultsAnalyticsStore::stringSet(const QString &key) const
{
    const QStringList list = m_defaults.stringListValue(key).value_or(QStringList());
    return QSet<QString>(list.begin(), list.end());
}

void UserDefaultsAnalyticsStore::setStringSet(const QString &key, const QSet<QString> &values)
{
    // What another copy of the program counted meanwhile stays counted: only what this one added
    // and took out changes the stored list.
    const QSet<QString> before = stringSet(key);
    QStringList added = (values - before).values();
    added.sort();
    const QSet<QString> removed = before - values;
    m_defaults.change([key, added, removed](QJsonObject &settings) {
        QJsonArray entries;
        QSet<QString> present;
        for (const QJsonValue &entry : settings.value(key).toArray()) {
            if (entry.isString() && removed.contains(entry.toString()))
                continue;
            entries.append(entry);
            if (entry.isString())
                present.insert(entry.toString());
        }
        for (const QString &entry : added) {
            if (!present.contains(entry))
                entries.append(entry);
        }
        settings.insert(key, entries);
    });
}

} // namespace Quillmarten
