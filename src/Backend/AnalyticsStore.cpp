#include "Backend/AnalyticsStore.h"

#include "Platform/RealtimeDatabase.h"
#include "Platform/UserDefaults.h"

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
    m_defaults.setValue(installIDKey(), made);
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
    m_defaults.setValue(key, QStringList(values.begin(), values.end()));
}

} // namespace Quillmarten
