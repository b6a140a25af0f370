#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace Quillmarten {

// The program's one road to the hosted database. Paths are "/"-separated and relative to the
// root ("users/jane/favourites"). Values are JSON: a read gives any kind (absent when the node
// does not exist); an update maps each path to the value that replaces the node there, where
// null removes the node and increment() adds to the number there.
//
// The waiting operations throw DatabaseError, and refuse a path with an empty segment or with
// ".", "#", "$", "[" or "]" in a segment before sending anything. Main thread only.
class FirebaseDatabaseClient
{
public:
    virtual ~FirebaseDatabaseClient();

    virtual QCoro::Task<std::optional<QJsonValue>> value(QString path) = 0;
    // All entries are written together or none is.
    virtual QCoro::Task<void> update(QJsonObject values) = 0;
    // A key for a new child of `path`, made here: nothing is written or sent.
    virtual QString newChildKey(const QString &path) = 0;
    // The children of `path` whose child `orderedByChild` is the text `equalTo`; children that
    // are not objects are left out.
    virtual QCoro::Task<QJsonObject> children(QString path, QString orderedByChild, QString equalTo) = 0;
    // The marker for an update value that adds `amount` on the server.
    virtual QJsonValue increment(qint64 amount) = 0;
    // The last child of `path` in the service's order (by priority, then by key), when it is
    // an object.
    virtual QCoro::Task<std::optional<QJsonObject>> lastByPriority(QString path) = 0;
};

} // namespace Quillmarten
