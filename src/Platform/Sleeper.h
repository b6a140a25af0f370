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
    // (No defaulted token: see HttpClient::get about awaitables and GCC 12.)
    QCoro::Task<void> sleep(std::chrono::milliseconds duration);
    virtual QCoro::Task<void> sleep(std::chrono::milliseconds duration, CancellationToken cancellation) = 0;

    // Sleeps on the event loop's precise timers.
    static std::shared_ptr<Sleeper> system();
};

class TimerSleeper : public Sleeper
{
public:
    using Sleeper::sleep;
    QCoro::Task<void> sleep(std::chrono::milliseconds duration, CancellationToken cancellation) override;
};

} // namespace Quillmarten
