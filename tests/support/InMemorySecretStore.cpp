/*
 * Every operation first passes waitWhileHeld, which parks the coroutine in the WaitingRoom while
 * hold is set. release() clears hold and lets parked coroutines go. Then available and
 * failRemovals decide the result.
 */
#include "InMemorySecretStore.h"

namespace Quillmarten {

QCoro::Task<void> InMemorySecretStore::waitWhileHeld()
{
    if (hold)
        co_await m_held.wait();
}

void InMemorySecretStore::release()
{
    hold = false;
    m_held.releaseAll();
}

qsizetype InMemorySecretStore::heldCount() const
{
    return m_held.waitingCount();
}

QCoro::Task<std::optional<QByteArray>> InMemorySecretStore::read(QString key)
{
    // Counted before the hold and the availability check, so held and failing reads count too.
    ++readCount;
    co_await waitWhileHeld();
    if (!available || !secrets.contains(key))
        co_return std::nullopt;
    co_return secrets.value(key);
}

QCoro::Task<bool> InMemorySecretStore::write(QString key, QByteArray secret)
{
    co_await waitWhileHeld();
    if (!available)
        co_return false;
    secrets.insert(key, secret);
    co_return true;
}

QCoro::Task<bool> InMemorySecretStore::remove(QString key)
{
    co_await waitWhileHeld();
    if (!available || failRemovals)
        co_return false;
    secrets.remove(key);
    co_return true;
}

} // namespace Quillmarten
