#include "FileSizeLimit.h"
#include "LinkTargets.h"
#include "OrdinaryUser.h"
#include "PipeRelease.h"
#include "Platform/SettingWords.h"
#include "Platform/UserDefaults.h"
#include "SettingsFiles.h"
#include "TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonValue>
#include <QLockFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<QStringList>)
Q_DECLARE_METATYPE(std::optional<QByteArray>)
Q_DECLARE_METATYPE(Quillmarten::UserDefaults::UnreadableFile)

namespace {

// What keeps the settings from being saved.
enum class SaveTrouble
{
    readOnlyFileWithAMistake,
    readOnlyFile,
    readOnlyFolder,
    // The settings' own folder is missing, and the folder it goes in may not be written.
    folderThatCannotBeMade,
    folderInTheFilesPlace,
    fileInTheFoldersPlace,
    fullDisk,
};

// What stands at the settings file's place.
enum class NoFile
{
    namedPipe,
    linkToADevice,
    folder,
    fileTooLarge,
};

} // namespace

Q_DECLARE_METATYPE(SaveTrouble)
Q_DECLARE_METATYPE(NoFile)

class UserDefaultsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString settingsPath() const { return m_dir.filePath(QStringLiteral("settings.json")); }

    static QStringList setAsideFiles(const QString &folder)
    {
        return QDir(folder).entryList({QStringLiteral("*-unreadable-*")}, QDir::Files);
    }

