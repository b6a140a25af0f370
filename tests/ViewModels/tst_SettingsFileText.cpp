#include "ViewModels/SettingsFileText.h"

#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(Quillmarten::UserDefaults::UnreadableFile)

namespace {

const QString settingsPath = u"/home/me/.config/Quillmarten/Quillmarten.json"_s;
const QString keptPath = u"/home/me/.config/Quillmarten/Quillmarten-unreadable-2026-01-02-030405.json"_s;
const QString reason = u"missing object at byte 42"_s;

// Carried over by default: the source folders, which every file the program writes holds.
UserDefaults::UnreadableFile unreadable(const QStringList &lostNames, bool lostUnnamed = false,
                                        const QStringList &turnedOff = {},
                                        const QStringList &carried = {u"sourceDirectories"_s})
{
    UserDefaults::UnreadableFile file;
    file.path = settingsPath;
    file.reason = reason;
    file.keptAt = keptPath;
    file.lostNames = lostNames;
    file.lostUnnamed = lostUnnamed;
    file.turnedOff = turnedOff;
    file.carried = carried;
    return file;
}

const QString opening =
    u"Your settings file had a mistake, so Quillmarten couldn't read it (missing object at byte 42).\n\n"_s
    u"The original is kept, unchanged, at:\n"_s +
    keptPath + u"\n\n"_s;

} // namespace

class TestSettingsFileText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void message_data()
    {
        QTest::addColumn<UserDefaults::UnreadableFile>("file");
        QTest::addColumn<QString>("message");

        const QString carried = u"Every setting that could still be read was carried over. "_s;
        QTest::newRow("nothing lost")
            << unreadable({}) << opening + u"Every setting in it was carried over."_s;
        const QString foldersBack = u"The folders scanned for installed apps went back to the defaults."_s;
        QTest::newRow("settings lost by name")
            << unreadable({u"tableLens"_s, u"focusKey"_s})
            << opening + carried + u"These went back to their defaults: tableLens, focusKey."_s;
        QTest::newRow("the folders lost by name")
            << unreadable({u"tableLens"_s, u"sourceDirectories"_s}, false, {}, {})
            << opening + carried + u"These went back to their defaults: tableLens. "_s + foldersBack;
        QTest::newRow("the folders maybe in a part without a name")
            << unreadable({}, true, {}, {u"tableLens"_s})
            << opening + carried +
                   u"Any setting in a part of the file that couldn't be read went back to its default. "_s +
                   foldersBack;
        QTest::newRow("more names than are shown")
            << unreadable({u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s, u"h"_s, u"i"_s, u"j"_s})
            << opening + carried + u"These went back to their defaults: a, b, c, d, e, f, g, h and 2 more."_s;
        QTest::newRow("more names than are shown, holding %1 and %2F")
            << unreadable({u"a%1"_s, u"b%2Fx"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s, u"h"_s, u"i"_s})
            << opening + carried +
                   u"These went back to their defaults: a%1, b%2Fx, c, d, e, f, g, h and 1 more."_s;
        QTest::newRow("a part without a name")
            << unreadable({}, true)
            << opening + carried +
                   u"Any setting in a part of the file that couldn't be read went back to its default."_s;
        // The update switch did not go back to its default, which is on.
        QTest::newRow("update checks kept off")
            << unreadable({u"checkAppUpdates"_s, u"focusKey"_s}, false, {u"checkAppUpdates"_s})
            << opening + carried +
                   u"These went back to their defaults: focusKey. Checking your apps for updates is off, since "_s
                   u"that setting couldn't be read. You can turn it on again in Settings."_s;

        // Cut short inside the install id, as a full disk or a crash leaves a file: the folders
        // and the update switch stood after the cut.
        UserDefaults::UnreadableFile cut = unreadable(
            {u"analytics.installID"_s}, false, {u"checkAppUpdates"_s}, {u"analytics.firstLaunchRecorded"_s});
        cut.endsEarlyAt = 100;
        QTest::newRow("cut short")
            << cut
            << u"Your settings file was cut short: the file ends early at byte 100, and what came after is lost.\n\n"_s
               u"The original is kept, unchanged, at:\n"_s +
                   keptPath +
                   u"\n\nThe settings that stood whole before that point were carried over. These went back to their "_s
                   u"defaults: analytics.installID. "_s +
                   foldersBack +
                   u" Checking your apps for updates is off, since that setting couldn't be read. You can turn it "_s
                   u"on again in Settings."_s;
        UserDefaults::UnreadableFile cutBetweenMembers = unreadable({});
        cutBetweenMembers.endsEarlyAt = 2000;
        QTest::newRow("cut short after the folders")
            << cutBetweenMembers
            << u"Your settings file was cut short: the file ends early at byte 2000, and what came after is lost.\n\n"_s
               u"The original is kept, unchanged, at:\n"_s +
                   keptPath + u"\n\nThe settings that stood whole before that point were carried over."_s;

        UserDefaults::UnreadableFile leftInPlace = unreadable({});
        leftInPlace.keptAt.reset();
        QTest::newRow("not moved aside")
            << leftInPlace
            << u"Your settings file had a mistake, so Quillmarten couldn't read it (missing object at byte 42).\n\n"_s
               u"It was left as it was, at:\n"_s +
                   settingsPath +
                   u"\nChanges to the settings will last only until Quillmarten quits.\n\n"_s
                   u"Every setting in it was carried over."_s;
    }

    void message()
    {
        QFETCH(UserDefaults::UnreadableFile, file);
        QFETCH(QString, message);

        QCOMPARE(unreadableSettingsMessage(file), message);
    }
};

QTEST_APPLESS_MAIN(TestSettingsFileText)
#include "tst_SettingsFileText.moc"
