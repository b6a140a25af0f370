/*
 * Tests the process-wide BackendClients against a local backend process: configure accepts the
 * first configuration and refuses a later one with a different database URL. It then checks that
 * an AuthService built without explicit clients signs in through the configured ones. Qt Test runs
 * the slots in declaration order, so servicesUseTheConfiguredClients runs only after configure has
 * succeeded in the slot before it.
 */
#include "Backend/AuthService.h"
#include "Backend/LiveFirebaseDatabaseClient.h"
#include "InMemorySecretStore.h"
#include "LocalBackendProcess.h"
#include "Platform/BackendClients.h"
#include "Platform/BackendConfig.h"
#include "Platform/RealtimeDatabase.h"
#include "Platform/UserDefaults.h"
#include "TaskResult.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace Quillmarten;

// The process-wide clients, configured once from the deployment settings file. One process per
// configuration, so this executable configures them exactly once.
class BackendClientsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LocalBackendProcess> m_backend;
    // Holds the user defaults file for the whole run.
    QTemporaryDir m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    std::shared_ptr<InMemorySecretStore> m_secrets = std::make_shared<InMemorySecretStore>();

    // The build tree's settings file with the hosted services moved to the local backend.
    BackendConfig localConfig() const
    {
        // The settings file is found through the QUILLMARTEN_BINARY_DIR environment variable. If
        // it cannot be opened, an empty config is returned and the databaseURL comparison in the
        // first test fails.
        const QString path = qEnvironmentVariable("QUILLMARTEN_BINARY_DIR") +
                             QStringLiteral("/share/quillmarten/backend.json");
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QJsonObject settings = QJsonDocument::fromJson(file.readAll()).object();
        const QString base = m_backend->baseUrl().toString();
        // Only the database URL, the API key and the two auth endpoints are replaced. Every other
        // key in the file reaches parse unchanged.
        settings.insert(QStringLiteral("databaseURL"), base);
        settings.insert(QStringLiteral("apiKey"), m_backend->apiKey());
        settings.insert(QStringLiteral("authSignInURL"),
                        QString(base + QStringLiteral("/v1/accounts:signInWithPassword")));
        settings.insert(QStringLiteral("authTokenURL"), QString(base + QStringLiteral("/v1/token")));
        return BackendConfig::parse(QJsonDocument(settings).toJson(), path);
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QJsonObject seed{
            {QStringLiteral("apiKey"), QStringLiteral("a-key-of-this-deployment")},
            {QStringLiteral("accounts"),
             QJsonArray{LocalBackendProcess::account(QStringLiteral("u1"), QStringLiteral("jane@example.com"),
                                                     QStringLiteral("secret"))}},
            {QStringLiteral("database"),
             QJsonObject{{QStringLiteral("providers"),
                          QJsonObject{{QStringLiteral("uids"),
                                       QJsonObject{{QStringLiteral("u1"), QStringLiteral("rec1")}}}}},
                         {QStringLiteral("users"),
                          QJsonObject{{QStringLiteral("rec1"), QJsonObject{{QStringLiteral("username"),
                                                                            QStringLiteral("jane")}}}}}}}};
        m_backend = std::make_unique<LocalBackendProcess>(LocalBackendProcess::Options{seed, {}, 0});
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        m_defaults = std::make_unique<UserDefaults>(m_folder.filePath(QStringLiteral("settings.json")));
    }

    void configuredOnceFromTheSettings()
    {
        const BackendConfig config = localConfig();
        QCOMPARE(config.databaseURL, m_backend->baseUrl());
        // The first configure succeeds, and the database client takes the local URL.
        QVERIFY(BackendClients::configure(config, m_secrets, m_defaults.get()));
        QCOMPARE(BackendClients::database()->databaseURL(), m_backend->baseUrl());

        BackendConfig other = config;
        other.databaseURL = QUrl(QStringLiteral("http://127.0.0.1:1"));
        // A second configure with another URL is refused, and the first URL stays in force.
        QVERIFY(!BackendClients::configure(other, m_secrets, m_defaults.get()));
        QCOMPARE(BackendClients::database()->databaseURL(), m_backend->baseUrl());
    }

    void servicesUseTheConfiguredClients()
    {
        // Only a default-constructed live database client is passed, and the checks below show the
        // service signing in through the process-wide auth client.
        AuthService service(std::make_shared<LiveFirebaseDatabaseClient>());
        const auto result =
            runTask(service.signIn(QStringLiteral("jane@example.com"), QStringLiteral("secret")));
        QVERIFY2(result.succeeded(), qPrintable(result.errorMessage()));
        QCOMPARE(service.account(), (UserAccount{QStringLiteral("u1"), QStringLiteral("jane")}));
        QCOMPARE(BackendClients::auth()->currentUser()->uid, QStringLiteral("u1"));
        // The session secret arrives in the in-memory store that was handed to configure.
        QTRY_VERIFY(m_secrets->secrets.contains(AuthClient::sessionSecretKey.toString()));
    }
};

QTEST_GUILESS_MAIN(BackendClientsTest)
#include "tst_BackendClients.moc"