private Q_SLOTS:
    void init() { QFile::remove(settingsPath()); }

    void valuesKeepTheirKindAcrossRestarts_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<std::optional<bool>>("asBool");
        QTest::addColumn<std::optional<QString>>("asString");
        QTest::addColumn<std::optional<qint64>>("asInteger");
        QTest::addColumn<std::optional<double>>("asDouble");
        QTest::addColumn<std::optional<QStringList>>("asStringList");

        const std::optional<bool> noBool;
        const std::optional<QString> noString;
        const std::optional<qint64> noInteger;
        const std::optional<double> noDouble;
        const std::optional<QStringList> noList;

        QTest::newRow("false") << QVariant(false) << std::optional(false) << noString << noInteger << noDouble
                               << noList;
        QTest::newRow("true") << QVariant(true) << std::optional(true) << noString << noInteger << noDouble
                              << noList;
        QTest::newRow("text that reads like a Boolean")
            << QVariant(QStringLiteral("false")) << noBool << std::optional(QStringLiteral("false"))
            << noInteger << noDouble << noList;
        QTest::newRow("empty text") << QVariant(QString()) << noBool << std::optional(QString()) << noInteger
                                    << noDouble << noList;
        QTest::newRow("integer") << QVariant(qint64(42)) << noBool << noString << std::optional(qint64(42))
                                 << std::optional(42.0) << noList;
        QTest::newRow("large integer")
            << QVariant(qint64(1) << 40) << noBool << noString << std::optional(qint64(1) << 40)
            << std::optional(double(qint64(1) << 40)) << noList;
        QTest::newRow("fraction") << QVariant(2.5) << noBool << noString << noInteger << std::optional(2.5)
                                  << noList;
        QTest::newRow("list of texts")
            << QVariant(QStringList{QStringLiteral("/Applications"), QStringLiteral("/x")}) << noBool
            << noString << noInteger << noDouble
            << std::optional(QStringList{QStringLiteral("/Applications"), QStringLiteral("/x")});
        QTest::newRow("empty list") << QVariant(QStringList()) << noBool << noString << noInteger << noDouble
                                    << std::optional(QStringList());
        // A hand-edited list with one entry of the wrong kind keeps its good entries.
        QTest::newRow("list holding a number")
            << QVariant(QVariantList{QStringLiteral("a"), 1, QStringLiteral("b")}) << noBool << noString
            << noInteger << noDouble << std::optional(QStringList{QStringLiteral("a"), QStringLiteral("b")});
        QTest::newRow("list holding no text") << QVariant(QVariantList{1, true}) << noBool << noString
                                              << noInteger << noDouble << std::optional(QStringList());
    }

    void valuesKeepTheirKindAcrossRestarts()
    {
        QFETCH(QVariant, stored);
        QFETCH(std::optional<bool>, asBool);
        QFETCH(std::optional<QString>, asString);
        QFETCH(std::optional<qint64>, asInteger);
        QFETCH(std::optional<double>, asDouble);
        QFETCH(std::optional<QStringList>, asStringList);

        const QString key = QStringLiteral("checkAppUpdates");
        {
            UserDefaults writer(settingsPath());
            writer.setValue(key, stored);
        }
        // Only a fresh reader proves what the file holds. The in-memory store the fuzzing
        // reads the settings through must read the same bytes the same way.
        const UserDefaults fileReader(settingsPath());
        QFile file(settingsPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const std::unique_ptr<UserDefaults> memoryReader = UserDefaults::inMemory(file.readAll());
        for (const UserDefaults *reader :
             {&fileReader, static_cast<const UserDefaults *>(memoryReader.get())}) {
            QVERIFY(reader->contains(key));
            QCOMPARE(reader->boolValue(key), asBool);
            QCOMPARE(reader->stringValue(key), asString);
            QCOMPARE(reader->integerValue(key), asInteger);
            QCOMPARE(reader->doubleValue(key), asDouble);
            QCOMPARE(reader->stringListValue(key), asStringList);
        }
    }

    void dictionariesRoundTrip()
    {
        const QVariantMap versions{{QStringLiteral("1,2"), true}, {QStringLiteral("2,0"), true}};
        {
            UserDefaults writer(settingsPath());
            writer.setValue(QStringLiteral("analytics.reportedAppVersions"), versions);
        }
        const UserDefaults reader(settingsPath());
        QCOMPARE(reader.mapValue(QStringLiteral("analytics.reportedAppVersions")), std::optional(versions));
        QCOMPARE(reader.boolValue(QStringLiteral("analytics.reportedAppVersions")), std::nullopt);
    }

    void removedKeysStayRemoved()
    {
        {
            UserDefaults writer(settingsPath());
            writer.setValue(QStringLiteral("focusKey"), QStringLiteral("sequoia"));
            writer.setValue(QStringLiteral("tableLens"), QStringLiteral("info"));
            writer.remove(QStringLiteral("focusKey"));
        }
        const UserDefaults reader(settingsPath());
        QVERIFY(!reader.contains(QStringLiteral("focusKey")));
        QCOMPARE(reader.stringValue(QStringLiteral("focusKey")), std::nullopt);
        QCOMPARE(reader.stringValue(QStringLiteral("tableLens")), std::optional(QStringLiteral("info")));
    }

    void everyWriteAndRemovalSignalsLater()
    {
        UserDefaults defaults(settingsPath());
        QSignalSpy spy(&defaults, &UserDefaults::changed);

        defaults.setValue(QStringLiteral("tableLens"), QStringLiteral("info"));
        defaults.setValue(QStringLiteral("tableLens"), QStringLiteral("info"));
        defaults.setValue(QStringLiteral("checkAppUpdates"), false);
        defaults.remove(QStringLiteral("focusKey"));
        // Delivered on the event loop, never inside the writer's call.
        QCOMPARE(spy.count(), 0);

        QTRY_COMPARE(spy.count(), 4);
        QTest::qWait(20);
        QCOMPARE(spy.count(), 4);
    }

    // People edit the file by hand. One mistake must not cost the rest: the file is kept, byte
    // for byte, beside the new one under a dated name, and every setting that can still be read
    // of it is carried over into the new file at once.
    void anUnreadableFileIsSetAsideNotWrittenOver_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QVariantMap>("carried");
        QTest::addColumn<QStringList>("lostNames");
        QTest::addColumn<bool>("lostUnnamed");
        QTest::addColumn<std::optional<qsizetype>>("endsEarlyAt");

        const std::optional<qsizetype> none;
        const QVariantMap folders{{u"sourceDirectories"_s, QStringList{u"/home/me/Mac/Applications"_s}}};
        QVariantMap setUp = folders;
        setUp.insert(u"checkAppUpdates"_s, false);
        setUp.insert(u"analytics.firstLaunchRecorded"_s, true);
        QTest::newRow("one trailing comma")
            << QByteArrayLiteral(
                   R"({"sourceDirectories":["/home/me/Mac/Applications"],"checkAppUpdates":false,)"
                   R"("analytics.firstLaunchRecorded":true,})")
            << setUp << QStringList() << false << none;
        QTest::newRow("one bad member")
            << QByteArrayLiteral(
                   R"({"sourceDirectories":["/home/me/Mac/Applications"],"checkAppUpdates":no})")
            << folders << QStringList{u"checkAppUpdates"_s} << false << none;
        QTest::newRow("another format") << QByteArrayLiteral("checkAppUpdates=false\n[General]\n")
                                        << QVariantMap() << QStringList() << true << none;
        QTest::newRow("a list instead of an object")
            << QByteArrayLiteral(R"(["/Applications"])") << QVariantMap() << QStringList() << true << none;
        QTest::newRow("bytes that are no text")
            << QByteArrayLiteral("\xff\xfe\x00{\x01") << QVariantMap() << QStringList() << true << none;
        // Cut short inside the install id, as a full disk or a crash leaves the file the program
        // wrote: what stood whole before the cut is carried over, and the cut is told.
        QTest::newRow("cut short") << settingsFileAsWritten(settingsInUse()).left(100)
                                   << QVariantMap{{u"analytics.firstLaunchRecorded"_s, true}}
                                   << QStringList{u"analytics.installID"_s} << false
                                   << std::optional<qsizetype>(100);
        // A brace left out is no cut: the file runs to its last byte, and the settings after the
        // object that lost its brace stand whole.
        const QVariantMap withDetail = settingsAfterADetailWindow();
        QByteArray braceLeftOut = settingsFileAsWritten(withDetail);
        braceLeftOut.remove(braceLeftOut.indexOf("    },\n    \"focusKey\"") + 4, 1);
        QTest::newRow("a closing brace left out")
            << braceLeftOut << withDetail << QStringList() << false << std::optional<qsizetype>();
    }

    void anUnreadableFileIsSetAsideNotWrittenOver()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QVariantMap, carried);
        QFETCH(QStringList, lostNames);
        QFETCH(bool, lostUnnamed);
        QFETCH(std::optional<qsizetype>, endsEarlyAt);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"settings.json"_s);
        QVERIFY(writeFile(path, contents));

        QString told;
        {
            UserDefaults defaults(path);
            QSignalSpy trouble(&defaults, &UserDefaults::fileTrouble);
            QVERIFY(defaults.startedFromUnreadableFile());
            const UserDefaults::UnreadableFile &unreadable = *defaults.unreadableAtStart();
            QCOMPARE(unreadable.path, path);
            QCOMPARE(unreadable.lostNames, lostNames);
            QCOMPARE(unreadable.lostUnnamed, lostUnnamed);
            QCOMPARE(unreadable.endsEarlyAt, endsEarlyAt);
            QCOMPARE(unreadable.carried, QStringList(carried.keys()));
            QVERIFY(unreadable.keptAt);
            // On the disk before anything else is written.
            const UserDefaults reader(path);
            for (const UserDefaults *settings : {static_cast<const UserDefaults *>(&defaults), &reader}) {
                QCOMPARE(settings->stringListValue(u"sourceDirectories"_s),
                         carried.contains(u"sourceDirectories"_s)
                             ? std::optional(carried.value(u"sourceDirectories"_s).toStringList())
                             : std::nullopt);
                QCOMPARE(settings->boolValue(u"checkAppUpdates"_s),
                         carried.contains(u"checkAppUpdates"_s)
                             ? std::optional(carried.value(u"checkAppUpdates"_s).toBool())
                             : std::nullopt);
                QCOMPARE(settings->boolValue(u"analytics.firstLaunchRecorded"_s),
                         carried.contains(u"analytics.firstLaunchRecorded"_s) ? std::optional(true)
                                                                              : std::nullopt);
            }
            defaults.setValue(u"tableLens"_s, u"info"_s);
            QTRY_COMPARE(trouble.count(), 1);
            told = trouble.at(0).at(0).toString();
            QCOMPARE(QFileInfo(*unreadable.keptAt).fileName(), setAsideFiles(dir.path()).value(0));
        }

        const QStringList setAside = setAsideFiles(dir.path());
        QCOMPARE(setAside.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral(R"(^settings-unreadable-\d{4}-\d\d-\d\d-\d{6}\.json$)"))
                     .match(setAside.constFirst())
                     .hasMatch(),
                 qPrintable(setAside.constFirst()));
        QCOMPARE(readFile(dir.filePath(setAside.constFirst())), contents);
        QVERIFY2(told.startsWith(QStringLiteral("settings file settings.json could not be read (")),
                 qPrintable(told));
        QVERIFY2(told.contains(setAside.constFirst()), qPrintable(told));
        // The log names the mistake as the window does, at its line, not in the strict reader's words.
        QVERIFY2(!told.contains(u"byte"_s), qPrintable(told));
        if (endsEarlyAt)
            QVERIFY2(told.contains(u"it was cut short, and whatever came after is lost"_s), qPrintable(told));

        // The new file holds the settings carried over and those made since, and reads without
        // trouble.
        const UserDefaults reader(path);
        QVERIFY(!reader.startedFromUnreadableFile());
        QCOMPARE(reader.stringValue(u"tableLens"_s), std::optional(u"info"_s));
        QCOMPARE(reader.contains(u"checkAppUpdates"_s), carried.contains(u"checkAppUpdates"_s));
    }

    // A switch the user may have turned off stays off when the file lost its value, and only then.
    void aLostSwitchStaysOff_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<std::optional<bool>>("expected");
        QTest::addColumn<bool>("turnedOff");

        const std::optional<bool> none;
        QTest::newRow("read as off") << QByteArrayLiteral(R"({"checkAppUpdates": false,})")
                                     << std::optional(false) << false;
        QTest::newRow("read as on") << QByteArrayLiteral(R"({"checkAppUpdates": true,})")
                                    << std::optional(true) << false;
        QTest::newRow("lost by name")
            << QByteArrayLiteral(R"({"checkAppUpdates": fals, "tableLens": "info"})") << std::optional(false)
            << true;
        QTest::newRow("maybe in a part that cannot be read")
            << QByteArrayLiteral("{\"tableLens\": \"info\",\n\"checkAppUpdates: false\n}")
            << std::optional(false) << true;
        // The switch stood after the cut, and the user's may have been off.
        QVariantMap switchedOn = settingsInUse();
        switchedOn.insert(u"checkAppUpdates"_s, true);
        const QByteArray asWritten = settingsFileAsWritten(switchedOn);
        QTest::newRow("cut short before it") << asWritten.left(100) << std::optional(false) << true;
        QTest::newRow("cut short after it")
            << asWritten.left(asWritten.indexOf("focusKey")) << std::optional(true) << false;
        QTest::newRow("never set") << QByteArrayLiteral(R"({"tableLens": info})") << none << false;
        QTest::newRow("a file without a mistake")
            << QByteArrayLiteral(R"({"tableLens": "info"})") << none << false;
    }

    void aLostSwitchStaysOff()
    {
        QFETCH(QByteArray, contents);
        QFETCH(std::optional<bool>, expected);
        QFETCH(bool, turnedOff);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"settings.json"_s);
        QVERIFY(writeFile(path, contents));

        {
            UserDefaults defaults(path);
            const QString key = u"checkAppUpdates"_s;
            QCOMPARE(defaults.keepOffIfLost(key), turnedOff);
            QCOMPARE(defaults.keepOffIfLost(key), turnedOff);
            QCOMPARE(defaults.boolValue(key), expected);
            if (defaults.unreadableAtStart())
                QCOMPARE(defaults.unreadableAtStart()->turnedOff.contains(key), turnedOff);
        }
        // The next start does not turn it back on.
        const UserDefaults reader(path);
        QCOMPARE(reader.boolValue(u"checkAppUpdates"_s), expected);
    }

    // A link keeps pointing where the user pointed it: settings are written through it, also when
    // its file is not there yet, and a file behind it that cannot be read is set aside where it is.
    void aLinkStays_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("target"); // none: the link leads nowhere

        QTest::newRow("a link that leads nowhere") << std::optional<QByteArray>();
        QTest::newRow("a link to a file with a mistake") << std::optional(
            QByteArrayLiteral(R"({"analytics.installID": "KEPT", "checkAppUpdates": false,})"));
    }

    void aLinkStays()
    {
        QFETCH(std::optional<QByteArray>, target);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(u"elsewhere"_s));
        const QString targetPath = dir.filePath(u"elsewhere/settings.json"_s);
        const QString link = dir.filePath(u"settings.json"_s);
        if (target)
            QVERIFY(writeFile(targetPath, *target));
        QVERIFY(QFile::link(targetPath, link));

        {
            UserDefaults defaults(link);
            QCOMPARE(defaults.startedFromUnreadableFile(), target.has_value());
            defaults.setValue(u"tableLens"_s, u"info"_s);
        }

        QCOMPARE(QFileInfo(link).symLinkTarget(), targetPath);
        QVERIFY(setAsideFiles(dir.path()).isEmpty());
        QCOMPARE(setAsideFiles(dir.filePath(u"elsewhere"_s)).size(), target ? 1 : 0);
        const UserDefaults reader(link);
        QVERIFY(!reader.startedFromUnreadableFile());
        QCOMPARE(reader.stringValue(u"tableLens"_s), std::optional(u"info"_s));
        if (target) {
            QCOMPARE(reader.stringValue(u"analytics.installID"_s), std::optional(u"KEPT"_s));
            QCOMPARE(reader.boolValue(u"checkAppUpdates"_s), std::optional(false));
        }
    }

    // The log names a setting as the windows do, in the words the program hands down; a tool that
    // hands down none names it as the file does, in quotes.
    void theLogNamesSettingsInTheWindowsWords_data()
    {
        QTest::addColumn<bool>("wordsHandedDown");
        QTest::addColumn<QString>("reason");

        QTest::newRow("words handed down")
            << true << u"on line 2, a colon is missing after the name of the setting for the Focus version"_s;
        QTest::newRow("no words handed down")
            << false
            << u"on line 2, a colon is missing after the name of the setting for \u201CfocusKey\u201D"_s;
    }

    void theLogNamesSettingsInTheWindowsWords()
    {
        QFETCH(bool, wordsHandedDown);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"settings.json"_s);
        QVERIFY(writeFile(path, "{\n    \"focusKey\" \"sequoia\",\n    \"tableLens\": \"info\"\n}\n"));

        if (wordsHandedDown) {
            nameSettingsInTheLogBy([](const QString &name) {
                return name == u"focusKey" ? u"the Focus version"_s : u"the words for "_s + name;
            });
        }
        const auto handedBack = qScopeGuard([] { nameSettingsInTheLogBy(nullptr); });
        const UserDefaults defaults(path);
        QSignalSpy trouble(&defaults, &UserDefaults::fileTrouble);
        QTRY_COMPARE(trouble.count(), 1);
        const QString told = trouble.at(0).at(0).toString();
        QVERIFY2(told.startsWith(u"settings file settings.json could not be read ("_s + reason +
                                 u"); kept it as "_s),
                 qPrintable(told));
    }

    // A start that ends before the new file is whole (killed, or the disk full) leaves the
    // original where it was: the next start finds it there and sets it aside again.
    void aCarryOverCutShortLeavesTheOriginalInPlace()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"settings.json"_s);
        const QString note(40000, u'x');
        const QByteArray contents = "{\"checkAppUpdates\": false, \"note\": \"" + note.toUtf8() + "\",}";
        QVERIFY(writeFile(path, contents));

        std::optional<UserDefaults> defaults;
        {
            const FileSizeLimit full(4096);
            QVERIFY(full.isActive());
            defaults.emplace(path);
        }
        QSignalSpy trouble(&*defaults, &UserDefaults::fileTrouble);
        QVERIFY(defaults->startedFromUnreadableFile());
        QCOMPARE(readFile(path), contents);
        const QStringList setAside = setAsideFiles(dir.path());
        QCOMPARE(setAside.size(), 1);
        QCOMPARE(readFile(dir.filePath(setAside.constFirst())), contents);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({setAside.constFirst(), u"settings.json"_s}));
        QTRY_COMPARE(trouble.count(), 2);
        QVERIFY2(trouble.at(1).at(0).toString().startsWith(u"failed to save settings.json: File too large"_s),
                 qPrintable(trouble.at(1).at(0).toString()));

        // With room again, the next write saves what was carried over.
        defaults->setValue(u"tableLens"_s, u"info"_s);
        defaults->flush();
        const UserDefaults reader(path);
        QVERIFY(!reader.startedFromUnreadableFile());
        QCOMPARE(reader.boolValue(u"checkAppUpdates"_s), std::optional(false));
        QCOMPARE(reader.stringValue(u"note"_s), std::optional(note));
        QCOMPARE(reader.stringValue(u"tableLens"_s), std::optional(u"info"_s));
    }

    // A hand edit read while the program runs, at its next save, takes the road of one read at
    // the start: the file is kept aside, what stands whole in it is carried over and told, and
    // what it lost keeps the value in use rather than going back to its default.
    void aHandEditReadWhileRunningTakesTheRoadOfAStart_data()
    {
        QTest::addColumn<QByteArray>("edited");
        QTest::addColumn<QVariantMap>("expected");
        QTest::addColumn<QStringList>("lostNames");

        QVariantMap inUse = settingsInUse();
        const QByteArray asWritten = settingsFileAsWritten(inUse);
        QVariantMap withFolder = inUse;
        withFolder.insert(u"sourceDirectories"_s,
                          QStringList{u"/Volumes/Mac/Applications"_s, u"/home/me/Applications"_s});
        QByteArray folderAdded = settingsFileAsWritten(withFolder);
        QTest::newRow("a comma after the last folder")
            << QByteArray(asWritten).replace(R"("/Volumes/Mac/Applications")",
                                             R"("/Volumes/Mac/Applications",)")
            << inUse << QStringList();
        QTest::newRow("a folder added, and the closing brace of the window's frame dropped")
            << folderAdded.remove(folderAdded.indexOf("    },\n    \"sourceDirectories\"") + 4, 1)
            << withFolder << QStringList();
        QByteArray withFolderLast = settingsFileAsWritten(withFolder);
        QTest::newRow("a folder added, and the last closing brace dropped with its line")
            << withFolderLast.left(withFolderLast.lastIndexOf('}')) << withFolder << QStringList();
        QVariantMap sonoma = inUse;
        sonoma.insert(u"tableLens"_s, u"compatibility"_s);
        QTest::newRow("a value the edit wrote without quotes keeps the one in use")
            << settingsFileAsWritten(sonoma).replace(R"("focusKey": "sequoia")", R"("focusKey": sonoma)")
            << sonoma << QStringList{u"focusKey"_s};
        QVariantMap withoutFocus = inUse;
        withoutFocus.remove(u"focusKey"_s);
        QTest::newRow("a setting the edit took out goes")
            << settingsFileAsWritten(withoutFocus)
                   .replace(R"("tableLens": "info")", R"("tableLens": "info",)")
            << withoutFocus << QStringList();
    }

    void aHandEditReadWhileRunningTakesTheRoadOfAStart()
    {
        QFETCH(QByteArray, edited);
        QFETCH(QVariantMap, expected);
        QFETCH(QStringList, lostNames);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"settings.json"_s);
        QVERIFY(writeFile(path, settingsFileAsWritten(settingsInUse())));
        UserDefaults defaults(path);
        QVERIFY(!defaults.startedFromUnreadableFile());
        QSignalSpy trouble(&defaults, &UserDefaults::fileTrouble);
        QSignalSpy read(&defaults, &UserDefaults::unreadableFileRead);

        QVERIFY(writeFile(path, edited));
        defaults.setValue(u"analytics.firstLaunchRecorded"_s, true);
        defaults.flush();

        const QStringList setAside = setAsideFiles(dir.path());
        QCOMPARE(setAside.size(), 1);
        QCOMPARE(readFile(dir.filePath(setAside.constFirst())), edited);
        QTRY_COMPARE(read.count(), 1);
        const auto file = read.at(0).at(0).value<UserDefaults::UnreadableFile>();
        QVERIFY(file.whileRunning);
        QVERIFY(!file.mistakes.isEmpty());
        QCOMPARE(file.lostNames, lostNames);
        QCOMPARE(file.keptAt, std::optional(dir.filePath(setAside.constFirst())));
        QTRY_COMPARE(trouble.count(), 1);
        QVERIFY2(!trouble.at(0).at(0).toString().contains(u"byte"_s),
                 qPrintable(trouble.at(0).at(0).toString()));
        // Once in the window: the next change finds a file it can read.
        defaults.setValue(u"tableLens"_s, expected.value(u"tableLens"_s));
        defaults.flush();
        QTest::qWait(5);
        QCOMPARE(read.count(), 1);

        const UserDefaults reader(path);
        QVERIFY(!reader.startedFromUnreadableFile());
        for (const UserDefaults *settings : {static_cast<const UserDefaults *>(&defaults), &reader}) {
            QStringList keys;
            for (const QString &key :
                 {u"analytics.firstLaunchRecorded"_s, u"analytics.installID"_s, u"checkAppUpdates"_s,
                  u"focusKey"_s, u"mainWindowFrame"_s, u"sourceDirectories"_s, u"tableLens"_s}) {
                if (settings->contains(key))
                    keys.append(key);
                QCOMPARE(QJsonValue::fromVariant(settings->value(key)),
                         QJsonValue::fromVariant(expected.value(key)));
            }
            QCOMPARE(keys, QStringList(expected.keys()));
        }
    }

    // A hand edit read as the program quits, when no window is left to tell of it, is told at the
    // next start in the words it would have been told in then; once told, it is not told again.
    void aNoticeLeftUntoldIsToldAtTheNextStart()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"settings.json"_s);
        QVERIFY(writeFile(path, settingsFileAsWritten(settingsInUse())));
        const QByteArray edited =
            settingsFileAsWritten(settingsInUse())
                .replace(R"("/Volumes/Mac/Applications")", R"("/Volumes/Mac/Applications", /Volumes/More)");
        {
            UserDefaults defaults(path);
            QVERIFY(writeFile(path, edited));
            // The window moved, and the program quit at once.
            defaults.setValue(u"mainWindowFrame"_s, QVariantMap{{u"x"_s, 10}});
        }

        UserDefaults next(path);
        QVERIFY(!next.startedFromUnreadableFile());
        QCOMPARE(next.stringListValue(u"sourceDirectories"_s),
                 std::optional(QStringList{u"/Volumes/Mac/Applications"_s}));
        QCOMPARE(next.untoldNotices().size(), 1);
        const UserDefaults::UnreadableFile notice = next.untoldNotices().constFirst();
        QVERIFY(notice.whileRunning);
        QCOMPARE(notice.path, path);
        QVERIFY(notice.keptAt);
        QCOMPARE(readFile(*notice.keptAt), edited);
        QCOMPARE(notice.mistakes.size(), 1);
        QCOMPARE(notice.mistakes.constFirst().kind, JsonMistake::Kind::unknownWord);
        QCOMPARE(notice.mistakes.constFirst().member, std::optional(u"sourceDirectories"_s));
        QCOMPARE(notice.mistakes.constFirst().loss, JsonMistake::Loss::entry);

        next.noticeTold(notice);
        QVERIFY(next.untoldNotices().isEmpty());
        next.flush();
        const UserDefaults third(path);
        QVERIFY(third.untoldNotices().isEmpty());
    }

    // An editor takes no lock: a file it saves while a change is being written is read again,
    // and the change is made to what it saved.
    void aFileSavedWhileAChangeIsWrittenIsKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"settings.json"_s);
        QVERIFY(writeFile(path, R"({"checkAppUpdates": true})"));
        UserDefaults defaults(path);
        // The change runs once at once for the settings in use, then on the file's thread, where
        // the editor saves in the midst of it.
        auto runs = std::make_shared<std::atomic<int>>(0);
        defaults.change([runs, path](QJsonObject &settings) {
            if (runs->fetch_add(1) == 1)
                writeFile(path, R"({"checkAppUpdates": false, "focusKey": "ventura"})");
            settings.insert(u"tableLens"_s, u"info"_s);
        });
        defaults.flush();

        const UserDefaults reader(path);
        QCOMPARE(reader.boolValue(u"checkAppUpdates"_s), std::optional(false));
        QCOMPARE(reader.stringValue(u"focusKey"_s), std::optional(u"ventura"_s));
        QCOMPARE(reader.stringValue(u"tableLens"_s), std::optional(u"info"_s));
        QTRY_COMPARE(defaults.boolValue(u"checkAppUpdates"_s), std::optional(false));
    }

    // The window's thread never waits on the file: a change is in use at once, also while the
    // file cannot be written yet (here, another copy of the program holds its lock), and reaches
    // the file once it can.
    void aChangeNeverWaitsOnTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"settings.json"_s);
        UserDefaults defaults(path);
        auto held = std::make_unique<QLockFile>(path + u".lock"_s);
        QVERIFY(held->tryLock(0));

        QElapsedTimer taken;
        taken.start();
        defaults.setValue(u"tableLens"_s, u"info"_s);
        defaults.setValue(u"checkAppUpdates"_s, false);
        QVERIFY2(taken.elapsed() < 1000, qPrintable(QString::number(taken.elapsed())));
        QCOMPARE(defaults.stringValue(u"tableLens"_s), std::optional(u"info"_s));
        QVERIFY(!QFileInfo::exists(path));

        held.reset();
        defaults.flush();
        const UserDefaults reader(path);
        QCOMPARE(reader.stringValue(u"tableLens"_s), std::optional(u"info"_s));
        QCOMPARE(reader.boolValue(u"checkAppUpdates"_s), std::optional(false));
    }

    // Something that is no regular file put at the settings file's place while the program runs,
    // or a link to one: a change opens nothing and writes nothing there, and tells once that the
    // settings can no longer be saved; the change stays in use.
    void somethingThatIsNoFilePutInPlaceIsNeverWritten_data()
    {
        QTest::addColumn<NoFile>("what");
        QTest::addColumn<bool>("throughALink");
        QTest::addColumn<QString>("reason");

        QTest::newRow("a named pipe") << NoFile::namedPipe << false << u"Not a regular file"_s;
        QTest::newRow("a link to a named pipe") << NoFile::namedPipe << true << u"Not a regular file"_s;
        QTest::newRow("a folder") << NoFile::folder << false << u"Is a directory"_s;
        QTest::newRow("a link to a folder") << NoFile::folder << true << u"Is a directory"_s;
    }

    void somethingThatIsNoFilePutInPlaceIsNeverWritten()
    {
        QFETCH(NoFile, what);
        QFETCH(bool, throughALink);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"settings.json"_s);
        const QString target = throughALink ? dir.filePath(u"elsewhere"_s) : path;
        UserDefaults defaults(path);
        defaults.setValue(u"checkAppUpdates"_s, false);
        defaults.flush();
        QSignalSpy failed(&defaults, &UserDefaults::saveFailed);

        QVERIFY(QFile::remove(path));
        QVERIFY(makeLinkTarget(what == NoFile::namedPipe ? LinkTarget::fifo : LinkTarget::folder, target, {},
                               {}));
        if (throughALink)
            QVERIFY(QFile::link(target, path));
        {
            const PipeRelease release(target);
            defaults.setValue(u"tableLens"_s, u"info"_s);
            defaults.flush();
        }

        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), reason);
        QCOMPARE(defaults.stringValue(u"tableLens"_s), std::optional(u"info"_s));
        QCOMPARE(defaults.boolValue(u"checkAppUpdates"_s), std::optional(false));
        defaults.setValue(u"tableLens"_s, u"compatibility"_s);
        defaults.flush();
        QTest::qWait(5);
        QCOMPARE(failed.count(), 1);
        const QFileInfo standing(target);
        QCOMPARE(standing.isDir(), what == NoFile::folder);
        QCOMPARE(QFileInfo(path).isSymLink(), throughALink);
        QVERIFY(!standing.isFile());
        QVERIFY(setAsideFiles(dir.path()).isEmpty());
    }

    // On a full disk the new file stops part-way; the settings object would put it in place all
    // the same when the bytes it was handed were only buffered. Each failure is told with the
    // system's reason, also when not even the lock file could be written; a removal of a key that
    // is not there writes nothing, and is no failure that would hide the next real one.
    void aWriteCutShortKeepsTheFile_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("limit");

        QTest::newRow("settings smaller than the write buffer") << 7520 << 4096;
        QTest::newRow("settings larger than the write buffer") << 40000 << 4096;
        QTest::newRow("the lock file cut short") << 1000 << 8;
    }

    void aWriteCutShortKeepsTheFile()
    {
        QFETCH(int, size);
        QFETCH(int, limit);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        const QByteArray before = R"({"checkAppUpdates": false})";
        QVERIFY(writeFile(path, before));
        UserDefaults defaults(path);
        QSignalSpy trouble(&defaults, &UserDefaults::fileTrouble);
        defaults.remove(u"rememberedSession"_s);
        QTest::qWait(20);
        QCOMPARE(trouble.count(), 0);
        {
            const FileSizeLimit full(limit);
            QVERIFY(full.isActive());
            defaults.setValue(QStringLiteral("note"), QString(size, u'x'));
            defaults.setValue(QStringLiteral("tableLens"), QStringLiteral("info"));
            defaults.flush();
        }
        QCOMPARE(readFile(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"settings.json"_s});
        // Told once while the writes keep failing.
        QTRY_COMPARE(trouble.count(), 1);
        QTest::qWait(20);
        QCOMPARE(trouble.count(), 1);
        const QString told = trouble.at(0).at(0).toString();
        QVERIFY2(told.startsWith(QStringLiteral("failed to save settings.json: File too large")),
                 qPrintable(told));

        // With room again, the next write saves everything the settings hold.
        defaults.setValue(QStringLiteral("focusKey"), QStringLiteral("sequoia"));
        defaults.flush();
        const UserDefaults reader(path);
        QCOMPARE(reader.boolValue(QStringLiteral("checkAppUpdates")), std::optional(false));
        QCOMPARE(reader.stringValue(QStringLiteral("note")), std::optional(QString(size, u'x')));
        QCOMPARE(reader.stringValue(QStringLiteral("focusKey")), std::optional(QStringLiteral("sequoia")));
    }

    // Settings that cannot be saved, for whatever reason, are said to fail once, with the
    // system's reason, for the window to tell; no line says they were saved, the settings in use
    // go on in memory, and a file that cannot be read is kept aside once, not at every change.
    void settingsThatCannotBeSavedAreToldOnce_data()
    {
        QTest::addColumn<SaveTrouble>("trouble");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<int>("keptAside");

        QTest::newRow("a read-only file with a mistake in a folder that may be written")
            << SaveTrouble::readOnlyFileWithAMistake << u"Permission denied"_s << true << 1;
        QTest::newRow("a read-only file")
            << SaveTrouble::readOnlyFile << u"Permission denied"_s << false << 0;
        QTest::newRow("a read-only folder")
            << SaveTrouble::readOnlyFolder << u"Permission denied"_s << false << 0;
        QTest::newRow("a settings folder that cannot be made")
            << SaveTrouble::folderThatCannotBeMade << u"Permission denied"_s << false << 0;
        QTest::newRow("a folder in the file's place")
            << SaveTrouble::folderInTheFilesPlace << u"Is a directory"_s << true << 0;
        QTest::newRow("a file in the folder's place")
            << SaveTrouble::fileInTheFoldersPlace << u"Not a directory"_s << false << 0;
        QTest::newRow("a full disk") << SaveTrouble::fullDisk << u"File too large"_s << false << 0;
    }

    void settingsThatCannotBeSavedAreToldOnce()
    {
        QFETCH(SaveTrouble, trouble);
        QFETCH(QString, reason);
        QFETCH(bool, unreadable);
        QFETCH(int, keptAside);
        QTemporaryDir dir;
        const QString folder = dir.filePath(u"config"_s);
        QVERIFY(QDir().mkpath(folder));
        const auto everyone = QFileDevice::Permissions(0x7777);
        QVERIFY(QFile::setPermissions(dir.path(), everyone) && QFile::setPermissions(folder, everyone));
        QString path = folder + u"/settings.json"_s;
        const QByteArray whole = settingsFileAsWritten(settingsInUse());
        std::optional<QByteArray> before = whole;
        switch (trouble) {
        case SaveTrouble::readOnlyFileWithAMistake:
            before = whole.left(100);
            QVERIFY(writeFile(path, *before));
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                    QFileDevice::ReadOther));
            break;
        case SaveTrouble::readOnlyFile:
            QVERIFY(writeFile(path, whole));
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                    QFileDevice::ReadOther));
            break;
        case SaveTrouble::readOnlyFolder:
            before.reset();
            QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x5555)));
            break;
        case SaveTrouble::folderThatCannotBeMade:
            before.reset();
            QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x5555)));
            path = folder + u"/Quillmarten/settings.json"_s;
            break;
        case SaveTrouble::folderInTheFilesPlace:
            before.reset();
            QVERIFY(QDir().mkpath(path));
            break;
        case SaveTrouble::fileInTheFoldersPlace:
            before.reset();
            QVERIFY(writeFile(folder + u"/parent"_s, "{}"));
            path = folder + u"/parent/settings.json"_s;
            break;
        case SaveTrouble::fullDisk:
            QVERIFY(writeFile(path, whole));
            QVERIFY(QFile::setPermissions(path, everyone));
            break;
        }

        {
            const OrdinaryUser user;
            QVERIFY(user.isActive());
            std::optional<FileSizeLimit> full;
            if (trouble == SaveTrouble::fullDisk) {
                full.emplace(8);
                QVERIFY(full->isActive());
            }
            UserDefaults defaults(path);
            QSignalSpy failed(&defaults, &UserDefaults::saveFailed);
            QSignalSpy told(&defaults, &UserDefaults::fileTrouble);
            QCOMPARE(defaults.startedFromUnreadableFile(), unreadable);
            for (const QString &lens : {u"info"_s, u"compatibility"_s, u"info"_s}) {
                defaults.setValue(u"tableLens"_s, lens);
                QTest::qWait(5);
            }
            defaults.remove(u"focusKey"_s);

            QTRY_COMPARE(failed.count(), 1);
            QTest::qWait(20);
            QCOMPARE(failed.count(), 1);
            QVERIFY2(failed.at(0).at(0).toString().contains(reason),
                     qPrintable(failed.at(0).at(0).toString()));
            QVERIFY(defaults.saveFailure());
            QVERIFY2(defaults.saveFailure()->contains(reason), qPrintable(*defaults.saveFailure()));
            QCOMPARE(defaults.stringValue(u"tableLens"_s), std::optional(u"info"_s));
            QVERIFY(!defaults.contains(u"focusKey"_s));
            for (const QList<QVariant> &line : std::as_const(told))
                QVERIFY2(!line.at(0).toString().contains(QRegularExpression(u"\\bsaved\\b"_s)),
                         qPrintable(line.at(0).toString()));
        }

        QCOMPARE(setAsideFiles(QFileInfo(path).path()).size(), keptAside);
        if (before)
            QCOMPARE(readFile(path), *before);
        QVERIFY(QFile::setPermissions(folder, everyone));
    }

    // Something at the settings file's place that is no regular file is never opened, so that a
    // named pipe cannot block the start nor a device fill the memory; a file larger than any
    // settings file is not read. The settings go on in memory, told as lost, unless the file
    // could be kept aside.
    void somethingThatIsNoFileIsNeverOpened_data()
    {
        QTest::addColumn<NoFile>("what");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("keptAside");

        QTest::newRow("a named pipe") << NoFile::namedPipe << u"Not a regular file"_s << false;
        QTest::newRow("a link to a device") << NoFile::linkToADevice << u"Not a regular file"_s << false;
        QTest::newRow("a folder") << NoFile::folder << u"Is a directory"_s << false;
        QTest::newRow("a file larger than any settings file")
            << NoFile::fileTooLarge << u"File too large"_s << true;
    }

    void somethingThatIsNoFileIsNeverOpened()
    {
        QFETCH(NoFile, what);
        QFETCH(QString, reason);
        QFETCH(bool, keptAside);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"settings.json"_s);
        switch (what) {
        case NoFile::namedPipe:
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            break;
        case NoFile::linkToADevice:
            QVERIFY(QFile::link(u"/dev/zero"_s, path));
            break;
        case NoFile::folder:
            QVERIFY(QDir().mkpath(path));
            break;
        case NoFile::fileTooLarge: {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(UserDefaults::maxFileSize + 1));
            break;
        }
        }
        const QFileInfo standing(path);

        {
            const PipeRelease release(path);
            QElapsedTimer start;
            start.start();
            UserDefaults defaults(path);
            defaults.setValue(u"tableLens"_s, u"info"_s);
            QVERIFY2(start.elapsed() < 2000, "the settings waited for what stands at their file's place");
            QSignalSpy failed(&defaults, &UserDefaults::saveFailed);

            QVERIFY(defaults.startedFromUnreadableFile());
            const UserDefaults::UnreadableFile &unreadable = *defaults.unreadableAtStart();
            QCOMPARE(unreadable.reason, reason);
            QVERIFY(unreadable.unopened);
            QVERIFY(unreadable.lostUnnamed);
            QCOMPARE(unreadable.keptAt.has_value(), keptAside);
            QCOMPARE(defaults.stringValue(u"tableLens"_s), std::optional(u"info"_s));
            if (!keptAside) {
                QTRY_COMPARE(failed.count(), 1);
                QCOMPARE(defaults.saveFailure(), std::optional(reason));
            }
        }

        QCOMPARE(setAsideFiles(dir.path()).size(), keptAside ? 1 : 0);
        const QFileInfo after(path);
        QCOMPARE(after.isSymLink(), standing.isSymLink());
        QCOMPARE(after.isDir(), standing.isDir());
        QCOMPARE(after.isFile(), !keptAside ? standing.isFile() : true);
    }
};

QTEST_GUILESS_MAIN(UserDefaultsTest)
#include "tst_UserDefaults.moc"
