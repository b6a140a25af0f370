#pragma once

#include <memory>

namespace Quillmarten {

class AuthClient;
class RealtimeDatabase;
class SecretStore;
class UserDefaults;
struct BackendConfig;

// The process-wide authentication client and database, set up once at start-up from the
// deployment settings before either is used. Main thread only.
namespace BackendClients {

// Builds both clients over the shared HTTP client and the system clock. The remembered sign-in
// lives in `secrets` (the system keychain when none is given), its flag in `defaults` (the
// standard user defaults when none is given). Later calls change nothing and return false.
bool configure(const BackendConfig &config, std::shared_ptr<SecretStore> secrets = nullptr,
               UserDefaults *defaults = nullptr);

// The configured clients. Used before configure(), they are configured from
// BackendConfig::shared(), which throws BackendConfigError when the settings file is unusable.
std::shared_ptr<AuthClient> auth();
std::shared_ptr<RealtimeDatabase> database();

} // namespace BackendClients

} // namespace Quillmarten
