#pragma once

#include "AuthClientFixture.h"
#include "Backend/LiveFirebaseDatabaseClient.h"
#include "LocalBackendProcess.h"

#include <QJsonArray>
#include <QJsonObject>

#include <memory>

namespace Quillmarten {

// A local backend seeded with a database tree and one account, signed in, with the live database
// client over it: the setting of a service's end-to-end test.
class LocalDatabaseSession
{
public:
    static constexpr QStringView email = u"jane@example.com";
    static constexpr QStringView password = u"secret";
    // The account's user name: the tree gets its account records ("providers/uids/u1" and
    // "users/<record>/username", under a record id that is not the name's user key), so that the
    // project's rules let it write its own lists and reports.
    static constexpr QStringView username = u"jane.doe";

    // Writes that touch `readOnlyPaths` are refused by the backend.
    explicit LocalDatabaseSession(const QJsonObject &database, const QJsonArray &readOnlyPaths = {});

    // False (with the running test failed) when the backend did not start or the sign-in failed.
    bool isReady() const { return static_cast<bool>(client); }

    // The backend's own view of a node, read with a token of its own; null when it is missing.
    QJsonValue stored(const QString &path) const;

    std::unique_ptr<LocalBackendProcess> backend;
    std::unique_ptr<AuthClientFixture> fixture;
    std::shared_ptr<AuthClient> auth;
    std::shared_ptr<LiveFirebaseDatabaseClient> client;
};

} // namespace Quillmarten
