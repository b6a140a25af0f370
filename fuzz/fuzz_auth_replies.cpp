// The authentication service's answers to a sign-in and to a token refresh, refusals and their
// error bodies included. Each either gives a signed-in user and a token or fails with one of the
// program's typed errors.
#include "FuzzSupport.h"

#include "Platform/AuthClient.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace Quillmarten;
    Fuzz::ensureApplication();
    FuzzedDataProvider input(data, size);
    const auto http = std::make_shared<Fuzz::ScriptedHttpClient>();
    http->answers << Fuzz::takeResponse(input) << Fuzz::takeResponse(input);

    AuthClient::Endpoints endpoints{QUrl(QStringLiteral("http://127.0.0.1:9/signIn")),
                                    QUrl(QStringLiteral("http://127.0.0.1:9/token")), QStringLiteral("key")};
    AuthClient client(endpoints, http, std::make_shared<Fuzz::EmptySecretStore>(), nullptr);
    const auto signedIn =
        Fuzz::finish(client.signIn(QStringLiteral("jane@example.com"), QStringLiteral("secret")));
    if (!signedIn)
        return 0;
    if (signedIn->uid.isEmpty() || !client.currentUser())
        __builtin_trap();
    const auto token = Fuzz::finish(client.idToken(true));
    if (token && (!*token || (*token)->isEmpty()))
        __builtin_trap();
    return 0;
}
