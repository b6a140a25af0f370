#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>

namespace Quillmarten {

class SleepGate;

// Coroutines that wait until the test lets them go: a stand-in for a slow service.
class WaitingRoom
{
public:
    // Returns once releaseAll() has run (on a later turn of the event loop).
    QCoro::Task<void> wait();
    void releaseAll();
    qsizetype waitingCount() const;

private:
    QList<QPointer<SleepGate>> m_gates;
};

} // namespace Quillmarten
