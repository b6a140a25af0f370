/*
 * Sets up a database end-to-end test over the local backend. The given tree gains the account
 * records, and the backend starts with that tree, the read-only paths and one account. A client is
 * then signed in, and only after that is the live database client built.
 */
#include "LocalDatabaseSession.h"

#include "Platform/RealtimeDatabase.h"

#include <QTest>

namespace Quillmarten {

namespace {

QJsonObject withAccountRecords(QJsonObject database)
{
    // Existing entries under providers/uids and users are kept; only u1 and record-u1 are set,
    // replacing any the caller gave.
    const QString record = QStringLiteral("record-u1");
    QJsonObject providers = database.value(QStringLiteral("providers")).toObject();
    QJsonObject uids = providers.value(QStringLiteral("uids")).toObject();
    uids.insert(QStringLiteral("u1"), record);
    providers.insert(QStringLiteral("uids"), uids);
    database.insert(QStringLiteral("providers"), providers);
    QJsonObject users = database.value(QStringLiteral("users")).toObject();
    users.insert(record,
                 QJsonObject{{QStringLiteral("username"), LocalDatabaseSession::username.toString()}});
    database.insert(QStringLiteral("users"), users);
    return database;
}

} // namespace

LocalDatabaseSession::LocalDatabaseSession(const QJsonObject &database, const QJsonArray &readOnlyPaths)
{
    const QJsonObject seed{
        {QStringLiteral("database"), withAccountRecords(database)},
        {QStringLiteral("readOnlyPaths"), readOnlyPaths},
        {QStringLiteral("accounts"), QJsonArray{LocalBackendProcess::account(
                                         QStringLiteral("u1"), email.toString(), password.toString())}},
    };
    backend = std::make_unique<LocalBackendProcess>(LocalBackendProcess::Options{seed, {}, 0});
    if (!backend->isRunning()) {
        // Fails the running test but still returns normally, so client stays null and isReady()
        // reports it.
        QTest::qFail(qPrintable(backend->errorString()), __FILE__, __LINE__);
        return;
    }
    fixture = std::make_unique<AuthClientFixture>(*backend);
    auth = fixture->makeClient();
    if (!AuthClientFixture::signIn(*auth, email.toString(), password.toString()))
        return;
    client = std::make_shared<LiveFirebaseDatabaseClient>(
        std::make_shared<RealtimeDatabase>(backend->baseUrl(), fixture->http, auth));
}

QJsonValue LocalDatabaseSession::stored(const QString &path) const
{
    // A fresh sign-in on every call, so the read never uses the client's token.
    const QString token = backend->signIn(email.toString(), password.toString());
    return backend->get(u'/' + path + QStringLiteral(".json?auth=") + token).json();
}

} // namespace Quillmarten
