#pragma once

#include "Platform/CancellationToken.h"

#include <QCoroTask>

#include <chrono>
#include <memory>

namespace Quillmarten {

// Waiting for a while, injected so that tests decide when a pause is over.
class Sleeper
{
public:
    virtual ~Sleeper();
    // Ends after `duration`, or early once `cancellation` is set; it never throws, so the caller
    // checks the token when an early end matters.
    virtual QCoro::Task<void> sleep(std::chrono::milliseconds duration,
                                    CancellationToken cancellation = CancellationToken()) = 0;

    // Sleeps on the event loop's precise timers.
    static std::shared_ptr<Sleeper> system();
};

class TimerSleeper : public Sleeper
{
public:
    QCoro::Task<void> sleep(std::chrono::milliseconds duration, CancellationToken cancellation) override;
};

} // namespace Quillmarten
