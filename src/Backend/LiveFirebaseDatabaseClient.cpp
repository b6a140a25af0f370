#include "Backend/LiveFirebaseDatabaseClient.h"

#include "Backend/DatabaseError.h"
#include "Platform/BackendClients.h"

#include <QJsonArray>

#include <algorithm>

namespace Quillmarten {

namespace {

// A query answers an object of the chosen children; one whose keys read as list indices may
// come back as a list, where missing indices are nulls.
QJsonObject childrenOf(const QJsonValue &value)
{
    if (value.isObject())
        return value.toObject();
    QJsonObject children;
    const QJsonArray list = value.toArray();
    for (qsizetype index = 0; index < list.size(); ++index) {
        if (!list.at(index).isNull())
            children.insert(QString::number(index), list.at(index));
    }
    return children;
}

} // namespace

LiveFirebaseDatabaseClient::LiveFirebaseDatabaseClient()
    : LiveFirebaseDatabaseClient(BackendClients::database())
{}

LiveFirebaseDatabaseClient::LiveFirebaseDatabaseClient(std::shared_ptr<RealtimeDatabase> database)
    : m_database(std::move(database))
{}

DatabaseError LiveFirebaseDatabaseClient::logged(const Error &error, QStringView operation,
                                                 const QString &path)
{
    DatabaseError failure = DatabaseError::from(error);
    // Not a missing connection, which the best-effort writes would otherwise log for every one
    // while offline, nor a request that stopped because its user signed out.
    static constexpr QStringView unlogged[] = {u"network.unreachable", u"network.cancelled",
                                               u"auth.signedOut"};
    if (failure.isLogged() ||
        std::find(std::begin(unlogged), std::end(unlogged), failure.code()) != std::end(unlogged))
        return failure;
    // Its kind, the service's reason (cleaned of the request's secrets as it arrived) and its status,
    // as every failure is quoted in the log.
    const QString described = QString::fromUtf8(failure.what());
    if (failure.httpStatus() != 0)
        AppLogger::app().error(QStringLiteral("database refused %1 %2: %3").arg(operation, path, described));
    else
        AppLogger::app().warning(QStringLiteral("database %1 %2 failed: %3").arg(operation, path, described));
    failure.setLogged();
    return failure;
}

void LiveFirebaseDatabaseClient::checkPath(const QString &path)
{
    if (const auto reason = RealtimeDatabase::invalidPathReason(path))
        throw DatabaseError::invalidPath(path, *reason);
}

QCoro::Task<QJsonValue> LiveFirebaseDatabaseClient::read(QString path,
                                                         std::optional<RealtimeDatabase::Query> query)
{
    checkPath(path);
    const auto database = m_database;
    const QString readPath = path;
    try {
        co_return co_await database->read(std::move(path), std::move(query));
    } catch (const Error &error) {
        throw logged(error, u"reading", readPath);
    }
}

QCoro::Task<std::optional<QJsonValue>> LiveFirebaseDatabaseClient::value(QString path)
{
    const QJsonValue value = co_await read(std::move(path), std::nullopt);
    if (value.isNull() || value.isUndefined())
        co_return std::nullopt;
    co_return value;
}

QCoro::Task<void> LiveFirebaseDatabaseClient::update(QJsonObject values)
{
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        checkPath(it.key());
    const auto database = m_database;
    const QStringList paths = values.keys();
    try {
        co_await database->update(std::move(values));
    } catch (const Error &error) {
        throw logged(error, u"updating", paths.join(QStringLiteral(", ")));
    }
}

QString LiveFirebaseDatabaseClient::newChildKey(const QString &)
{
    return m_database->newKey();
}

QCoro::Task<QJsonObject> LiveFirebaseDatabaseClient::children(QString path, QString orderedByChild,
                                                              QString equalTo)
{
    RealtimeDatabase::Query query;
    query.orderBy = std::move(orderedByChild);
    query.equalTo = std::move(equalTo);
    const QJsonObject found = childrenOf(co_await read(std::move(path), std::move(query)));
    QJsonObject records;
    for (auto it = found.constBegin(); it != found.constEnd(); ++it) {
        if (it.value().isObject())
            records.insert(it.key(), it.value());
    }
    co_return records;
}

QJsonValue LiveFirebaseDatabaseClient::increment(qint64 amount)
{
    return RealtimeDatabase::serverIncrement(amount);
}

QCoro::Task<std::optional<QJsonObject>> LiveFirebaseDatabaseClient::lastByPriority(QString path)
{
    RealtimeDatabase::Query query;
    query.orderBy = QStringLiteral("$priority");
    query.limitToLast = 1;
    const QJsonObject found = childrenOf(co_await read(std::move(path), std::move(query)));
    // At most one child; its key is not wanted.
    if (found.isEmpty() || !found.begin().value().isObject())
        co_return std::nullopt;
    co_return found.begin().value().toObject();
}

} // namespace Quillmarten
