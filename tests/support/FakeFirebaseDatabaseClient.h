#pragma once

#include "Backend/DatabaseError.h"
#include "Backend/FirebaseDatabaseClient.h"
#include "WaitingRoom.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <optional>

namespace Quillmarten {

// A database client over a JSON tree in memory, for tests of the services above it. It keeps
// the service's rules: paths are checked as the live client checks them, an update is applied
// whole or not at all (null removes, the increment marker adds, a record replaces the node,
// empty objects vanish), queries compare texts, and ".priority" members of records order
// children for lastByPriority() without being read back.
class FakeFirebaseDatabaseClient : public FirebaseDatabaseClient
{
public:
    FakeFirebaseDatabaseClient() = default;
    explicit FakeFirebaseDatabaseClient(QJsonObject initialTree)
        : tree(std::move(initialTree))
    {}

    QJsonObject tree;

    // Every update asked for, in order, whether it was written or not.
    QList<QJsonObject> updates;
    // The path of every read (value, children, lastByPriority), in order.
    QStringList readPaths;
    // The path of every newChildKey() call, in order.
    QStringList keyPaths;

    // Thrown by every read, or every update (which then writes nothing), until cleared.
    std::optional<DatabaseError> readFailure;
    std::optional<DatabaseError> updateFailure;
    // Reads wait until releaseReads() (a slow service).
    bool holdReads = false;
    // Handed out by newChildKey() first; then "key1", "key2", ...
    QStringList nextKeys;

    QCoro::Task<std::optional<QJsonValue>> value(QString path) override;
    QCoro::Task<void> update(QJsonObject values) override;
    QString newChildKey(const QString &path) override;
    QCoro::Task<QJsonObject> children(QString path, QString orderedByChild, QString equalTo) override;
    QJsonValue increment(qint64 amount) override;
    QCoro::Task<std::optional<QJsonObject>> lastByPriority(QString path) override;

    // Lets every held read go on (on the next turn of the event loop).
    void releaseReads();
    qsizetype heldReadCount() const;

    // The stored value at `path` as a read gives it; none when there is no node.
    std::optional<QJsonValue> valueAt(const QString &path) const;

private:
    // Waits while reads are held, then records the read and throws the read failure.
    QCoro::Task<void> beginRead(const QString &path);

    WaitingRoom m_heldReads;
    int m_keyCount = 0;
};

} // namespace Quillmarten
