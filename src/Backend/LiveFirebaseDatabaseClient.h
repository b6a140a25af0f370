#pragma once

#include "Backend/FirebaseDatabaseClient.h"
#include "Logging/AppLogger.h"
#include "Platform/RealtimeDatabase.h"

#include <memory>

namespace Quillmarten {

class DatabaseError;

// The database client over the process's RealtimeDatabase. Copies share the database, so any
// two behave the same. A failure is logged once, with the path it concerned and its reason: a
// refusal of the service as an error, a request that got no usable answer (a deadline, a refused
// redirect) as a warning; a missing connection is not logged. The path holds no credential (the
// ID token travels in the query), and the reason goes without the secrets a refusal may quote.
class LiveFirebaseDatabaseClient final : public FirebaseDatabaseClient
{
public:
    // The database configured at start-up (BackendClients).
    LiveFirebaseDatabaseClient();
    explicit LiveFirebaseDatabaseClient(std::shared_ptr<RealtimeDatabase> database);

    QCoro::Task<std::optional<QJsonValue>> value(QString path) override;
    QCoro::Task<void> update(QJsonObject values) override;
    QString newChildKey(const QString &path) override;
    QCoro::Task<QJsonObject> children(QString path, QString orderedByChild, QString equalTo) override;
    QJsonValue increment(qint64 amount) override;
    QCoro::Task<std::optional<QJsonObject>> lastByPriority(QString path) override;

    // Throws DatabaseError when the service would not take `path`.
    static void checkPath(const QString &path);

private:
    QCoro::Task<QJsonValue> read(QString path, std::optional<RealtimeDatabase::Query> query);
    // The failure as a DatabaseError, logged unless it has been already.
    static DatabaseError logged(const Error &error, QStringView operation, const QString &path);

    std::shared_ptr<RealtimeDatabase> m_database;
};

} // namespace Quillmarten
