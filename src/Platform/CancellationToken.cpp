#include "Platform/CancellationToken.h"

#include <algorithm>

namespace Quillmarten {

CancellationToken::CancellationToken()
    : m_state(std::make_shared<State>())
{}

void CancellationToken::cancel() const
{
    std::vector<Waiter> waiters;
    {
        const std::lock_guard lock(m_state->mutex);
        if (m_state->cancelled.exchange(true))
            return;
        waiters.swap(m_state->waiters);
    }
    for (Waiter &waiter : waiters)
        deliver(std::move(waiter));
}

bool CancellationToken::isCancelled() const
{
    return m_state->cancelled.load();
}

void CancellationToken::onCancelled(QObject *context, std::function<void()> callback) const
{
    Waiter waiter{context, std::move(callback)};
    {
        const std::lock_guard lock(m_state->mutex);
        if (!m_state->cancelled.load()) {
            // A long-lived token sees many short waits; forget those that have ended.
            std::erase_if(m_state->waiters, [](const Waiter &w) { return w.context.isNull(); });
            m_state->waiters.push_back(std::move(waiter));
            return;
        }
    }
    deliver(std::move(waiter));
}

void CancellationToken::deliver(Waiter waiter)
{
    // Queued, so that the waiter never resumes inside the caller of cancel().
    if (QObject *context = waiter.context.data())
        QMetaObject::invokeMethod(context, std::move(waiter.callback), Qt::QueuedConnection);
}

} // namespace Quillmarten
