/*
 * Tests the small functions that describe the running program. They cover the short version
 * string, and the OS version and one-line launch summary built from a FakeSystemFacts. They also
 * cover the service addresses derived from a BackendConfig. The address tests read the deployment
 * file from the build tree, located through the QUILLMARTEN_BINARY_DIR environment variable, and
 * then override its base URLs. The last test installs that configuration as the shared one, so
 * later calls to the argument-free Constants functions read it.
 */
#include "FakeSystemFacts.h"
#include "Models/Constants.h"
#include "Models/ProgramFacts.h"
#include "Platform/BackendConfig.h"

#include <QCoreApplication>
#include <QTest>

using namespace Quillmarten;

class ProgramFactsTest : public QObject
{
    Q_OBJECT

    static BackendConfig buildTreeConfig()
    {
        // The path is the variable's value with the fixed suffix appended, so the variable must
        // name the build output directory.
        return BackendConfig::load(qEnvironmentVariable("QUILLMARTEN_BINARY_DIR") +
                                   QStringLiteral("/share/quillmarten/backend.json"));
    }

private Q_SLOTS:
    void shortVersion_data()
    {
        QTest::addColumn<QVariant>("declared");
        QTest::addColumn<QString>("expected");

        // Only text counts as a version: any non-string value, including none, falls back to "0",
        // while text, even empty or padded with spaces, comes back untouched.
        QTest::newRow("no value") << QVariant() << QStringLiteral("0");
        QTest::newRow("a number") << QVariant(1) << QStringLiteral("0");
        QTest::newRow("a Boolean") << QVariant(true) << QStringLiteral("0");
        QTest::newRow("empty text") << QVariant(QString()) << QString();
        QTest::newRow("text kept as it is")
            << QVariant(QStringLiteral(" 2.4.1 ")) << QStringLiteral(" 2.4.1 ");
    }

    void shortVersion()
    {
        QFETCH(QVariant, declared);
        QFETCH(QString, expected);
        QCOMPARE(appShortVersion(declared), expected);
    }

    void shortVersionFollowsTheApplicationObject()
    {
        // With no argument the version comes from the application object, and an empty application
        // version gives "0", unlike an empty text passed directly.
        QCoreApplication::setApplicationVersion(QString());
        QCOMPARE(appShortVersion(), QStringLiteral("0"));
        QCoreApplication::setApplicationVersion(QStringLiteral("3.1"));
        QCOMPARE(appShortVersion(), QStringLiteral("3.1"));
    }

    void osVersionAlwaysHasThreeNumbers_data()
    {
        QTest::addColumn<int>("majorVersion");
        QTest::addColumn<int>("minorVersion");
        QTest::addColumn<int>("patchVersion");
        QTest::addColumn<QString>("expected");

        QTest::newRow("patch release") << 14 << 6 << 1 << QStringLiteral("14.6.1");
        // Zero parts are written out, so the string always has three numbers.
        QTest::newRow("patch zero") << 14 << 0 << 0 << QStringLiteral("14.0.0");
        QTest::newRow("two-digit minor") << 10 << 15 << 7 << QStringLiteral("10.15.7");
    }

    void osVersionAlwaysHasThreeNumbers()
    {
        QFETCH(int, majorVersion);
        QFETCH(int, minorVersion);
        QFETCH(int, patchVersion);
        QFETCH(QString, expected);
        FakeSystemFacts facts;
        facts.version = {majorVersion, minorVersion, patchVersion};
        QCOMPARE(osVersionString(facts), expected);
    }

    void launchLineJoinsTheFacts_data()
    {
        QTest::addColumn<std::optional<int>>("macOSMajor");
        QTest::addColumn<QString>("systemName");
        QTest::addColumn<std::optional<QString>>("model");
        QTest::addColumn<QString>("expected");

        const QString debian = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
        const std::optional<QString> unknown;
        // On a Mac the line is "launch v" plus the application version, "macOS" and the three-part
        // version, then the model; the system name is not used.
        QTest::newRow("a Mac") << std::optional(15) << QStringLiteral("macOS Sequoia (15.0)")
                               << std::optional(QStringLiteral("Mac14,2"))
                               << QStringLiteral("launch v1.4 macOS 15.0.0 Mac14,2");
        // A Mac whose model is unknown is named just Mac.
        QTest::newRow("a Mac whose model is unknown")
            << std::optional(15) << QString() << unknown << QStringLiteral("launch v1.4 macOS 15.0.0 Mac");
        // Off macOS the version is the kernel's: it is named with its system, never as macOS.
        QTest::newRow("another system")
            << std::optional<int>() << debian << std::optional(QStringLiteral("Standard PC"))
            << QStringLiteral("launch v1.4 Debian GNU/Linux 12 (bookworm) \u00b7 15.0.0 Standard PC");
        // Nor is a machine whose firmware names no product a Mac.
        QTest::newRow("another system without a model")
            << std::optional<int>() << debian << unknown
            << QStringLiteral("launch v1.4 Debian GNU/Linux 12 (bookworm) \u00b7 15.0.0 Computer");
        // A name of only spaces counts as none, so both the name and the middle dot are left out.
        QTest::newRow("another system without a name")
            << std::optional<int>() << QStringLiteral("  ") << std::optional(QStringLiteral("Standard PC"))
            << QStringLiteral("launch v1.4 15.0.0 Standard PC");
    }

