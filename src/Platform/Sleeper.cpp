#include "Platform/Sleeper.h"

#include <QCoroTimer>
#include <QTimer>

namespace Quillmarten {

Sleeper::~Sleeper() = default;

QCoro::Task<void> Sleeper::sleep(std::chrono::milliseconds duration)
{
    return sleep(duration, CancellationToken());
}

std::shared_ptr<Sleeper> Sleeper::system()
{
    static const std::shared_ptr<Sleeper> sleeper = std::make_shared<TimerSleeper>();
    return sleeper;
}

QCoro::Task<void> TimerSleeper::sleep(std::chrono::milliseconds duration, CancellationToken cancellation)
{
    if (cancellation.isCancelled())
        co_return;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(duration);
    // Cutting the pause short is firing the timer now; the timer is the callback's context, so a
    // cancellation after the pause is over reaches nothing.
    cancellation.onCancelled(&timer, [&timer] { timer.start(0); });
    co_await timer;
}

} // namespace Quillmarten
