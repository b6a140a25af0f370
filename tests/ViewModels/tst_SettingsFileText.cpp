/*
 * Tests the view-model functions that turn a settings file the strict reader rejected into the
 * words the user sees: unreadableSettingsMessage, jsonMistakeText with settingInWords, and
 * unsavedSettingsMessage. The message rows build UnreadableFile values by hand through the two
 * helpers and compare the whole message. The eachMistakeInWords rows check the sentence fragment
 * for each JsonMistake kind. The eachHandEditInWords rows write an edited file to a temporary
 * folder, let UserDefaults read it, and check the message it yields. Expected texts are assembled
 * from shared fragments, so each row spells out only the paragraphs that differ.
 */
#include "SettingsFiles.h"
#include "TestFiles.h"
#include "ViewModels/SettingsFileText.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

// QTest::addColumn and QFETCH need every column type registered as a metatype, including
// std::optional<QString>.
Q_DECLARE_METATYPE(Quillmarten::UserDefaults::UnreadableFile)
Q_DECLARE_METATYPE(Quillmarten::JsonMistake)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Only ever copied into UnreadableFile.path and echoed in expected text; nothing is read from it.
const QString settingsPath = u"/home/me/.config/Quillmarten/Quillmarten.json"_s;
// Stands for the moved-aside original; it appears in the kept paragraph, and rows that reset
// keptAt show settingsPath instead.
const QString keptPath = u"/home/me/.config/Quillmarten/Quillmarten-unreadable-2026-01-02-030405.json"_s;

using Kind = JsonMistake::Kind;
using Loss = JsonMistake::Loss;

// Fills every JsonMistake field; by default there is no member, an empty word, Loss::nothing, and
// a brace of 0, which the brace rows replace with '}' or '['.
JsonMistake mistake(Kind kind, qsizetype line, const std::optional<QString> &member = std::nullopt,
                    const QString &word = {}, Loss loss = Loss::nothing, char brace = 0)
{
    JsonMistake made;
    made.kind = kind;
    made.line = line;
    made.member = member;
    made.word = word;
    made.loss = loss;
    made.brace = brace;
    return made;
}

// Carried over by default: the source folders, which every file the program writes holds.
UserDefaults::UnreadableFile unreadable(const QList<JsonMistake> &mistakes, const QStringList &lostNames = {},
                                        bool lostUnnamed = false, const QStringList &turnedOff = {},
                                        const QStringList &carried = {u"sourceDirectories"_s})
{
    // The reason text set here never shows up in any expected message of a file that was opened;
    // only the unopened pipe row, which overwrites it, has its reason quoted.
    UserDefaults::UnreadableFile file;
    file.path = settingsPath;
    file.reason = u"the strict reader's words"_s;
    file.keptAt = keptPath;
    file.mistakes = mistakes;
    file.lostNames = lostNames;
    file.lostUnnamed = lostUnnamed;
    file.turnedOff = turnedOff;
    file.carried = carried;
    return file;
}

// The blank lines around the kept location make it the middle paragraph; eachHandEditInWords
// splits on "\n\n" and relies on there being exactly three paragraphs.
const QString kept = u"\n\nThe original is kept, unchanged, at:\n"_s + keptPath + u"\n\n"_s;
// Closes a message in which nothing was lost; the singular "mistake" matches one-mistake rows, and
// the eight-mistake row spells out the plural.
const QString readAround =
    u"Quillmarten read the file around the mistake, and every setting in it was carried over."_s;
// Ends in a space because the sentence about what was lost is appended directly after it.
const QString carried = u"Every setting that could still be read was carried over. "_s;
// Said on its own, apart from the list of defaults, whenever sourceDirectories was lost or may
// have been lost.
const QString foldersBack = u"The folders scanned for installed apps went back to the defaults."_s;
// With no member, a trailing comma is told as coming "after the last setting"; with a member it
// names the entry and the setting.
const JsonMistake trailingComma = mistake(Kind::trailingComma, 9);

} // namespace

