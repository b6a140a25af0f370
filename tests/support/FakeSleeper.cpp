#include "FakeSleeper.h"

#include <QCoroSignal>

namespace Quillmarten {

void SleepGate::open()
{
    if (m_open)
        return;
    m_open = true;
    // Queued, so that the sleeper resumes from the event loop, never inside the test's command.
    QMetaObject::invokeMethod(this, &SleepGate::opened, Qt::QueuedConnection);
}

QCoro::Task<void> FakeSleeper::sleep(std::chrono::milliseconds duration, CancellationToken cancellation)
{
    requested.append(duration);
    if (completeImmediately || cancellation.isCancelled())
        co_return;
    // Pauses that have ended leave only empty pointers behind; they are dropped here, before the
    // pause, because the sleeper may be gone by the time a pause ends (a cancelled pause of an
    // object that outlived the test's sleeper still resumes on a later turn of the event loop).
    m_pending.removeIf([](const QPointer<SleepGate> &pending) { return pending.isNull(); });
    SleepGate gate;
    m_pending.append(&gate);
    cancellation.onCancelled(&gate, [&gate] { gate.open(); });
    co_await qCoro(&gate, &SleepGate::opened);
}

qsizetype FakeSleeper::pendingCount() const
{
    return std::count_if(m_pending.begin(), m_pending.end(),
                         [](const QPointer<SleepGate> &gate) { return gate && !gate->isOpen(); });
}

bool FakeSleeper::completeNext()
{
    for (const QPointer<SleepGate> &gate : m_pending) {
        if (gate && !gate->isOpen()) {
            gate->open();
            return true;
        }
    }
    return false;
}

void FakeSleeper::completeAll()
{
    while (completeNext()) {
    }
}

} // namespace Quillmarten
