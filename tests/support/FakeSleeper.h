#pragma once

#include "Platform/Sleeper.h"

#include <QList>
#include <QObject>
#include <QPointer>

namespace Quillmarten {

// One pause of a FakeSleeper; opening it ends the pause on the next turn of the event loop.
class SleepGate : public QObject
{
    Q_OBJECT

public:
    void open();
    bool isOpen() const { return m_open; }

Q_SIGNALS:
    void opened();

private:
    bool m_open = false;
};

// A sleeper whose pauses end when the test says so (or at once, when asked), never by the
// clock. A pause also ends early when its token is cancelled, as the live one does.
class FakeSleeper : public Sleeper
{
public:
    // End every pause at once instead of waiting for a command.
    bool completeImmediately = false;
    // Every duration asked for, in order, whether the pause has ended or not.
    QList<std::chrono::milliseconds> requested;

    using Sleeper::sleep;
    QCoro::Task<void> sleep(std::chrono::milliseconds duration, CancellationToken cancellation) override;

    qsizetype pendingCount() const;
    // End the oldest pause still waiting; false when none waits.
    bool completeNext();
    void completeAll();

private:
    QList<QPointer<SleepGate>> m_pending;
};

} // namespace Quillmarten
