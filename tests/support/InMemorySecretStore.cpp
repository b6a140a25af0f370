#include "InMemorySecretStore.h"

#include "FakeSleeper.h"

#include <QCoroSignal>

namespace Quillmarten {

QCoro::Task<void> InMemorySecretStore::waitWhileHeld()
{
    if (!hold)
        co_return;
    SleepGate gate;
    m_held.append(&gate);
    co_await qCoro(&gate, &SleepGate::opened);
    m_held.removeAll(&gate);
}

void InMemorySecretStore::release()
{
    hold = false;
    for (const QPointer<SleepGate> &gate : std::as_const(m_held)) {
        if (gate)
            gate->open();
    }
}

qsizetype InMemorySecretStore::heldCount() const
{
    return std::count_if(m_held.begin(), m_held.end(),
                         [](const QPointer<SleepGate> &gate) { return gate && !gate->isOpen(); });
}

QCoro::Task<std::optional<QByteArray>> InMemorySecretStore::read(QString key)
{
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
