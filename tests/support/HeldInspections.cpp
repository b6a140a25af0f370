/*
 * Thread-safe fake inspections: every member takes m_mutex. size() runs on pool threads, takes a
 * ticket (its index in m_started) and, while m_hold is set, waits on m_released until its path or
 * ticket is released. setHold, release and releaseNext change that state and wake every waiter,
 * and each waiter rechecks its own condition.
 */
#include "HeldInspections.h"

#include <QMutexLocker>

namespace Quillmarten {

HeldInspections::~HeldInspections()
{
    // Clears hold so any pool thread blocked in size() returns before the mutex and wait condition
    // are destroyed.
    releaseAll();
}

void HeldInspections::setHold(bool hold)
{
    QMutexLocker lock(&m_mutex);
    m_hold = hold;
    m_released.wakeAll();
}

void HeldInspections::release(const QString &bundlePath)
{
    QMutexLocker lock(&m_mutex);
    // The path stays in the list, so later measurements of the same bundle pass without waiting
    // too.
    m_releasedPaths.append(bundlePath);
    m_released.wakeAll();
}

bool HeldInspections::releaseNext()
{
    QMutexLocker lock(&m_mutex);
    // Skips tickets released before and those whose path was released. Example: started [A, B, A]
    // with A released by path gives ticket 1 (B).
    for (qsizetype ticket = 0; ticket < m_started.size(); ++ticket) {
        if (!m_releasedTickets.contains(ticket) && !m_releasedPaths.contains(m_started.at(ticket))) {
            m_releasedTickets.insert(ticket);
            m_released.wakeAll();
            return true;
        }
    }
    return false;
}

void HeldInspections::releaseAll()
{
    setHold(false);
}

QStringList HeldInspections::started() const
{
    QMutexLocker lock(&m_mutex);
    return m_started;
}

int HeldInspections::running() const
{
    QMutexLocker lock(&m_mutex);
    return m_running;
}

int HeldInspections::maxRunning() const
{
    QMutexLocker lock(&m_mutex);
    return m_maxRunning;
}

int HeldInspections::storageCalls() const
{
    QMutexLocker lock(&m_mutex);
    return m_storageCalls;
}

void HeldInspections::setSize(const QString &bundlePath, qint64 bytes)
{
    QMutexLocker lock(&m_mutex);
    m_sizes.insert(bundlePath, bytes);
}

void HeldInspections::setModificationDate(const QString &bundlePath, std::optional<QDateTime> date)
{
    QMutexLocker lock(&m_mutex);
    m_dates.insert(bundlePath, std::move(date));
}

void HeldInspections::setStorage(const StorageBreakdown &breakdown)
{
    QMutexLocker lock(&m_mutex);
    m_storage = breakdown;
}

AppInfoService::Dependencies HeldInspections::dependencies(QThreadPool *pool, AppLogger logger)
{
    AppInfoService::Dependencies dependencies;
    // The closures capture this, so this object must outlive the service that calls them.
    dependencies.size = [this](const QUrl &bundleURL) { return size(bundleURL); };
    dependencies.framework = [](const QUrl &) -> std::optional<AppFramework> { return AppFramework::appKit; };
    dependencies.updateSource = [](const InstalledApp &) -> std::optional<UpdateSource> {
        return std::nullopt;
    };
    dependencies.storage = [this](const InstalledApp &app) { return storage(app); };
    dependencies.modificationDate = [this](const InstalledApp &app) { return modificationDate(app.path); };
    dependencies.pool = pool;
    dependencies.logger = std::move(logger);
    return dependencies;
}

std::optional<qint64> HeldInspections::size(const QUrl &bundleURL)
{
    const QString path = bundlePathText(bundleURL);
    QMutexLocker lock(&m_mutex);
    // Taken before the append, so it equals this measurement's index in m_started.
    const qsizetype ticket = m_started.size();
    m_started.append(path);
    m_maxRunning = qMax(m_maxRunning, ++m_running);
    // wait() unlocks the mutex while blocked. Clearing hold ends every wait.
    while (m_hold && !m_releasedPaths.contains(path) && !m_releasedTickets.contains(ticket))
        m_released.wait(&m_mutex);
    --m_running;
    // A bundle with no setSize entry measures 1000 bytes.
    return m_sizes.value(path, 1000);
}

std::optional<QDateTime> HeldInspections::modificationDate(const QUrl &bundleURL) const
{
    QMutexLocker lock(&m_mutex);
    // A bundle with no date set yields nullopt.
    return m_dates.value(bundlePathText(bundleURL));
}

std::optional<StorageBreakdown> HeldInspections::storage(const InstalledApp &)
{
    QMutexLocker lock(&m_mutex);
    ++m_storageCalls;
    return m_storage;
}

} // namespace Quillmarten
