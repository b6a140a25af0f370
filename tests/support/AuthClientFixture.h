#pragma once

#include "FakeClock.h"
#include "InMemorySecretStore.h"
#include "LocalBackendProcess.h"
#include "Platform/AuthClient.h"
#include "Platform/UserDefaults.h"

#include <QTemporaryDir>

#include <memory>

namespace Quillmarten {

// What an authentication client keeps across starts of the program (its secret store and
// settings file), set up against a running local backend. The clock stands still unless the
// test moves it.
class AuthClientFixture
{
public:
    explicit AuthClientFixture(const LocalBackendProcess &backend);

    // A client as a new start of the program makes it, over the same store and settings.
    std::shared_ptr<AuthClient> makeClient() const;

    // Signs `client` in and fails the running test when that does not work.
    static bool signIn(AuthClient &client, const QString &email, const QString &password);

    AuthClient::Endpoints endpoints;
    std::shared_ptr<HttpClient> http;
    std::shared_ptr<InMemorySecretStore> secrets;
    std::shared_ptr<FakeClock> clock;
    QTemporaryDir folder;
    std::unique_ptr<UserDefaults> defaults;
};

} // namespace Quillmarten
