/*
 * Lets test coroutines suspend in wait() until releaseAll opens every gate still registered.
 * waitingCount counts the gates that are alive and not yet open.
 */
#include "WaitingRoom.h"

#include "FakeSleeper.h"

#include <QCoroSignal>

#include <algorithm>

namespace Quillmarten {

QCoro::Task<void> WaitingRoom::wait()
{
    // The gate lives in the coroutine frame. QPointer in m_gates becomes null if the frame is
    // destroyed before the gate opens, and both loops skip null entries.
    SleepGate gate;
    m_gates.append(&gate);
    co_await qCoro(&gate, &SleepGate::opened);
    m_gates.removeAll(&gate);
}

void WaitingRoom::releaseAll()
{
    for (const QPointer<SleepGate> &gate : std::as_const(m_gates)) {
        if (gate)
            gate->open();
    }
}

qsizetype WaitingRoom::waitingCount() const
{
    return std::count_if(m_gates.begin(), m_gates.end(),
                         [](const QPointer<SleepGate> &gate) { return gate && !gate->isOpen(); });
}

} // namespace Quillmarten
