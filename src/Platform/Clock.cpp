/*
 * Hands every caller one shared system clock, created on first use, that reports the current time
 * in UTC.
 */
#include "Platform/Clock.h"

namespace Quillmarten {

Clock::~Clock() = default;

std::shared_ptr<Clock> Clock::system()
{
    static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

} // namespace Quillmarten
