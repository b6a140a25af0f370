#pragma once

#include "AuthClientFixture.h"
#include "FakeSystemFacts.h"
#include "LocalBackendProcess.h"
#include "Models/UserAccount.h"
#include "Platform/UserDefaults.h"
#include "ViewModels/ReportFlowServices.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QTemporaryDir>

#include <memory>

namespace Quillmarten {

class FirebaseDatabaseClient;

// A window's report and sign-in services, as the application object builds them, over a local
// backend seeded with seed(): one account, jane, with her user records, and a catalog whose
// highest identifier is 41. The running macOS release comes from `facts`; the developer of any
// bundle is "Example Tools Ltd" and no icon is uploaded. Make one per test.
class LocalReportFlow
{
public:
    static constexpr QStringView email = u"jane@example.com";
    static constexpr QStringView password = u"secret";
    static UserAccount jane();
    // The program's version the reports carry.
    static constexpr QStringView programVersion = u"2.3";

    // jane's user records and the catalog.
    static QJsonObject databaseTree();
    // The backend's seed: jane's account and databaseTree().
    static QJsonObject seed();
    // A backend seeded with seed(); check isRunning().
    static std::unique_ptr<LocalBackendProcess> startBackend();

    explicit LocalReportFlow(const LocalBackendProcess &backend);

    // Services over `database`, with the authentication client of this fixture; nobody is
    // signed in yet.
    ReportFlowServices services(std::shared_ptr<FirebaseDatabaseClient> database);
    // The live database client over the backend.
    std::shared_ptr<FirebaseDatabaseClient> liveDatabase() const;
    // The backend's own view of a node, read with a token of its own; null when it is missing.
    QJsonValue stored(const QString &path) const;

    const LocalBackendProcess &backend;
    QTemporaryDir folder;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AuthClientFixture> fixture;
    std::shared_ptr<AuthClient> authClient;
    std::shared_ptr<FakeSystemFacts> facts = std::make_shared<FakeSystemFacts>();
};

} // namespace Quillmarten
