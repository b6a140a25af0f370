/*
 * Checks the parsing in LiveSystemFacts with fixed inputs. Kernel release strings become three
 * version numbers, raw model bytes become a trimmed model name, and machine-info text plus a host
 * name become a computer name. Two tests write files into a temporary folder and pass their paths
 * to the constructor, which shows that the same parsing applies to text read from disk. One test
 * checks the live facts of a Linux host for plausibility.
 */
#include "CatalogPrinters.h"
#include "Platform/SystemFacts.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Quillmarten;

// Lets std::optional<QByteArray> serve as a QTest data column, where an empty optional stands for
// a source that could not be read.
Q_DECLARE_METATYPE(std::optional<QByteArray>)

class SystemFactsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void kernelReleaseGivesThreeNumbers_data()
    {
        QTest::addColumn<QString>("release");
        QTest::addColumn<int>("majorVersion");
        QTest::addColumn<int>("minorVersion");
        QTest::addColumn<int>("patchVersion");

        // Only the leading three dot-separated numbers count: text after a dash is dropped, a
        // fourth number is ignored, and missing parts read as 0.
        QTest::newRow("distribution suffix") << QStringLiteral("6.1.0-18-amd64") << 6 << 1 << 0;
        QTest::newRow("four parts") << QStringLiteral("5.15.146.1-microsoft-standard-WSL2") << 5 << 15 << 146;
        QTest::newRow("two parts") << QStringLiteral("14.6") << 14 << 6 << 0;
        QTest::newRow("one part") << QStringLiteral("24") << 24 << 0 << 0;
        // A part with letters glued on is expected to give 0, so 6.8.0rc1 reads as 6, 8, 0.
        QTest::newRow("suffix glued to a part") << QStringLiteral("6.8.0rc1") << 6 << 8 << 0;
        QTest::newRow("garbage") << QStringLiteral("unknown") << 0 << 0 << 0;
        QTest::newRow("empty") << QString() << 0 << 0 << 0;
        // A major number beyond the int range becomes 0 on its own; minor and patch are still read
        // as 1 and 2.
        QTest::newRow("number too large") << QStringLiteral("99999999999.1.2") << 0 << 1 << 2;
    }

    void kernelReleaseGivesThreeNumbers()
    {
        QFETCH(QString, release);
        QFETCH(int, majorVersion);
        QFETCH(int, minorVersion);
        QFETCH(int, patchVersion);
        QCOMPARE(LiveSystemFacts::parseKernelRelease(release),
                 (OSVersion{majorVersion, minorVersion, patchVersion}));
    }

    void modelFromRawValue_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("raw");
        QTest::addColumn<std::optional<QString>>("model");

        const std::optional<QString> none;
        // A missing read, an empty read and any value left blank after cutting at the first zero
        // byte and trimming all give no model.
        QTest::newRow("nothing readable") << std::optional<QByteArray>() << none;
        QTest::newRow("no bytes") << std::optional(QByteArray()) << none;
        QTest::newRow("zero-terminated")
            << std::optional(QByteArray("Mac14,2\0", 8)) << std::optional(QStringLiteral("Mac14,2"));
        // An empty model would leave an empty segment in the model's counter path.
        QTest::newRow("all zeros") << std::optional(QByteArray(8, '\0')) << none;
        QTest::newRow("only a line feed") << std::optional(QByteArray("\n")) << none;
        QTest::newRow("only blanks") << std::optional(QByteArray("   \n")) << none;
        // Blank includes Unicode spaces beyond ASCII, here a no-break space and an ideographic
        // space given as UTF-8.
        QTest::newRow("only a no-break space") << std::optional(QByteArray("\xc2\xa0")) << none;
        QTest::newRow("only an ideographic space") << std::optional(QByteArray("\xe3\x80\x80\n")) << none;
        QTest::newRow("file with line feed") << std::optional(QByteArray("Precision 5570\n"))
                                             << std::optional(QStringLiteral("Precision 5570"));
        QTest::newRow("no terminator")
            << std::optional(QByteArray("MacBookPro18,3")) << std::optional(QStringLiteral("MacBookPro18,3"));
        // Everything from the first zero byte on is dropped, so the junk after iMac never reaches
        // the name.
        QTest::newRow("bytes after the terminator")
            << std::optional(QByteArray("iMac\0junk", 9)) << std::optional(QStringLiteral("iMac"));
        // An invalid byte decodes as U+FFFD rather than being dropped; the literal is split so
        // that the hex escape ends at ff and does not absorb the 1.
        QTest::newRow("invalid UTF-8")
            << std::optional(QByteArray("Mac\xff"
                                        "1\0",
                                        6))
            << std::optional(QString(QStringLiteral("Mac") + QChar(0xFFFD) + QStringLiteral("1")));
    }

    void modelFromRawValue()
    {
        QFETCH(std::optional<QByteArray>, raw);
        QFETCH(std::optional<QString>, model);
        QCOMPARE(LiveSystemFacts::modelFromRawValue(raw), model);
    }

    void modelIsReadFromTheModelFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("product_name"));
        QCOMPARE(LiveSystemFacts(path).hardwareModel(), std::nullopt);

        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("ThinkPad X1 Carbon Gen 9\n");
        file.close();
        QCOMPARE(LiveSystemFacts(path).hardwareModel(), QStringLiteral("ThinkPad X1 Carbon Gen 9"));
    }

    void computerName_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("machineInfo");
        QTest::addColumn<QString>("hostName");
        QTest::addColumn<std::optional<QString>>("name");

        const auto info = [](const char *text) { return std::optional(QByteArray(text)); };
        const std::optional<QByteArray> noFile;
        const std::optional<QString> none;
        const QString host = QStringLiteral("box-17");
        QTest::newRow("no file: the host name") << noFile << host << std::optional(host);
        // PRETTY_HOSTNAME is read with shell-like quoting: double quotes keep an apostrophe,
        // single quotes keep backslashes as written, and outside quotes a backslash takes the next
        // character literally.
        QTest::newRow("double quotes keep an apostrophe")
            << info("PRETTY_HOSTNAME=\"Jane's Laptop\"\nCHASSIS=laptop\n") << host
            << std::optional(QStringLiteral("Jane's Laptop"));
        QTest::newRow("single quotes, escapes kept")
            << info("PRETTY_HOSTNAME='Lab \\ 3'") << host << std::optional(QStringLiteral("Lab \\ 3"));
        QTest::newRow("unquoted with an escaped quote")
            << info("PRETTY_HOSTNAME=Bob\\'s\\ box") << host << std::optional(QStringLiteral("Bob's box"));
        // Commented lines are skipped, spaces around the name, the equals sign and the value are
        // allowed, and the last assignment wins.
        QTest::newRow("comments and the last assignment")
            << info("# PRETTY_HOSTNAME=Old\nPRETTY_HOSTNAME=First\n  PRETTY_HOSTNAME = \"Second\"  \n")
            << host << std::optional(QStringLiteral("Second"));
        // A file with only other keys, or a blank chosen name, falls back to the host name; there
        // is no name only when the host name is empty or blank as well.
        QTest::newRow("another key only") << info("DEPLOYMENT=production\n") << host << std::optional(host);
        QTest::newRow("a blank chosen name")
            << info("PRETTY_HOSTNAME=\"  \"\n") << host << std::optional(host);
        QTest::newRow("nothing at all") << info("") << QString() << none;
        QTest::newRow("a blank host name") << noFile << QStringLiteral(" ") << none;
        QTest::newRow("UTF-8") << info("PRETTY_HOSTNAME=\"Jos\xc3\xa9s Mac\"") << host
                               << std::optional(QStringLiteral("Jos\u00e9s Mac"));
    }

    void computerName()
    {
        QFETCH(std::optional<QByteArray>, machineInfo);
        QFETCH(QString, hostName);
        QFETCH(std::optional<QString>, name);
        QCOMPARE(LiveSystemFacts::computerNameFrom(machineInfo, hostName), name);
    }

    void computerNameIsReadFromTheMachineInfoFile()
    {
#if defined(Q_OS_LINUX)
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("machine-info"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("PRETTY_HOSTNAME=\"Render Node 4\"\n");
        file.close();
        // The second constructor argument names the machine-info file to read; the first, for the
        // model file, is left empty.
        QCOMPARE(LiveSystemFacts(QString(), path).computerName(), QStringLiteral("Render Node 4"));
#else
        QSKIP("Linux only");
#endif
    }

    void linuxHasNoRunningMacOSRelease()
    {
#if defined(Q_OS_LINUX)
        // The live facts describe the machine running the test, so only properties true on any
        // Linux host are checked: no macOS release, a positive major version, non-empty
        // architecture and system names, and isArm64 agreeing with the architecture name.
        const SystemFacts &facts = SystemFacts::live();
        QCOMPARE(facts.runningMacOSMajorVersion(), std::nullopt);
        QVERIFY(facts.osVersion().majorVersion > 0);
        QVERIFY(!facts.cpuArchitecture().isEmpty());
        QVERIFY(!facts.systemName().isEmpty());
        QCOMPARE(facts.isArm64(),
                 facts.cpuArchitecture() == u"aarch64" || facts.cpuArchitecture() == u"arm64");
#else
        QSKIP("Linux only");
#endif
    }
};

QTEST_GUILESS_MAIN(SystemFactsTest)
#include "tst_SystemFacts.moc"
