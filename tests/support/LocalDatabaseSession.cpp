#include "LocalDatabaseSession.h"

#include "Platform/RealtimeDatabase.h"

#include <QTest>

namespace Quillmarten {

LocalDatabaseSession::LocalDatabaseSession(const QJsonObject &database, const QJsonArray &readOnlyPaths)
{
    const QJsonObject seed{
        {QStringLiteral("database"), database},
        {QStringLiteral("readOnlyPaths"), readOnlyPaths},
        {QStringLiteral("accounts"), QJsonArray{LocalBackendProcess::account(
                                         QStringLiteral("u1"), email.toString(), password.toString())}},
    };
    backend = std::make_unique<LocalBackendProcess>(LocalBackendProcess::Options{seed, {}, 0});
    if (!backend->isRunning()) {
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
    const QString token = backend->signIn(email.toString(), password.toString());
    return backend->get(u'/' + path + QStringLiteral(".json?auth=") + token).json();
}

} // namespace Quillmarten
