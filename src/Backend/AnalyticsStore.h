#pragma once

#include <QSet>
#include <QString>

namespace Quillmarten {

class UserDefaults;

// What this installation has already counted, so that the installation, each macOS release and
// each program version are counted once.
class AnalyticsStore
{
public:
    virtual ~AnalyticsStore();

    // Made and kept on first read.
    virtual QString installID() = 0;
    virtual bool firstLaunchRecorded() const = 0;
    virtual void setFirstLaunchRecorded(bool recorded) = 0;
    virtual QSet<QString> reportedOSKeys() const = 0;
    virtual void setReportedOSKeys(const QSet<QString> &keys) = 0;
    virtual QSet<QString> reportedAppVersions() const = 0;
    virtual void setReportedAppVersions(const QSet<QString> &versions) = 0;
};

// The bookkeeping in the user's settings, one key per property ("analytics.…").
class UserDefaultsAnalyticsStore : public AnalyticsStore
{
public:
    explicit UserDefaultsAnalyticsStore(UserDefaults &defaults);

    // The keys of the settings, one per property.
    static QString installIDKey();
    static QString firstLaunchRecordedKey();
    static QString reportedOSKeysKey();
    static QString reportedAppVersionsKey();

    // A stored identifier is returned as it is; without one, or when the stored one cannot be a
    // segment of a database path, a new upper-case UUID is stored.
    QString installID() override;
    bool firstLaunchRecorded() const override;
    void setFirstLaunchRecorded(bool recorded) override;
    // Empty when the key is absent or holds anything but a list of texts.
    QSet<QString> reportedOSKeys() const override;
    void setReportedOSKeys(const QSet<QString> &keys) override;
    QSet<QString> reportedAppVersions() const override;
    void setReportedAppVersions(const QSet<QString> &versions) override;

private:
    QSet<QString> stringSet(const QString &key) const;
    void setStringSet(const QString &key, const QSet<QString> &values);

    UserDefaults &m_defaults;
};

} // namespace Quillmarten