// Each data function feeds rows to the slot of the same name without the _data suffix.
class TestSettingsFileText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Columns: the unreadable file, an optional reason saving failed, and the exact message
    // expected.
    void message_data()
    {
        QTest::addColumn<UserDefaults::UnreadableFile>("file");
        QTest::addColumn<std::optional<QString>>("saveFailure");
        QTest::addColumn<QString>("message");

        // An empty optional means saving worked, so no closing paragraph about unsaved changes is
        // expected.
        const std::optional<QString> saved;
        const QString oneComma =
            u"Your settings file has a mistake: on line 9, there is a comma after the last setting, where none "_s
            u"belongs."_s;

        // Nothing is listed as lost and the default carried list holds the folders, so the message
        // ends with readAround rather than carried.
        QTest::newRow("nothing lost") << unreadable({trailingComma}) << saved << oneComma + kept + readAround;
        // Loss::value on tableLens: the bad word "info" cost that setting its value, and the word
        // is shown in curly quotes.
        const JsonMistake lens = mistake(Kind::unknownWord, 3, u"tableLens"_s, u"info"_s, Loss::value);
        // Known names are turned into phrases and joined with commas and a final period, e.g.
        // tableLens and focusKey give "the table's view (Compatibility or Info), the Focus
        // version."
        QTest::newRow("settings lost by name")
            << unreadable({lens}, {u"tableLens"_s, u"focusKey"_s}) << saved
            << u"Your settings file has a mistake: on line 3, \u201Cinfo\u201D needs quotes around it."_s +
                   kept + carried +
                   u"These went back to their defaults: the table's view (Compatibility or Info), the Focus version."_s;
        // With sourceDirectories among the lost names and carried emptied, the folders leave the
        // comma list and get the separate foldersBack sentence after it.
        QTest::newRow("the folders lost by name")
            << unreadable({lens}, {u"tableLens"_s, u"sourceDirectories"_s}, false, {}, {}) << saved
            << u"Your settings file has a mistake: on line 3, \u201Cinfo\u201D needs quotes around it."_s +
                   kept + carried +
                   u"These went back to their defaults: the table's view (Compatibility or Info). "_s +
                   foldersBack;
        // A stray quote outside any named setting costs an unnamed part of the file, not a named
        // value.
        const JsonMistake quotes = mistake(Kind::strayQuote, 6, std::nullopt, {}, Loss::unnamedPart);
        const QString quotesAmiss =
            u"Your settings file has a mistake: on line 6, the quotes around a name don't pair up."_s;
        // lostUnnamed is true and carried lacks the folders, so they may have sat in the unread
        // part: the unnamed-part sentence is followed by foldersBack.
        QTest::newRow("the folders maybe in a part without a name")
            << unreadable({quotes}, {}, true, {}, {u"tableLens"_s}) << saved
            << quotesAmiss + kept + carried +
                   u"Any setting in a part of the file that couldn't be read went back to its default. "_s +
                   foldersBack;
        // Ten names without known wording are shown raw in curly quotes; only eight are listed,
        // and the remaining 10 - 8 = 2 are counted as "and 2 more".
        QTest::newRow("more names than are shown")
            << unreadable({quotes},
                          {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s, u"h"_s, u"i"_s, u"j"_s})
            << saved
            << quotesAmiss + kept + carried +
                   u"These went back to their defaults: \u201Ca\u201D, \u201Cb\u201D, \u201Cc\u201D, \u201Cd\u201D, "_s
                   u"\u201Ce\u201D, \u201Cf\u201D, \u201Cg\u201D, \u201Ch\u201D and 2 more."_s;
        // Names holding %1 and %2F must come out verbatim, so a lost name is never taken as a
        // placeholder; nine names leave 9 - 8 = 1 more.
        QTest::newRow("more names than are shown, holding %1 and %2F")
            << unreadable({quotes},
                          {u"a%1"_s, u"b%2Fx"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s, u"h"_s, u"i"_s})
            << saved
            << quotesAmiss + kept + carried +
                   u"These went back to their defaults: \u201Ca%1\u201D, \u201Cb%2Fx\u201D, \u201Cc\u201D, "_s
                   u"\u201Cd\u201D, \u201Ce\u201D, \u201Cf\u201D, \u201Cg\u201D, \u201Ch\u201D and 1 more."_s;
        // The update switch did not go back to its default, which is on.
        const JsonMistake updates = mistake(Kind::unknownWord, 4, u"checkAppUpdates"_s, u"no"_s, Loss::value);
        // checkAppUpdates is both lost and turned off: it drops out of the defaults list and is
        // told instead as switched off, with the hint to turn it on again.
        QTest::newRow("update checks kept off")
            << unreadable({updates}, {u"checkAppUpdates"_s, u"focusKey"_s}, false, {u"checkAppUpdates"_s})
            << saved
            << u"Your settings file has a mistake: on line 4, \u201Cno\u201D needs quotes around it."_s +
                   kept + carried +
                   u"These went back to their defaults: the Focus version. Checking your apps for updates is off, since "_s
                   u"that setting couldn't be read. You can turn it on again in Settings."_s;

        // A list keeps the entries that can be read; the window says which lines it left out.
        const auto folder = [](qsizetype line) {
            // Loss::entry means one entry of the folder list was dropped while the list itself
            // survived.
            return mistake(Kind::unknownWord, line, u"sourceDirectories"_s, u"/Volumes/Apps"_s, Loss::entry);
        };
        // One dropped entry is named by its line and the rest are said to be carried, so
        // foldersBack is not used.
        QTest::newRow("a folder left out")
            << unreadable({folder(8)}) << saved
            << u"Your settings file has a mistake: on line 8, \u201C/Volumes/Apps\u201D needs quotes around it."_s +
                   kept + carried +
                   u"Of the folders scanned for installed apps, the entry on line 8 was left out; the others were "_s
                   u"carried over."_s;
        // From two mistakes on, the opening gives the count and lists each as a capitalised
        // bullet; dropped lines are joined as "7, 8 and 10".
        QTest::newRow("three folders left out")
            << unreadable({folder(7), folder(8), folder(10)}) << saved
            << u"Your settings file has 3 mistakes:\n"_s
               u"\u2022 On line 7, \u201C/Volumes/Apps\u201D needs quotes around it.\n"_s
               u"\u2022 On line 8, \u201C/Volumes/Apps\u201D needs quotes around it.\n"_s
               u"\u2022 On line 10, \u201C/Volumes/Apps\u201D needs quotes around it."_s +
                   kept + carried +
                   u"Of the folders scanned for installed apps, the entries on lines 7, 8 and 10 were left out; the "_s
                   u"others were carried over."_s;
        QList<JsonMistake> many;
        for (qsizetype line = 2; line < 10; ++line)
            many.append(mistake(Kind::doubledComma, line));
        QString manyTold = u"Your settings file has 8 mistakes:"_s;
        for (qsizetype line = 2; line < 8; ++line)
            manyTold += u"\n\u2022 On line %1, there are two commas in a row."_s.arg(line);
        QTest::newRow("more mistakes than are shown")
            << unreadable(many) << saved
            << manyTold + u"\n\u2022 and 2 more."_s + kept +
                   u"Quillmarten read the file around the mistakes, and every setting in it was carried over."_s;

        // A hand edit read while the program runs: what it lost keeps the value in use.
        UserDefaults::UnreadableFile whileRunning =
            unreadable({lens, quotes}, {u"tableLens"_s}, true, {}, {});
        // whileRunning changes the wording: lost settings keep the values they had instead of
        // going back to defaults, and the folders "stay as they were".
        whileRunning.whileRunning = true;
        QTest::newRow("a hand edit read while the program runs")
            << whileRunning << saved
            << u"Your settings file has 2 mistakes:\n\u2022 On line 3, \u201Cinfo\u201D needs quotes around it.\n"_s
               u"\u2022 On line 6, the quotes around a name don't pair up."_s +
                   kept + carried +
                   u"These keep the values they had: the table's view (Compatibility or Info). Any setting in a part of "_s
                   u"the file that couldn't be read keeps the value it had. The folders scanned for installed apps "_s
                   u"stay as they were."_s;

        // Cut short inside the install id, as a full disk or a crash leaves a file: the folders
        // and the update switch stood after the cut.
        const JsonMistake cutAt4 = mistake(Kind::endsEarly, 4, std::nullopt, {}, Loss::unnamedPart);
        UserDefaults::UnreadableFile cut =
            unreadable({cutAt4}, {u"analytics.installID"_s}, false, {u"checkAppUpdates"_s},
                       {u"analytics.firstLaunchRecorded"_s});
        // The two cut rows differ in endsEarlyAt and in carried; here carried lacks
        // sourceDirectories, so foldersBack is told, while the row below carries the folders and
        // adds nothing.
        cut.endsEarlyAt = 100;
        const QString cutShort =
            u"Your settings file was cut short: it ends in the middle of line 4, and whatever came after is lost."_s;
        // A cut file gets its own opening, and "stood whole before that point" replaces carried;
        // after it come the defaults list, then foldersBack, then the update sentence, separated
        // by spaces.
        QTest::newRow("cut short")
            << cut << saved
            << cutShort + kept +
                   u"The settings that stood whole before that point were carried over. These went back to their "_s
                   u"defaults: the anonymous identifier of this installation. "_s +
                   foldersBack +
                   u" Checking your apps for updates is off, since that setting couldn't be read. You can turn it "_s
                   u"on again in Settings."_s;
        // Keeps the default carried list and loses nothing by name, so only the carried-over
        // sentence closes the message.
        UserDefaults::UnreadableFile cutBetweenMembers = unreadable({cutAt4});
        cutBetweenMembers.endsEarlyAt = 2000;
        QTest::newRow("cut short after the folders")
            << cutBetweenMembers << saved
            << cutShort + kept + u"The settings that stood whole before that point were carried over."_s;
        // A mistake besides the cut is told as a second line of the first paragraph, "It also has
        // a mistake", before the kept location.
        UserDefaults::UnreadableFile cutWithAMistake = unreadable({trailingComma, cutAt4});
        cutWithAMistake.endsEarlyAt = 2000;
        QTest::newRow("cut short, with a mistake before the cut")
            << cutWithAMistake << saved
            << cutShort +
                   u"\nIt also has a mistake: on line 9, there is a comma after the last setting, where none belongs."_s +
                   kept + u"The settings that stood whole before that point were carried over."_s;

        // Added as a last paragraph, after a blank line, whenever saveFailure holds a reason, and
        // that reason is quoted in parentheses.
        const QString notSaved =
            u"Quillmarten can't save your settings (Permission denied), so changes you make now "_s
            u"last only until Quillmarten quits."_s;
        // The same cut as above; only the save failure differs, so only the closing paragraph
        // changes.
        QTest::newRow("cut short, and the settings cannot be saved")
            << cutBetweenMembers << std::optional(u"Permission denied"_s)
            << cutShort + kept + u"The settings that stood whole before that point were carried over.\n\n"_s +
                   notSaved;

        // With keptAt reset, the original was not moved, and the middle paragraph says where it
        // was left, at settingsPath.
        UserDefaults::UnreadableFile leftInPlace = unreadable({trailingComma});
        leftInPlace.keptAt.reset();
        QTest::newRow("not moved aside") << leftInPlace << std::optional(u"Permission denied"_s)
                                         << oneComma + u"\n\nIt was left as it was, at:\n"_s + settingsPath +
                                                u"\n\n"_s + readAround + u"\n\n"_s + notSaved;

        // A brace or bracket too few or too many is named, in words, at its line; the file ran to
        // its end and was read as it was meant.
        const auto oneBraceAmiss = [&](const char *row, const JsonMistake &amiss, const QString &told) {
            // The fragment is wrapped in the one-mistake opening and a final period.
            QTest::newRow(row) << unreadable({amiss}) << saved
                               << u"Your settings file has a mistake: "_s + told + u"."_s + kept + readAround;
        };
        // The brace character picks "brace" or "bracket", and the member names whose brace it is.
        oneBraceAmiss(
            "a closing brace left out",
            mistake(Kind::missingBrace, 12, u"detailWindowFrame"_s, {}, Loss::nothing, '}'),
            u"on line 12, the closing brace of the setting for the App Details window's position and size is missing"_s);
        oneBraceAmiss(
            "an opening bracket left out",
            mistake(Kind::missingBrace, 17, u"sourceDirectories"_s, {}, Loss::nothing, '['),
            u"on line 17, the opening bracket of the setting for the folders scanned for installed apps is missing"_s);
        // An extra brace is told only by its line, even though a member is set.
        oneBraceAmiss("a closing brace too many",
                      mistake(Kind::extraBrace, 14, u"mainWindowFrame"_s, {}, Loss::nothing, '}'),
                      u"on line 14, there is a closing brace too many"_s);
        // With no member, the missing brace is said to belong to "the settings" as a whole.
        oneBraceAmiss("the settings' closing brace left out",
                      mistake(Kind::missingBrace, 20, std::nullopt, {}, Loss::nothing, '}'),
                      u"on line 20, the closing brace of the settings is missing"_s);

        // Nothing of it was read: a named pipe at its place, which was left there.
        UserDefaults::UnreadableFile pipe = unreadable({}, {}, true, {u"checkAppUpdates"_s}, {});
        // unopened means nothing was parsed: the message opens with the reason instead of
        // mistakes, and says none of the settings could be read.
        pipe.reason = u"Not a regular file"_s;
        pipe.unopened = true;
        pipe.keptAt.reset();
        // The save failure repeats the same reason in the closing paragraph.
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

    // Compares the full text, paragraphs and separators included.
    void message()
    {
        QFETCH(UserDefaults::UnreadableFile, file);
        QFETCH(std::optional<QString>, saveFailure);
        QFETCH(QString, message);

        QCOMPARE(unreadableSettingsMessage(file, saveFailure), message);
    }

    // Every mistake in a person's words, at its line, with the setting named as the windows name
    // it and the words of the file as they stand there.
    void eachMistakeInWords_data()
    {
        // Fragments start in lower case and carry no final period; the message functions add the
        // opening and the period, or capitalise them as bullets.
        QTest::addColumn<JsonMistake>("mistake");
        QTest::addColumn<QString>("words");

        // Setting names as the file spells them; settingInWords turns each into its phrase.
        const QString focus = u"focusKey"_s;
        const QString frame = u"mainWindowFrame"_s;
        const QString folders = u"sourceDirectories"_s;
        const QString updates = u"checkAppUpdates"_s;
        const QString signedIn = u"auth.sessionRemembered"_s;
        // A comma missing at a line's end is told as "at the end of line", not "on line".
        QTest::newRow("a missing comma at a line's end") << mistake(Kind::missingCommaAtLineEnd, 7, folders)
                                                         << u"at the end of line 7, a comma is missing"_s;
        QTest::newRow("a missing comma inside a line")
            << mistake(Kind::missingComma, 7, folders)
            << u"on line 7, a comma is missing between two values"_s;
        QTest::newRow("a comma after the last entry")
            << mistake(Kind::trailingComma, 9, folders)
            << u"on line 9, there is a comma after the last entry of the setting for the folders scanned for "_s
               u"installed apps, where none belongs"_s;
        QTest::newRow("a comma before the first entry")
            << mistake(Kind::extraComma, 2, folders)
            << u"on line 2, there is a comma before the first entry, where none belongs"_s;
        QTest::newRow("two commas") << mistake(Kind::doubledComma, 5)
                                    << u"on line 5, there are two commas in a row"_s;
        QTest::newRow("a setting's colon")
            << mistake(Kind::missingColon, 5, updates)
            << u"on line 5, a colon is missing after the name of the setting for whether to check for app updates"_s;
        // With both a member and a word, the fragment names the inner key and then the setting it
        // sits in.
        QTest::newRow("a colon inside a setting")
            << mistake(Kind::missingColon, 13, frame, u"height"_s)
            << u"on line 13, a colon is missing after \u201Cheight\u201D in the setting for the main window's "_s
               u"position and size"_s;
        // With neither member nor word, the fragment falls back to "a name".
        QTest::newRow("a colon after a name outside any setting")
            << mistake(Kind::missingColon, 5) << u"on line 5, a colon is missing after a name"_s;
        QTest::newRow("a setting's name without quotes")
            << mistake(Kind::unquotedName, 5, signedIn)
            << u"on line 5, the name of the setting for whether you stay signed in has no quotes around it"_s;
        QTest::newRow("a setting's name in single quotes")
            << mistake(Kind::singleQuotedName, 5, focus)
            << u"on line 5, the name of the setting for the Focus version is written in single quotes, where double "_s
               u"quotes belong"_s;
        QTest::newRow("a name inside a setting in single quotes")
            << mistake(Kind::singleQuotedName, 13, frame, u"height"_s)
            << u"on line 13, the name \u201Cheight\u201D is written in single quotes, where double quotes belong"_s;
        QTest::newRow("a name inside a setting without quotes")
            << mistake(Kind::unquotedName, 13, frame, u"height"_s)
            << u"on line 13, the name \u201Cheight\u201D has no quotes around it"_s;
        // A known literal in the wrong case gets its lower-case spelling suggested; NULL becomes
        // "null".
        QTest::newRow("true with a capital")
            << mistake(Kind::unknownWord, 3, u"checkAppUpdates"_s, u"True"_s)
            << u"on line 3, \u201CTrue\u201D must be written in small letters, as \u201Ctrue\u201D"_s;
        QTest::newRow("NULL")
            << mistake(Kind::unknownWord, 3, focus, u"NULL"_s)
            << u"on line 3, \u201CNULL\u201D must be written in small letters, as \u201Cnull\u201D"_s;
        QTest::newRow("a text in single quotes")
            << mistake(Kind::singleQuotedText, 8, folders, u"/Volumes/Apps"_s, Loss::entry)
            << u"on line 8, \u201C/Volumes/Apps\u201D is written in single quotes, where double quotes belong"_s;
        // A word starting with a single quote is told to need double quotes, not just quotes.
        QTest::newRow("a single quote that does not pair up")
            << mistake(Kind::unknownWord, 3, focus, u"'sequoia"_s)
            << u"on line 3, \u201C'sequoia\u201D needs double quotes around it"_s;
        // The letters O in place of zeros make the word fail as a number.
        QTest::newRow("a number that is none")
            << mistake(Kind::unknownWord, 13, frame, u"7OO"_s)
            << u"on line 13, \u201C7OO\u201D is no number Quillmarten can read"_s;
        // A long word is shortened and ends in an ellipsis, and the %1 inside it passes through
        // unchanged.
        QTest::newRow("a long word, with %1 in it")
            << mistake(Kind::unknownWord, 8, folders, u"/Volumes/%1/Applications/Utilities/More Apps/Old"_s)
            << u"on line 8, \u201C/Volumes/%1/Applications/Utilities/More\u2026\u201D needs quotes around it"_s;
        QTest::newRow("a text without its closing quote")
            << mistake(Kind::unclosedText, 8, folders)
            << u"on line 8, the closing quote of a text is missing"_s;
        QTest::newRow("a text that is none")
            << mistake(Kind::unreadableText, 8, folders)
            << u"on line 8, a text holds a backslash or bytes that are no letters"_s;
        QTest::newRow("a line that is nothing")
            << mistake(Kind::unreadableLine, 4) << u"on line 4, Quillmarten couldn't make out a setting"_s;
        QTest::newRow("a value without a name")
            << mistake(Kind::missingName, 4) << u"on line 4, a value stands without a name"_s;
        QTest::newRow("a setting without a value")
            << mistake(Kind::missingValue, 4, updates)
            << u"on line 4, the setting for whether to check for app updates has no value"_s;
        QTest::newRow("a comment")
            << mistake(Kind::comment, 2)
            << u"on line 2, there is a comment, which the file's format doesn't allow"_s;
        QTest::newRow("something after the end")
            << mistake(Kind::textAfterEnd, 30)
            << u"on line 30, something follows the closing brace of the settings"_s;
        QTest::newRow("no settings at all")
            << mistake(Kind::notAnObject, 1)
            << u"the file doesn't hold settings as Quillmarten writes them, from line 1 on"_s;
    }

    // settingInWords is passed as the function that turns a member name into its phrase.
    void eachMistakeInWords()
    {
        QFETCH(JsonMistake, mistake);
        QFETCH(QString, words);

        // Compares the fragment alone, with no opening and no period.
        QCOMPARE(jsonMistakeText(mistake, &settingInWords), words);
    }

    // A hand edit as the window tells it: what is amiss, at its line, and what it cost.
    void eachHandEditInWords_data()
    {
        // Columns: the file's bytes, the expected first paragraph, and the expected third
        // paragraph.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("mistakes");
        QTest::addColumn<QString>("cost");

        // Three folders give a list with entries on separate lines; the file is produced by
        // settingsFileAsWritten, so the line numbers follow the writer's layout.
        QVariantMap settings = settingsAfterADetailWindow();
        settings.insert(u"sourceDirectories"_s,
                        QStringList{u"/Volumes/Mac/Applications"_s, u"/Volumes/Apps"_s, u"/home/me/Mac"_s});
        const QByteArray asWritten = settingsFileAsWritten(settings);
        // Finds each expected line number with lineOf in the file as written, rather than
        // hard-coding it.
        const auto line = [&](const QByteArray &needle) {
            return QString::number(lineOf(asWritten, needle));
        };
        const QString oneMistake = u"Your settings file has a mistake: "_s;
        const QString apps =
            u"\u201C/Volumes/Apps\u201D is written in single quotes, where double quotes belong"_s;

        // Single-quoting one folder drops just that entry, so the third paragraph names its line.
        QTest::newRow("a folder in single quotes")
            << replaced(asWritten, R"("/Volumes/Apps")", "'/Volumes/Apps'")
            << oneMistake + u"on line "_s + line("/Volumes/Apps") + u", "_s + apps + u"."_s
            << carried + u"Of the folders scanned for installed apps, the entry on line "_s +
                   line("/Volumes/Apps") + u" was left out; the others were carried over."_s;
        // settingsInUse is written with a single folder; dropping its only entry sends the folders
        // back to the defaults instead of reporting a left-out entry.
        const QByteArray oneFolder = settingsFileAsWritten(settingsInUse());
        QTest::newRow("the only folder in single quotes")
            << replaced(oneFolder, R"("/Volumes/Mac/Applications")", "'/Volumes/Mac/Applications'")
            << oneMistake + u"on line "_s + QString::number(lineOf(oneFolder, "/Volumes/Mac/Applications")) +
                   u", \u201C/Volumes/Mac/Applications\u201D is written in single quotes, where double quotes "_s
                   u"belong."_s
            << carried + foldersBack;
        // The names in single quotes are read as the names; their values in single quotes are not.
        const QByteArray singleQuoted =
            replaced(replaced(replaced(asWritten, R"("/Volumes/Apps")", "'/Volumes/Apps'"),
                              R"("sourceDirectories")", "'sourceDirectories'"),
                     R"("tableLens": "info")", "'tableLens': 'info'");
        // Four mistakes are listed in line order, two of them on the tableLens line: the
        // single-quoted names are still read, while the single-quoted values are not, so tableLens
        // loses its value and one folder entry is dropped.
        QTest::newRow("folders and the table's view in single quotes, names and all")
            << singleQuoted
            << u"Your settings file has 4 mistakes:\n\u2022 On line "_s + line("sourceDirectories") +
                   u", the name of the setting for the folders scanned for installed apps is written in single "_s
                   u"quotes, where double quotes belong.\n\u2022 On line "_s +
                   line("/Volumes/Apps") + u", "_s + apps + u".\n\u2022 On line "_s + line("tableLens") +
                   u", the name of the setting for the table's view (Compatibility or Info) is written in single "_s
                   u"quotes, where double quotes belong.\n\u2022 On line "_s +
                   line("tableLens") +
                   u", \u201Cinfo\u201D is written in single quotes, where double quotes belong."_s
            << carried + u"Of the folders scanned for installed apps, the entry on line "_s +
                   line("/Volumes/Apps") +
                   u" was left out; the others were carried over. These went back to their defaults: the table's "_s
                   u"view (Compatibility or Info)."_s;
        // A missing colon is read around and costs nothing, so the third paragraph is readAround.
        QTest::newRow("a colon left out after the update switch's name")
            << replaced(asWritten, R"("checkAppUpdates": )", R"("checkAppUpdates" )")
            << oneMistake + u"on line "_s + line("checkAppUpdates") +
                   u", a colon is missing after the name of the setting for whether to check for app updates."_s
            << readAround;
        QTest::newRow("the update switch's name without quotes")
            << replaced(asWritten, R"("checkAppUpdates": )", R"(checkAppUpdates: )")
            << oneMistake + u"on line "_s + line("checkAppUpdates") +
                   u", the name of the setting for whether to check for app updates has no quotes around it."_s
            << readAround;
        // An empty value loses checkAppUpdates, which is listed among the defaults by its phrase
        // and is not told as turned off.
        QTest::newRow("the update switch without a value")
            << replaced(asWritten, R"("checkAppUpdates": false)", R"("checkAppUpdates": )")
            << oneMistake + u"on line "_s + line("checkAppUpdates") +
                   u", the setting for whether to check for app updates has no value."_s
            << carried + u"These went back to their defaults: whether to check for app updates."_s;
        // "700" finds the line of the height key inside the main window's frame.
        QTest::newRow("a colon left out inside a window's place")
            << replaced(asWritten, R"("height": 700)", R"("height" 700)")
            << oneMistake + u"on line "_s + line("700") +
                   u", a colon is missing after \u201Cheight\u201D in the setting for the main window's position "_s
                   u"and size."_s
            << readAround;
    }

    // Writes the bytes to a temporary folder and lets the UserDefaults constructor read them;
    // unreadableAtStart must be set for the file to count as rejected.
    void eachHandEditInWords()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, mistakes);
        QFETCH(QString, cost);

        QTemporaryDir dir;
        const QString path = dir.filePath(u"settings.json"_s);
        QVERIFY(writeFile(path, text));
        const UserDefaults defaults(path);
        QVERIFY(defaults.unreadableAtStart());
        const QStringList paragraphs =
            unreadableSettingsMessage(*defaults.unreadableAtStart(), std::nullopt).split(u"\n\n"_s);
        QCOMPARE(paragraphs.size(), 3);
        QCOMPARE(paragraphs.at(0), mistakes);
        QCOMPARE(paragraphs.at(2), cost);
    }

    // The standalone unsaved message adds a paragraph giving the file's path after the usual
    // sentence.
    void unsavedMessage()
    {
        QCOMPARE(
            unsavedSettingsMessage(settingsPath, u"No space left on device"_s),
            u"Quillmarten can't save your settings (No space left on device), so changes you make now last "_s
            u"only until Quillmarten quits.\n\nThe settings file is at:\n"_s +
                settingsPath);
    }
};

// No application object is needed, since the tests only build strings and read a file.
QTEST_APPLESS_MAIN(TestSettingsFileText)
#include "tst_SettingsFileText.moc"
