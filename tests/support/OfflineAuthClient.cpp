#include "OfflineAuthClient.h"

#include "FakeClock.h"
#include "InMemorySecretStore.h"

#include <QTest>

namespace Quillmarten {

std::shared_ptr<AuthClient> offlineAuthClient(UserDefaults &defaults)
{
    // Port 1 on the loopback address refuses every connection.
    const AuthClient::Endpoints endpoints{QUrl(QStringLiteral("http://127.0.0.1:1/signIn")),
                                          QUrl(QStringLiteral("http://127.0.0.1:1/token")),
                                          QStringLiteral("offline-key")};
    auto client = std::make_shared<AuthClient>(endpoints, std::make_shared<NetworkHttpClient>(),
                                               std::make_shared<InMemorySecretStore>(), &defaults,
                                               std::make_shared<FakeClock>());
    // A client that never learns its state fails the test that waits on it later.
    (void)QTest::qWaitFor([&client] { return client->isStateKnown(); });
    return client;
}

} // namespace Quillmarten
