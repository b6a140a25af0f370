/*
 * Builds the pieces an AuthClient needs against a local backend and hands out clients that share
 * them, so a client made later sees what an earlier one stored. signIn() runs the sign-in task to
 * its end and turns a failure into a test failure.
 */
#include "AuthClientFixture.h"

#include "TaskResult.h"

#include <QTest>

namespace Quillmarten {

AuthClientFixture::AuthClientFixture(const LocalBackendProcess &backend)
    : endpoints{backend.url(QStringLiteral("/v1/accounts:signInWithPassword")),
                backend.url(QStringLiteral("/v1/token")), backend.apiKey()}
    , http(std::make_shared<NetworkHttpClient>())
    , secrets(std::make_shared<InMemorySecretStore>())
    , clock(std::make_shared<FakeClock>(QDateTime::currentDateTimeUtc()))
    , defaults(std::make_unique<UserDefaults>(folder.filePath(QStringLiteral("settings.json"))))
{}

std::shared_ptr<AuthClient> AuthClientFixture::makeClient() const
{
    return std::make_shared<AuthClient>(endpoints, http, secrets, defaults.get(), clock);
}

bool AuthClientFixture::signIn(AuthClient &client, const QString &email, const QString &password)
{
    const auto result = runTask(client.signIn(email, password));
    if (!result.succeeded()) {
        QTest::qFail(qPrintable(QStringLiteral("sign-in failed: ") + result.errorMessage()), __FILE__,
                     __LINE__);
        // qFail only records the failure; returning false lets the caller leave the test function.
        return false;
    }
    return true;
}

} // namespace Quillmarten
