/*
 * Wires a window's report-flow services over a local backend for a test. startBackend seeds the
 * backend with jane's account and databaseTree(). The constructor creates a settings file in its
 * own temporary folder, an authentication fixture over the backend, and that fixture's client.
 * services() builds the services over a given database client, with a fixed developer lookup, no
 * icon data and a fixed identifier. liveDatabase() and stored() reach the same backend.
 */
#include "LocalReportFlow.h"

#include "Backend/AnalyticsService.h"
#include "Backend/AnalyticsStore.h"
#include "Backend/AppCreationService.h"
#include "Backend/AuthService.h"
#include "Backend/IconUploading.h"
#include "Backend/LiveFirebaseDatabaseClient.h"
#include "Backend/ReportService.h"
#include "Platform/RealtimeDatabase.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;

namespace Quillmarten {

namespace {

// The fixture's bundles have no icon, so nothing is ever uploaded.
class NoIconUploads : public IconUploading
{
public:
    // Any call fails the running test and yields an empty text.
    QCoro::Task<QString> upload(QByteArray, QString) override
    {
        QTest::qFail("no icon upload expected", __FILE__, __LINE__);
        co_return QString();
    }
};

} // namespace

UserAccount LocalReportFlow::jane()
{
    return UserAccount{u"u1"_s, u"jane"_s};
}

QJsonObject LocalReportFlow::databaseTree()
{
    // The catalog's only app has unique_id 41, so 41 is its highest identifier.
    return json(R"({
        "providers": {"uids": {"u1": "rec1"}},
        "users": {"rec1": {"username": "jane"}},
        "v3": {"apps": {"other": {"name": "Other", "slug": "other", "unique_id": 41, ".priority": 41}}}
    })")
        .toObject();
}

QJsonObject LocalReportFlow::seed()
{
    return QJsonObject{{u"accounts"_s, QJsonArray{LocalBackendProcess::account(jane().uid, email.toString(),
                                                                               password.toString())}},
                       {u"database"_s, databaseTree()}};
}

std::unique_ptr<LocalBackendProcess> LocalReportFlow::startBackend()
{
    // No static folder and the default token lifetime; the port stays 0, so the backend takes a
    // free one.
    return std::make_unique<LocalBackendProcess>(LocalBackendProcess::Options{seed(), {}, 0});
}

// Members initialise in declaration order, so folder exists before defaults names a file in it,
// and fixture exists before authClient asks it for a client.
LocalReportFlow::LocalReportFlow(const LocalBackendProcess &backend)
    : backend(backend)
    , defaults(std::make_unique<UserDefaults>(folder.filePath(u"settings.json"_s)))
    , fixture(std::make_unique<AuthClientFixture>(backend))
    , authClient(fixture->makeClient())
{
    // Sets the application-wide version, so it stays changed for the rest of the test process.
    QCoreApplication::setApplicationVersion(programVersion.toString());
}

ReportFlowServices LocalReportFlow::services(std::shared_ptr<FirebaseDatabaseClient> database)
{
    ReportFlowServices services;
    services.auth = std::make_shared<AuthService>(database, authClient);
    // The listener's first call, which finds nobody signed in.
    QTest::qWait(0);
    services.reportService = std::make_shared<ReportService>(database);
    services.appCreationService = std::make_shared<AppCreationService>(
        database, std::make_shared<NoIconUploads>(), programVersion.toString(),
        [](const QUrl &) { return std::optional<QString>(u"Example Tools Ltd"_s); },
        [](const QUrl &) { return std::optional<QByteArray>(); }, [] { return u"0000beef"_s; });
    services.analytics = std::make_shared<AnalyticsService>(
        database, std::make_shared<UserDefaultsAnalyticsStore>(*defaults),
        DeviceSnapshot{u"MacBookPro18,3"_s, u"macos14"_s, u"appleSilicon"_s, programVersion.toString()});
    // The same FakeSystemFacts object the test holds, so changes the test makes to it show in the
    // services.
    services.systemFacts = facts;
    return services;
}

std::shared_ptr<FirebaseDatabaseClient> LocalReportFlow::liveDatabase() const
{
    return std::make_shared<LiveFirebaseDatabaseClient>(
        std::make_shared<RealtimeDatabase>(backend.baseUrl(), fixture->http, authClient));
}

QJsonValue LocalReportFlow::stored(const QString &path) const
{
    const QString token = backend.signIn(email.toString(), password.toString());
    return backend.get(u'/' + path + u".json?auth="_s + token).json();
}

} // namespace Quillmarten
