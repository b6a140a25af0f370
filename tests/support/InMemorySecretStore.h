#pragma once

#include "Platform/SecretStore.h"

#include "WaitingRoom.h"

#include <QHash>

namespace Quillmarten {

// A secret store in memory, with the failures of a real keychain on command.
class InMemorySecretStore : public SecretStore
{
public:
    QHash<QString, QByteArray> secrets;
    // False: reads find nothing, writes and removals fail (no keychain on this machine).
    bool available = true;
    // Removals fail while the rest works (a locked or misbehaving keychain).
    bool failRemovals = false;
    // Operations wait until release() (a keychain that waits for the user).
    bool hold = false;
    int readCount = 0;

    QCoro::Task<std::optional<QByteArray>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QByteArray secret) override;
    QCoro::Task<bool> remove(QString key) override;

    // Lets every held operation go on (on the next turn of the event loop).
    void release();
    qsizetype heldCount() const;

private:
    QCoro::Task<void> waitWhileHeld();

    WaitingRoom m_held;
};

} // namespace Quillmarten
