/*
 * Holds the process-wide authentication client and database in one function-local static pair that
 * configure() fills once. auth() and database() fill it from BackendConfig::shared() on first use
 * when configure() has not run. The database is built over the same HTTP client and the same
 * AuthClient, so both always come from one call.
 */
#include "Platform/BackendClients.h"

#include "Platform/AuthClient.h"
#include "Platform/BackendConfig.h"
#include "Platform/KeychainSecretStore.h"
#include "Platform/RealtimeDatabase.h"
#include "Platform/UserDefaults.h"

namespace Quillmarten::BackendClients {

namespace {

// The keychain entry's service name.
const QLatin1StringView keychainService("Quillmarten");

struct Clients
{
    // Set first and set together with `database`, so its presence alone tells whether the pair was
    // built.
    std::shared_ptr<AuthClient> auth;
    std::shared_ptr<RealtimeDatabase> database;
};

Clients &clients()
{
    static Clients shared;
    return shared;
}

void configureOnFirstUse()
{
    // Should BackendConfig::shared() throw, nothing is set, and the next call tries again.
    if (!clients().auth)
        configure(BackendConfig::shared());
}

} // namespace

bool configure(const BackendConfig &config, std::shared_ptr<SecretStore> secrets, UserDefaults *defaults)
{
    Clients &shared = clients();
    if (shared.auth)
        return false;
    if (!secrets)
        secrets = std::make_shared<KeychainSecretStore>(keychainService);
    if (!defaults)
        defaults = &UserDefaults::standard();
    const auto http = HttpClient::shared();
    shared.auth = std::make_shared<AuthClient>(
        AuthClient::Endpoints{config.authSignInURL, config.authTokenURL, config.apiKey}, http,
        std::move(secrets), defaults, Clock::system());
    // Takes `shared.auth`, so the authentication client must be built before it.
    shared.database =
        std::make_shared<RealtimeDatabase>(config.databaseURL, http, shared.auth, Clock::system());
    return true;
}

std::shared_ptr<AuthClient> auth()
{
    configureOnFirstUse();
    return clients().auth;
}

std::shared_ptr<RealtimeDatabase> database()
{
    configureOnFirstUse();
    return clients().database;
}

} // namespace Quillmarten::BackendClients
