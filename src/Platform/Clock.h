#pragma once

#include <QDateTime>

#include <memory>

namespace Quillmarten {

// The current moment, injected so that time-dependent rules can be tested without waiting.
class Clock
{
public:
    virtual ~Clock();
    virtual QDateTime now() const = 0;

    // The system clock, in UTC.
    static std::shared_ptr<Clock> system();
};

class SystemClock : public Clock
{
public:
    QDateTime now() const override;
};

} // namespace Quillmarten
