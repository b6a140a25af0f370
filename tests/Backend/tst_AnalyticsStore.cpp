/*
 * Checks how UserDefaultsAnalyticsStore keeps the install identifier, the first-launch flag and
 * the reported OS keys and app versions in a UserDefaults settings file. It also checks how
 * DeviceSnapshot::current turns system facts into counter keys. The identifier is made on the
 * first read as an uppercase UUID and written back at once, and stored values of the wrong type
 * read as absent or empty. When the settings file is not valid JSON, the identifier and the
 * counted sets are still recovered from its text. Two UserDefaults over one file merge their
 * writes on flush.
 */
#include "Backend/AnalyticsStore.h"
#include "Backend/DeviceSnapshot.h"

#include "FakeSystemFacts.h"
#include "Platform/UserDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

class AnalyticsStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The snapshot rows expect this version.
    void initTestCase() { QCoreApplication::setApplicationVersion(u"2.1.0"_s); }

    void installIDIsMadeOnceAndKept()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"settings.json"_s);
        QString made;
        {
            // Scoped so that the defaults and the store are gone before the file is reopened,
            // which shows the identifier reached the file.
            UserDefaults defaults(file);
            UserDefaultsAnalyticsStore store(defaults);
            made = store.installID();
            // Uppercase hex in 8-4-4-4-12 groups, 36 characters with the hyphens; the other tests
            // check only that length.
            static const QRegularExpression uuid(
                u"^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"_s);
            QVERIFY2(uuid.match(made).hasMatch(), qPrintable(made));
            QCOMPARE(defaults.stringValue(u"analytics.installID"_s), made);
            // A second read returns the stored value rather than making a new one.
            QCOMPARE(store.installID(), made);
        }
        UserDefaults reopened(file);
        QCOMPARE(UserDefaultsAnalyticsStore(reopened).installID(), made);
    }

    void storedInstallIDIsReturnedAsItIs()
    {
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(u"settings.json"_s));
        defaults.setValue(u"analytics.installID"_s, u"not-a-uuid"_s);
        // Any stored text that is usable in a path is taken as is; it is not checked to be a UUID.
        QCOMPARE(UserDefaultsAnalyticsStore(defaults).installID(), u"not-a-uuid"_s);
    }

    void installIDOutlivesAMistakeInTheFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("kept"); // empty: a new identifier is made

        const QByteArray id = "6A1F0C1E-8E34-4C55-9B0B-2F7D3F0A9C11";
        // The trailing comma makes the file invalid JSON, yet the identifier is found in the raw
        // text.
        QTest::newRow("a trailing comma")
            << QByteArray("{\"sourceDirectories\":[\"/home/me/Mac\"],\"analytics.installID\":\"" + id +
                          "\",\"checkAppUpdates\":false,}")
            << QString::fromLatin1(id);
        // With two entries the later one wins, and the missing comma after it does not stop the
        // recovery.
        QTest::newRow("spaced and named twice")
            << QByteArray("{ \"analytics.installID\" : \"OLD\",\n  \"analytics.installID\" :\n \"" + id +
                          "\"\n  \"checkAppUpdates\": false }")
            << QString::fromLatin1(id);
        // The escape in the value is decoded as JSON decodes it before the value is kept.
        QTest::newRow("an escaped character")
            << QByteArray("{\"analytics.installID\":\"A\\u0042C\",}") << u"ABC"_s;
        // A number, or a text holding a slash, is not taken, and a new identifier is made instead.
        QTest::newRow("not a text") << QByteArray("{\"analytics.installID\":42,}") << QString();
        QTest::newRow("not usable in a counter path")
            << QByteArray("{\"analytics.installID\":\"a/b\",}") << QString();
        // The key appears only inside another key's string value, so it must not be read as an
        // entry of its own.
        QTest::newRow("another key's value")
            << QByteArray("{\"x\":\"\\\"analytics.installID\\\":\\\"NOT-THIS\\\"\",}") << QString();
        QTest::newRow("none") << QByteArray("{\"checkAppUpdates\":false,}") << QString();
    }

    void installIDOutlivesAMistakeInTheFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, kept);

        QTemporaryDir dir;
        const QString path = dir.filePath(u"settings.json"_s);
        QFile broken(path);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(file);
        broken.close();

        UserDefaults defaults(path);
        // The defaults report that their file could not be parsed; the store recovers from it all
        // the same.
        QVERIFY(defaults.startedFromUnreadableFile());
        const QString id = UserDefaultsAnalyticsStore(defaults).installID();
        // An empty kept means a new 36-character identifier was made, and it must not be the decoy
        // text.
        if (kept.isEmpty())
            QVERIFY(id.size() == 36 && id != u"NOT-THIS"_s);
        else
            QCOMPARE(id, kept);
        // Kept in the new file, where the next start finds it.
        QCOMPARE(defaults.stringValue(u"analytics.installID"_s), id);
    }

    // What this installation has counted outlives a mistake in the file, or the next launch
    // would count the installation and its version again.
    void bookkeepingOutlivesAMistakeInTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"settings.json"_s);
        QFile broken(path);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // Trailing commas in both the array and the object make the whole file unreadable as JSON.
        broken.write(R"({"analytics.firstLaunchRecorded": true, "analytics.reportedOSKeys": ["macos15"],)"
                     R"( "analytics.reportedAppVersions": ["2.1.0",], "checkAppUpdates": false,})");
        broken.close();

        UserDefaults defaults(path);
        QVERIFY(defaults.startedFromUnreadableFile());
        const UserDefaultsAnalyticsStore store(defaults);
        // The flag and both sets are still read from the broken text.
        QVERIFY(store.firstLaunchRecorded());
        QCOMPARE(store.reportedOSKeys(), QSet<QString>{u"macos15"_s});
        QCOMPARE(store.reportedAppVersions(), QSet<QString>{u"2.1.0"_s});
    }

    // Only a stored boolean true counts as recorded. Absence, false and the text "true" all read
    // as false.
    void firstLaunchFlag_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("expected");

        QTest::newRow("absent") << QVariant() << false;
        QTest::newRow("true") << QVariant(true) << true;
        QTest::newRow("false") << QVariant(false) << false;
        QTest::newRow("a text is not a flag") << QVariant(u"true"_s) << false;
    }

    void firstLaunchFlag()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, expected);

        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(u"settings.json"_s));
        if (stored.isValid())
            defaults.setValue(u"analytics.firstLaunchRecorded"_s, stored);
        UserDefaultsAnalyticsStore store(defaults);
        QCOMPARE(store.firstLaunchRecorded(), expected);

        // Setting the flag stores a real boolean, whatever was stored before.
        store.setFirstLaunchRecorded(true);
        QCOMPARE(defaults.boolValue(u"analytics.firstLaunchRecorded"_s), std::optional<bool>(true));
    }

    // Rows for both list keys. Duplicates collapse into a set, and a single text that is not held
    // in a list reads as empty.
    void countedSets_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QSet<QString>>("expected");

        for (const QString &key : {u"analytics.reportedOSKeys"_s, u"analytics.reportedAppVersions"_s}) {
            // addRow formats with a printf-style %s, so the key is passed as a UTF-8 C string.
            const QByteArray name = key.toUtf8();
            QTest::addRow("%s: absent", name.constData()) << key << QVariant() << QSet<QString>();
            QTest::addRow("%s: texts", name.constData())
                << key << QVariant(QVariantList{u"macos14"_s, u"macos15"_s, u"macos14"_s})
                << QSet<QString>{u"macos14"_s, u"macos15"_s};
            // What was counted stays counted when a hand edit put one bad entry in the list.
            QTest::addRow("%s: a number among the texts", name.constData())
                << key << QVariant(QVariantList{u"macos14"_s, 15}) << QSet<QString>{u"macos14"_s};
            QTest::addRow("%s: a single text", name.constData())
                << key << QVariant(u"macos14"_s) << QSet<QString>();
        }
    }

    void countedSets()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QSet<QString>, expected);

        QTemporaryDir dir;
        const QString file = dir.filePath(u"settings.json"_s);
        // Chooses from the key which getter and setter the row exercises.
        const bool versions = key.endsWith(u"AppVersions");
        {
            UserDefaults defaults(file);
            if (stored.isValid())
                defaults.setValue(key, stored);
            UserDefaultsAnalyticsStore store(defaults);
            QCOMPARE(versions ? store.reportedAppVersions() : store.reportedOSKeys(), expected);

            // The grown set is written here and read back through a new UserDefaults, which shows
            // it reached the file.
            QSet<QString> grown = expected;
            grown.insert(u"2.1.0"_s);
            if (versions)
                store.setReportedAppVersions(grown);
            else
                store.setReportedOSKeys(grown);
        }
        UserDefaults reopened(file);
        UserDefaultsAnalyticsStore store(reopened);
        QSet<QString> grown = expected;
        grown.insert(u"2.1.0"_s);
        QCOMPARE(versions ? store.reportedAppVersions() : store.reportedOSKeys(), grown);
        // The other key stays empty, because each set is kept under its own key.
        QCOMPARE(versions ? store.reportedOSKeys() : store.reportedAppVersions(), QSet<QString>());
    }

    // Two copies of the program on one settings file keep what the other counted and the
    // identifier the first one made.
    void twoCopiesKeepEachOthersBookkeeping()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"settings.json"_s);
        // Both objects open the file before either one writes.
        UserDefaults first(file);
        UserDefaults second(file);
        UserDefaultsAnalyticsStore firstStore(first);
        UserDefaultsAnalyticsStore secondStore(second);

        const QString made = firstStore.installID();
        firstStore.setReportedOSKeys({u"macos14"_s});
        firstStore.setReportedAppVersions({u"2.0.0"_s, u"2.1.0"_s});
        // This flush puts first's values on file, where the second copy can see them.
        first.flush();
        // The second copy reads the identifier already on file rather than making its own.
        secondStore.installID();
        secondStore.setReportedOSKeys({u"macos15"_s});
        secondStore.setReportedAppVersions({u"2.1.0"_s});
        // This flush merges into the file, so each set ends up as the union of what both copies
        // counted.
        second.flush();

        QCOMPARE(secondStore.installID(), made);
        UserDefaults reopened(file);
        UserDefaultsAnalyticsStore store(reopened);
        QCOMPARE(store.installID(), made);
        QCOMPARE(store.reportedOSKeys(), (QSet<QString>{u"macos14"_s, u"macos15"_s}));
        QCOMPARE(store.reportedAppVersions(), (QSet<QString>{u"2.0.0"_s, u"2.1.0"_s}));
    }

    // Each row maps a macOS major and the Arm flag to the OS key and architecture; the fake's
    // model is kept.
    void deviceSnapshot_data()
    {
        QTest::addColumn<std::optional<int>>("major");
        QTest::addColumn<bool>("arm64");
        QTest::addColumn<DeviceSnapshot>("expected");

        QTest::newRow("a release of the table on Arm")
            << std::optional<int>(15) << true
            << DeviceSnapshot{u"MacBookPro18,3"_s, u"macos15"_s, u"appleSilicon"_s, u"2.1.0"_s};
        // An older release gets a named key rather than the form used for 15.
        QTest::newRow("an old release on Intel")
            << std::optional<int>(12) << false
            << DeviceSnapshot{u"MacBookPro18,3"_s, u"monterey"_s, u"intel"_s, u"2.1.0"_s};
        // A major that the table lacks gives no OS key, though the model and architecture are
        // still reported.
        QTest::newRow("a release the table lacks")
            << std::optional<int>(99) << true
            << DeviceSnapshot{u"MacBookPro18,3"_s, std::nullopt, u"appleSilicon"_s, u"2.1.0"_s};
        // Without a macOS major, the model, OS key and architecture are all empty; only the app
        // version remains.
        QTest::newRow("not macOS at all")
            << std::optional<int>() << false
            << DeviceSnapshot{std::nullopt, std::nullopt, std::nullopt, u"2.1.0"_s};
    }

    void deviceSnapshot()
    {
        QFETCH(std::optional<int>, major);
        QFETCH(bool, arm64);
        QFETCH(DeviceSnapshot, expected);

        FakeSystemFacts facts;
        facts.macOSMajor = major;
        facts.arm64 = arm64;
        QCOMPARE(DeviceSnapshot::current(facts), expected);
    }
};

QTEST_GUILESS_MAIN(AnalyticsStoreTest)
#include "tst_AnalyticsStore.moc"
