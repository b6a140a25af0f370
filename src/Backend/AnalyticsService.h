#pragma once

#include "Backend/AnalyticsStore.h"
#include "Backend/DeviceSnapshot.h"
#include "Backend/FirebaseDatabaseClient.h"
#include "Platform/Clock.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace Quillmarten {

// Anonymous usage counters under "analytics/vedivo-deduze/": launches, active installations,
// installations by Mac model, architecture and macOS release (none of the three for a machine
// that is no Mac) and by program version, sign-ins and reports. Each recording is one update
// whose counters the server raises; the program never reads a counter. The store remembers what
// this installation has counted, and changes only after the database took the update, so a lost
// update is sent again with the next launch. Recording is best effort: it never fails and logs
// nothing.
class AnalyticsService
{
public:
    static constexpr QStringView prefix = u"analytics/vedivo-deduze/";

    AnalyticsService(std::shared_ptr<FirebaseDatabaseClient> client, std::shared_ptr<AnalyticsStore> store,
                     DeviceSnapshot device, std::shared_ptr<const Clock> clock = Clock::system());

    AnalyticsStore &store() { return *m_store; }
    const DeviceSnapshot &device() const { return m_device; }

    // Returns once the database has answered and, after an accepted update, the bookkeeping is
    // up to date.
    QCoro::Task<void> recordLaunch();
    QCoro::Task<void> recordSignIn();
    QCoro::Task<void> recordReport();

    // The path segment of a program version: "." becomes "," (2.1.0 gives 2,1,0).
    static QString versionSegment(const QString &version);

private:
    QCoro::Task<void> recordMonthly(QString counter);

    std::shared_ptr<FirebaseDatabaseClient> m_client;
    std::shared_ptr<AnalyticsStore> m_store;
    DeviceSnapshot m_device;
    std::shared_ptr<const Clock> m_clock;
};

} // namespace Quillmarten
