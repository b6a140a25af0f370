/*
 * Fake-client call recorder: enter() logs each key and counts concurrent calls, and while hold is
 * set it suspends on a SleepGate listed in m_pending until release() opens it or the token is
 * cancelled. pendingKeys() and release() skip gates that are already open or gone; the QPointer
 * nulls when the coroutine frame holding the gate ends.
 */
#include "HeldCalls.h"

#include "Platform/Error.h"

#include <QCoroSignal>

namespace Quillmarten {

namespace {

NetworkError cancelled()
{
    return NetworkError(QStringLiteral("network.cancelled"), QStringLiteral("The request was cancelled."));
}

} // namespace

QCoro::Task<void> HeldCalls::enter(QString key, CancellationToken cancellation)
{
    // Recorded before the first cancellation check, so a call cancelled before it starts still
    // appears in started.
    started.append(key);
    if (cancellation.isCancelled())
        throw cancelled();
    ++inFlight;
    maxInFlight = qMax(maxInFlight, inFlight);
    if (hold) {
        SleepGate gate;
        m_pending.append({key, &gate});
        // Cancelling opens the gate, so a held call wakes and then throws at the second check
        // below.
        cancellation.onCancelled(&gate, [&gate] { gate.open(); });
        co_await qCoro(&gate, &SleepGate::opened);
    }
    --inFlight;
    if (cancellation.isCancelled())
        throw cancelled();
}

QStringList HeldCalls::pendingKeys() const
{
    QStringList keys;
    for (const Pending &pending : m_pending) {
        if (pending.gate && !pending.gate->isOpen())
            keys.append(pending.key);
    }
    return keys;
}

bool HeldCalls::release(const QString &key)
{
    for (const Pending &pending : m_pending) {
        if (pending.gate && !pending.gate->isOpen() && (key.isEmpty() || pending.key == key)) {
            pending.gate->open();
            return true;
        }
    }
    return false;
}

void HeldCalls::releaseAll()
{
    while (release()) {
    }
}

} // namespace Quillmarten
