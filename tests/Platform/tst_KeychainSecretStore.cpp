#include "Platform/KeychainSecretStore.h"
#include "TaskResult.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace Quillmarten;
using namespace std::chrono_literals;

namespace {

std::optional<QByteArray> readSecret(SecretStore &store)
{
    return runTask(store.read(QStringLiteral("session"))).value.value();
}

} // namespace

// Only machines without a usable keychain are simulated here, through the session bus address
// the keychain library connects to; a real keychain is never touched.
class KeychainSecretStoreTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        qunsetenv("DISPLAY");
    }

    // A stalled request is tried in tst_KeychainStall, in a process of its own: once a request
    // has stalled, a process no longer asks the keychain, and an attempt that failed here may
    // still be under way in the keychain library when the bus address changes.
    void noKeychainFailsAtOnce()
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS",
                "unix:path=" + m_folder.filePath(QStringLiteral("absent")).toUtf8());
        KeychainSecretStore store(QStringLiteral("quillmarten-test"), 20s);
        QStringList notices;
        KeychainSecretStore::setUnavailableNotice(
            [&notices](const QString &message) { notices.append(message); });
        const auto forget = qScopeGuard([] { KeychainSecretStore::setUnavailableNotice({}); });

        QElapsedTimer timer;
        timer.start();
        QCOMPARE(readSecret(store), std::nullopt);
        QCOMPARE(runTask(store.write(QStringLiteral("session"), "secret")).value, false);
        QCOMPARE(runTask(store.remove(QStringLiteral("session"))).value, false);
        QVERIFY2(timer.elapsed() < 10'000, "a missing keychain must fail well before the time-out");
        QVERIFY(!KeychainSecretStore::hasStalled());
        // Said once, however often the keychain is asked.
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.constFirst().contains(QStringLiteral("sign-in is not remembered")),
                 qPrintable(notices.constFirst()));
        QVERIFY(notices.constFirst().contains(QStringLiteral("keyring")));
    }
};

QTEST_GUILESS_MAIN(KeychainSecretStoreTest)
#include "tst_KeychainSecretStore.moc"
