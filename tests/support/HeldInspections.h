#pragma once

#include "Inventory/AppInfoService.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWaitCondition>

#include <optional>

namespace Quillmarten {

// Bundle inspections for an application-info service under test, answered from the test's
// tables. While `hold` is set, each size measurement waits on its pool thread until the test
// releases it, so the test decides when and in which order results arrive. Safe on any thread.
class HeldInspections
{
public:
    HeldInspections() = default;
    HeldInspections(const HeldInspections &) = delete;
    HeldInspections &operator=(const HeldInspections &) = delete;
    // Lets every waiting measurement go, so no pool thread stays blocked.
    ~HeldInspections();

    void setHold(bool hold);
    // Releases the measurement of that bundle path, whether it waits already or comes later.
    void release(const QString &bundlePath);
    // Releases the oldest started measurement not yet released (one call, also when another
    // measurement of the same bundle waits too); false when there is none.
    bool releaseNext();
    void releaseAll();

    // Bundle paths whose size measurement has started, in order (a bundle measured twice is
    // there twice). The size is read from the table once a measurement is released.
    QStringList started() const;
    int running() const;
    int maxRunning() const;
    int storageCalls() const;

    void setSize(const QString &bundlePath, qint64 bytes);
    void setModificationDate(const QString &bundlePath, std::optional<QDateTime> date);
    void setStorage(const StorageBreakdown &breakdown);

    // Closures over this object; framework is always appKit and there is never an update source.
    AppInfoService::Dependencies dependencies(QThreadPool *pool, AppLogger logger);

private:
    std::optional<qint64> size(const QUrl &bundleURL);
    std::optional<QDateTime> modificationDate(const QUrl &bundleURL) const;
    std::optional<StorageBreakdown> storage(const InstalledApp &app);

    mutable QMutex m_mutex;
    QWaitCondition m_released;
    bool m_hold = false;
    QStringList m_started;
    QStringList m_releasedPaths;
    QSet<qsizetype> m_releasedTickets; // positions in m_started
    int m_running = 0;
    int m_maxRunning = 0;
    int m_storageCalls = 0;
    QHash<QString, qint64> m_sizes;
    QHash<QString, std::optional<QDateTime>> m_dates;
    StorageBreakdown m_storage;
};

} // namespace Quillmarten