    void launchLineJoinsTheFacts()
    {
        QFETCH(std::optional<int>, macOSMajor);
        QFETCH(QString, systemName);
        QFETCH(std::optional<QString>, model);
        QFETCH(QString, expected);

        // Sets the version that launchLine reads; the value stays in the application object after
        // this test.
        QCoreApplication::setApplicationVersion(QStringLiteral("1.4"));
        FakeSystemFacts facts;
        facts.version = {15, 0, 0};
        facts.macOSMajor = macOSMajor;
        facts.name = systemName;
        facts.model = model;
        QCOMPARE(launchLine(facts), expected);
    }

    void addressesAppendTheirPaths_data()
    {
        QTest::addColumn<QString>("databaseBase");
        QTest::addColumn<QString>("websiteBase");
        QTest::addColumn<QString>("catalog");
        QTest::addColumn<QString>("help");
        QTest::addColumn<QString>("contact");

        QTest::newRow("bare hosts") << QStringLiteral("https://db.example.org")
                                    << QStringLiteral("https://example.org")
                                    << QStringLiteral("https://db.example.org/v3/apps.json")
                                    << QStringLiteral("https://example.org/help/mac-app")
                                    << QStringLiteral("https://example.org/contact");
        // A trailing slash on a base gives the same addresses as a bare host, so no double slash
        // appears.
        QTest::newRow("trailing slashes")
            << QStringLiteral("https://db.example.org/") << QStringLiteral("https://example.org/")
            << QStringLiteral("https://db.example.org/v3/apps.json")
            << QStringLiteral("https://example.org/help/mac-app")
            << QStringLiteral("https://example.org/contact");
        // Paths are appended to any path already in the base rather than replacing it.
        QTest::newRow("path prefixes and a port")
            << QStringLiteral("http://127.0.0.1:8765/db") << QStringLiteral("http://127.0.0.1:8765/site/")
            << QStringLiteral("http://127.0.0.1:8765/db/v3/apps.json")
            << QStringLiteral("http://127.0.0.1:8765/site/help/mac-app")
            << QStringLiteral("http://127.0.0.1:8765/site/contact");
    }

    void addressesAppendTheirPaths()
    {
        QFETCH(QString, databaseBase);
        QFETCH(QString, websiteBase);
        QFETCH(QString, catalog);
        QFETCH(QString, help);
        QFETCH(QString, contact);

        BackendConfig config = buildTreeConfig();
        config.databaseURL = QUrl(databaseBase);
        config.websiteURL = QUrl(websiteBase);
        QCOMPARE(Constants::catalogURL(config), QUrl(catalog));
        // The website address is returned unchanged, trailing slash included.
        QCOMPARE(Constants::websiteURL(config), QUrl(websiteBase));
        QCOMPARE(Constants::helpURL(config), QUrl(help));
        QCOMPARE(Constants::feedbackURL(config), QUrl(contact));
        // Feedback and bug reports share one contact address.
        QCOMPARE(Constants::bugReportURL(config), QUrl(contact));
    }

    void sharedAddressesComeFromTheDeploymentFile()
    {
        // Installing makes this configuration the one read by the overloads without arguments; the
        // expected addresses are those in the build tree's backend.json.
        QVERIFY(BackendConfig::installShared(buildTreeConfig()));
        QCOMPARE(Constants::catalogURL(), QUrl(QStringLiteral("http://127.0.0.1:8765/v3/apps.json")));
        QCOMPARE(Constants::helpURL(), QUrl(QStringLiteral("http://127.0.0.1:8765/help/mac-app")));
        QCOMPARE(Constants::feedbackURL(), Constants::bugReportURL());
    }
};

QTEST_GUILESS_MAIN(ProgramFactsTest)
#include "tst_ProgramFacts.moc"
