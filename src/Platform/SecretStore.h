#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

namespace Quillmarten {

// A place for secrets that must never reach a settings or log file in the clear. None of the
// operations throws: a store that cannot be reached reads as empty and refuses writes.
class SecretStore
{
public:
    virtual ~SecretStore();

    // The secret under `key`; none when there is none or the store cannot be reached.
    virtual QCoro::Task<std::optional<QByteArray>> read(QString key) = 0;
    // Whether the secret was stored.
    virtual QCoro::Task<bool> write(QString key, QByteArray secret) = 0;
    // Whether no secret is left under `key` (also when there was none).
    virtual QCoro::Task<bool> remove(QString key) = 0;
};

} // namespace Quillmarten
