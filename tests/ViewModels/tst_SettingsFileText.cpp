#include "ViewModels/SettingsFileText.h"

#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(Quillmarten::UserDefaults::UnreadableFile)
Q_DECLARE_METATYPE(std::optional<QString>)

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
        QTest::addColumn<std::optional<QString>>("saveFailure");
        QTest::addColumn<QString>("message");

        const std::optional<QString> saved;

        const QString carried = u"Every setting that could still be read was carried over. "_s;
        QTest::newRow("nothing lost")
            << unreadable({}) << saved << opening + u"Every setting in it was carried over."_s;
        const QString foldersBack = u"The folders scanned for installed apps went back to the defaults."_s;
        QTest::newRow("settings lost by name")
            << unreadable({u"tableLens"_s, u"focusKey"_s}) << saved
            << opening + carried +
                   u"These went back to their defaults: the table's view (Compatibility or Info), the Focus version."_s;
        QTest::newRow("the folders lost by name")
            << unreadable({u"tableLens"_s, u"sourceDirectories"_s}, false, {}, {}) << saved
            << opening + carried +
                   u"These went back to their defaults: the table's view (Compatibility or Info). "_s +
                   foldersBack;
        QTest::newRow("the folders maybe in a part without a name")
            << unreadable({}, true, {}, {u"tableLens"_s}) << saved
            << opening + carried +
                   u"Any setting in a part of the file that couldn't be read went back to its default. "_s +
                   foldersBack;
        QTest::newRow("more names than are shown")
            << unreadable({u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s, u"h"_s, u"i"_s, u"j"_s})
            << saved
            << opening + carried +
                   u"These went back to their defaults: \u201Ca\u201D, \u201Cb\u201D, \u201Cc\u201D, \u201Cd\u201D, "_s
                   u"\u201Ce\u201D, \u201Cf\u201D, \u201Cg\u201D, \u201Ch\u201D and 2 more."_s;
        QTest::newRow("more names than are shown, holding %1 and %2F")
            << unreadable({u"a%1"_s, u"b%2Fx"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s, u"h"_s, u"i"_s})
            << saved
            << opening + carried +
                   u"These went back to their defaults: \u201Ca%1\u201D, \u201Cb%2Fx\u201D, \u201Cc\u201D, "_s
                   u"\u201Cd\u201D, \u201Ce\u201D, \u201Cf\u201D, \u201Cg\u201D, \u201Ch\u201D and 1 more."_s;
        QTest::newRow("a part without a name")
            << unreadable({}, true) << saved
            << opening + carried +
                   u"Any setting in a part of the file that couldn't be read went back to its default."_s;
        // The update switch did not go back to its default, which is on.
        QTest::newRow("update checks kept off")
            << unreadable({u"checkAppUpdates"_s, u"focusKey"_s}, false, {u"checkAppUpdates"_s}) << saved
            << opening + carried +
                   u"These went back to their defaults: the Focus version. Checking your apps for updates is off, since "_s
                   u"that setting couldn't be read. You can turn it on again in Settings."_s;

        // Cut short inside the install id, as a full disk or a crash leaves a file: the folders
        // and the update switch stood after the cut.
        UserDefaults::UnreadableFile cut = unreadable(
            {u"analytics.installID"_s}, false, {u"checkAppUpdates"_s}, {u"analytics.firstLaunchRecorded"_s});
        cut.endsEarlyAt = 100;
        QTest::newRow("cut short")
            << cut << saved
            << u"Your settings file was cut short: the file ends early at byte 100, and what came after is lost.\n\n"_s
               u"The original is kept, unchanged, at:\n"_s +
                   keptPath +
                   u"\n\nThe settings that stood whole before that point were carried over. These went back to their "_s
                   u"defaults: the anonymous identifier of this installation. "_s +
                   foldersBack +
                   u" Checking your apps for updates is off, since that setting couldn't be read. You can turn it "_s
                   u"on again in Settings."_s;
        UserDefaults::UnreadableFile cutBetweenMembers = unreadable({});
        cutBetweenMembers.endsEarlyAt = 2000;
        QTest::newRow("cut short after the folders")
            << cutBetweenMembers << saved
            << u"Your settings file was cut short: the file ends early at byte 2000, and what came after is lost.\n\n"_s
               u"The original is kept, unchanged, at:\n"_s +
                   keptPath + u"\n\nThe settings that stood whole before that point were carried over."_s;

        const QString notSaved =
            u"Quillmarten can't save your settings (Permission denied), so changes you make now "_s
            u"last only until Quillmarten quits."_s;
        QTest::newRow("cut short, and the settings cannot be saved")
            << cutBetweenMembers << std::optional(u"Permission denied"_s)
            << u"Your settings file was cut short: the file ends early at byte 2000, and what came after is lost.\n\n"_s
               u"The original is kept, unchanged, at:\n"_s +
                   keptPath +
                   u"\n\nThe settings that stood whole before that point were carried over.\n\n"_s + notSaved;

        UserDefaults::UnreadableFile leftInPlace = unreadable({});
        leftInPlace.keptAt.reset();
        QTest::newRow("not moved aside")
            << leftInPlace << std::optional(u"Permission denied"_s)
            << u"Your settings file had a mistake, so Quillmarten couldn't read it (missing object at byte 42).\n\n"_s
               u"It was left as it was, at:\n"_s +
                   settingsPath + u"\n\nEvery setting in it was carried over.\n\n"_s + notSaved;

        // A brace or bracket too few or too many is named, in words, at its byte; the file ran to
        // its end and was read as it was meant.
        const auto oneBraceAmiss = [&](const char *row, const BraceMistake &mistake, const QString &told) {
            UserDefaults::UnreadableFile file = unreadable({});
            file.braceMistakes = {mistake};
            QTest::newRow(row)
                << file << saved
                << u"Your settings file had a mistake, so Quillmarten couldn't read it as it stood: "_s +
                       told + u".\n\nThe original is kept, unchanged, at:\n"_s + keptPath +
                       u"\n\nEvery setting in it was carried over."_s;
        };
        oneBraceAmiss(
            "a closing brace left out", {BraceMistake::Kind::missing, '}', 275, u"detailWindowFrame"_s},
            u"the closing brace of the App Details window's position and size is missing at byte 275"_s);
        oneBraceAmiss(
            "an opening bracket left out", {BraceMistake::Kind::missing, '[', 474, u"sourceDirectories"_s},
            u"the opening bracket of the folders scanned for installed apps is missing at byte 474"_s);
        oneBraceAmiss("a closing brace too many", {BraceMistake::Kind::extra, '}', 356, u"mainWindowFrame"_s},
                      u"there is a closing brace too many at byte 356"_s);
        UserDefaults::UnreadableFile bracesAmiss = unreadable({u"tableLens"_s});
        bracesAmiss.braceMistakes = {
            {BraceMistake::Kind::missing, '{', 0, std::nullopt},
            {BraceMistake::Kind::extra, '}', 356, u"mainWindowFrame"_s},
            {BraceMistake::Kind::extra, ']', 517, std::nullopt},
        };
        QTest::newRow("braces amiss in several places")
            << bracesAmiss << saved
            << u"Your settings file had a mistake, so Quillmarten couldn't read it as it stood: an opening brace is "_s
               u"missing at byte 0 (and more braces or brackets are amiss at bytes 356, 517).\n\n"_s
               u"The original is kept, unchanged, at:\n"_s +
                   keptPath + u"\n\n"_s + carried +
                   u"These went back to their defaults: the table's view (Compatibility or Info)."_s;

        // Nothing of it was read: a named pipe at its place, which was left there.
        UserDefaults::UnreadableFile pipe = unreadable({}, true, {u"checkAppUpdates"_s}, {});
        pipe.reason = u"Not a regular file"_s;
        pipe.unopened = true;
        pipe.keptAt.reset();
        QTest::newRow("no regular file")
            << pipe << std::optional(u"Not a regular file"_s)
            << u"Quillmarten couldn't read your settings file (Not a regular file).\n\n"_s
               u"It was left as it was, at:\n"_s +
                   settingsPath +
                   u"\n\nNone of its settings could be read, so they start from their defaults. "_s +
                   foldersBack +
                   u" Checking your apps for updates is off, since that setting couldn't be read. You can turn it "_s
                   u"on again in Settings.\n\n"_s
                   u"Quillmarten can't save your settings (Not a regular file), so changes you make now last only "_s
                   u"until Quillmarten quits."_s;
    }

    void message()
    {
        QFETCH(UserDefaults::UnreadableFile, file);
        QFETCH(std::optional<QString>, saveFailure);
        QFETCH(QString, message);

        QCOMPARE(unreadableSettingsMessage(file, saveFailure), message);
    }

    void unsavedMessage()
    {
        QCOMPARE(
            unsavedSettingsMessage(settingsPath, u"No space left on device"_s),
            u"Quillmarten can't save your settings (No space left on device), so changes you make now last "_s
            u"only until Quillmarten quits.\n\nThe settings file is at:\n"_s +
                settingsPath);
    }
};

QTEST_APPLESS_MAIN(TestSettingsFileText)
#include "tst_SettingsFileText.moc"
