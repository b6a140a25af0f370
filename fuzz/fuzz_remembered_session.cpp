// The remembered sign-in comes back from the keychain at every start, and anything may have
// written there. Whatever it holds, the client either restores a signed-in user with an
// identifier or forgets the entry for good; a restored sign-in then renews its token through a
// refresh answer taken from the input.
#include "FuzzSupport.h"

#include "Platform/AuthClient.h"
#include "Platform/UserDefaults.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace Quillmarten;
    Fuzz::ensureApplication();
    FuzzedDataProvider input(data, size);
    const std::string stored = input.ConsumeRandomLengthString();
    const auto http = std::make_shared<Fuzz::ScriptedHttpClient>();
    http->answers << Fuzz::takeResponse(input);

    const std::unique_ptr<UserDefaults> defaults =
        UserDefaults::inMemory(QByteArrayLiteral(R"({"auth.sessionRemembered": true})"));
    const auto secrets = std::make_shared<Fuzz::GivenSecretStore>(
        QByteArray(stored.data(), static_cast<qsizetype>(stored.size())));
    AuthClient::Endpoints endpoints{QUrl(QStringLiteral("http://127.0.0.1:9/signIn")),
                                    QUrl(QStringLiteral("http://127.0.0.1:9/token")), QStringLiteral("key")};
    AuthClient client(endpoints, http, secrets, defaults.get());
    // The keychain above answers at once, so the restore is over when the constructor returns.
    if (!client.isStateKnown())
        __builtin_trap();
    const std::optional<AuthUser> user = client.currentUser();
    const bool remembered = defaults->boolValue(AuthClient::rememberedSessionKey.toString()).value_or(false);
    if (user ? user->uid.isEmpty() || !remembered : remembered)
        __builtin_trap();
    if (!user)
        return 0;

    const auto token = Fuzz::finish(client.idToken());
    if (token && (!*token || (*token)->isEmpty()))
        __builtin_trap();
    return 0;
}
