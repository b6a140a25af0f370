#include "Platform/KeychainSecretStore.h"
#include "TaskResult.h"

#include <QElapsedTimer>
#include <QLibrary>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace Quillmarten;
using namespace std::chrono_literals;

// The keychain behind a hung session bus, in a process of its own. The real keychain is never
// touched.
class KeychainStallTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        qunsetenv("DISPLAY");
    }

    void silentKeychainTimesOut()
    {
        // Without libsecret the keychain library makes blocking D-Bus calls, which a silent
        // bus would hang; scripts/install-deps installs it.
        if (!QLibrary(QStringLiteral("secret-1"), 0).load())
            QSKIP("libsecret is not installed");
        // Accepts connections and never answers, like a hung session bus.
        QLocalServer server;
        QList<QLocalSocket *> connections;
        connect(&server, &QLocalServer::newConnection, &server,
                [&] { connections.append(server.nextPendingConnection()); });
        const QString socketPath = m_folder.filePath(QStringLiteral("silent"));
        QVERIFY(server.listen(socketPath));
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socketPath.toUtf8());

        KeychainSecretStore store(QStringLiteral("quillmarten-test"), 300ms);
        QStringList notices;
        KeychainSecretStore::setUnavailableNotice(
            [&notices](const QString &message) { notices.append(message); });
        const auto forget = qScopeGuard([] { KeychainSecretStore::setUnavailableNotice({}); });
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(runTask(store.read(QStringLiteral("session"))).value.value(), std::nullopt);
        QVERIFY(timer.elapsed() >= 250);
        QVERIFY(KeychainSecretStore::hasStalled());

        // Later requests do not queue behind the stuck one.
        timer.restart();
        KeychainSecretStore another(QStringLiteral("quillmarten-test"), 20s);
        QCOMPARE(runTask(another.write(QStringLiteral("session"), "secret")).value, false);
        QCOMPARE(runTask(another.remove(QStringLiteral("session"))).value, false);
        QVERIFY(timer.elapsed() < 1'000);
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.constFirst().contains(QStringLiteral("no answer within 0.3 s")),
                 qPrintable(notices.constFirst()));
    }
};

QTEST_GUILESS_MAIN(KeychainStallTest)
#include "tst_KeychainStall.moc"
