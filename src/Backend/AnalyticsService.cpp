/*
 * Builds each recording as one flat JSON update, whose keys are counter paths under the prefix and
 * whose values mostly tell the server to raise a counter, and sends it through the database
 * client. recordLaunch adds the once-only counters (installation, model, architecture, schema
 * version, macOS release, program version) only while the store shows them uncounted, and marks
 * them counted only after the update succeeded. recordSignIn and recordReport share recordMonthly,
 * which raises a total and a per-month counter and keeps no bookkeeping.
 */
#include "Backend/AnalyticsService.h"

#include "Models/DatabasePaths.h"
#include "Models/UTCDateFormatter.h"

#include <QJsonObject>

namespace Quillmarten {

namespace {

// Joins the shared prefix to a relative path: "opens/total" gives
// "analytics/vedivo-deduze/opens/total".
QString counterPath(const QString &path)
{
    return AnalyticsService::prefix.toString() + path;
}

// Sends the update; a refused or failed one is dropped, as every recording is best effort.
QCoro::Task<bool> send(std::shared_ptr<FirebaseDatabaseClient> client, QJsonObject update)
{
    // Any exception from the update becomes false, so no caller ever sees a failure; recordLaunch
    // reads false as "leave the store as it is".
    try {
        co_await client->update(std::move(update));
    } catch (...) {
        co_return false;
    }
    co_return true;
}

} // namespace

AnalyticsService::AnalyticsService(std::shared_ptr<FirebaseDatabaseClient> client,
                                   std::shared_ptr<AnalyticsStore> store, DeviceSnapshot device,
                                   std::shared_ptr<const Clock> clock)
    : m_client(std::move(client))
    , m_store(std::move(store))
    , m_device(std::move(device))
    , m_clock(std::move(clock))
{}

QString AnalyticsService::versionSegment(const QString &version)
{
    QString segment = version;
    return segment.replace(u'.', u',');
}

QCoro::Task<void> AnalyticsService::recordLaunch()
{
    // Held here, so the bookkeeping can be finished whatever becomes of this object meanwhile.
    const auto client = m_client;
    const auto store = m_store;
    const DeviceSnapshot device = m_device;

    const QDateTime now = m_clock->now();
    const QString day = dayFormatter().string(now);
    const QString month = monthFormatter().string(now);
    // The same increment value serves every counter of this update, each raised by one on the
    // server.
    const QJsonValue plusOne = client->increment(1);

    // The active-installation entry is set to true rather than raised, so an installation counts
    // once per month however often it launches.
    QJsonObject update{
        {counterPath(QStringLiteral("opens/total")), plusOne},
        {counterPath(QStringLiteral("opens/daily/")) + day, plusOne},
        {counterPath(QStringLiteral("installs/active/")) + month + QStringLiteral("/") + store->installID(),
         true},
    };

    // Read before the send, so the bookkeeping afterwards marks exactly what this update
    // contained.
    const bool firstLaunchRecorded = store->firstLaunchRecorded();
    if (!firstLaunchRecorded) {
        update.insert(counterPath(QStringLiteral("installs/total")), plusOne);
        if (device.model)
            update.insert(DatabasePaths::analyticsModel(*device.model), plusOne);
        if (device.arch)
            update.insert(counterPath(QStringLiteral("arch/")) + *device.arch, plusOne);
        update.insert(counterPath(QStringLiteral("meta/schema_version")), 1);
    }

    // Without an OS key no release is counted.
    const bool newRelease = device.osKey && !store->reportedOSKeys().contains(*device.osKey);
    if (newRelease)
        update.insert(counterPath(QStringLiteral("os/")) + *device.osKey, plusOne);

    const bool newVersion = !store->reportedAppVersions().contains(device.appVersion);
    if (newVersion)
        update.insert(counterPath(QStringLiteral("app_versions/")) + versionSegment(device.appVersion),
                      plusOne);

    // On failure the store stays untouched, so the next launch sends these once-only counters
    // again.
    if (!co_await send(client, update))
        co_return;

    if (!firstLaunchRecorded)
        store->setFirstLaunchRecorded(true);
    if (newRelease) {
        // The set is read again after the await, and only the new key is added to it.
        QSet<QString> keys = store->reportedOSKeys();
        keys.insert(*device.osKey);
        store->setReportedOSKeys(keys);
    }
    if (newVersion) {
        QSet<QString> versions = store->reportedAppVersions();
        versions.insert(device.appVersion);
        store->setReportedAppVersions(versions);
    }
}

QCoro::Task<void> AnalyticsService::recordSignIn()
{
    return recordMonthly(QStringLiteral("signins"));
}

QCoro::Task<void> AnalyticsService::recordReport()
{
    return recordMonthly(QStringLiteral("reports"));
}

// Taken by value, so the text lives in the coroutine frame though the callers pass temporaries.
QCoro::Task<void> AnalyticsService::recordMonthly(QString counter)
{
    const auto client = m_client;
    const QString month = monthFormatter().string(m_clock->now());
    const QJsonValue plusOne = client->increment(1);
    const QJsonObject update{{counterPath(counter + QStringLiteral("/total")), plusOne},
                             {counterPath(counter + QStringLiteral("/monthly/") + month), plusOne}};
    // The result is ignored: a failed monthly update is simply lost.
    co_await send(client, update);
}

} // namespace Quillmarten
