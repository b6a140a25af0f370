#pragma once

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Quillmarten {

// A shared cancellation flag. Copies share one flag; the task that was handed a copy checks it
// where its behaviour asks for a check. Waits that must end early (a sleep, a request in flight)
// register a callback with onCancelled().
class CancellationToken
{
public:
    // A new flag that is not set.
    CancellationToken();

    void cancel() const;
    bool isCancelled() const;

    // Runs `callback` on `context`'s thread, through its event loop, once the flag is set (soon,
    // when it is set already). Dropped when `context` is destroyed first.
    void onCancelled(QObject *context, std::function<void()> callback) const;

private:
    struct Waiter
    {
        QPointer<QObject> context;
        std::function<void()> callback;
    };
    struct State
    {
        std::atomic<bool> cancelled = false;
        std::mutex mutex;
        std::vector<Waiter> waiters;
    };

    static void deliver(Waiter waiter);

    std::shared_ptr<State> m_state;
};

} // namespace Quillmarten
