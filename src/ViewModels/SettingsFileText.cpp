/*
 * Builds the plain-text messages shown when the settings file can't be read or can't be saved.
 * unreadableSettingsMessage puts its paragraphs in a fixed order: the mistakes or the reason the
 * file couldn't be read, where the file now is, what was carried over or lost, and then any save
 * failure. Each helper in the anonymous namespace supplies one of those pieces. settingInWords
 * turns stored key names into the phrases the windows use, and falls back to the key in quotes.
 */
#include "ViewModels/SettingsFileText.h"

#include "Backend/AnalyticsStore.h"
#include "Inventory/SourceDirectoryStore.h"
#include "Platform/AuthClient.h"
#include "Updates/UpdateCheckService.h"
#include "ViewModels/AppListViewModel.h"
#include "ViewModels/WindowFrames.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>

namespace Quillmarten {

namespace {

// Every string of these messages passes through here, so they all share the one translation
// context "SettingsFileText".
QString translated(const char *text)
{
    return QCoreApplication::translate("SettingsFileText", text);
}

// Shared by both public messages; the failure reason goes in at %1.
QString savedNotText(const QString &reason)
{
    return translated("Quillmarten can't save your settings (%1), so changes you make now last only until "
                      "Quillmarten quits.")
        .arg(reason);
}

// Mistakes beyond this many are summed up as a count.
constexpr qsizetype maxShownMistakes = 6;

// Capitalizes the first character and adds a full stop, so "missing comma" becomes "Missing
// comma.". Empty text stays empty, so no lone "." is ever added.
QString sentence(const QString &text)
{
    return text.isEmpty() ? text : text.at(0).toUpper() + text.mid(1) + u'.';
}

// What is amiss in the file, each mistake at its line.
QString mistakesText(const QList<JsonMistake> &mistakes)
{
    // An endsEarly mistake is taken out as the cut point rather than listed; if there are several,
    // the last one is kept because cut is overwritten each time. Every other mistake is told.
    QList<JsonMistake> told;
    std::optional<JsonMistake> cut;
    for (const JsonMistake &mistake : mistakes) {
        if (mistake.kind == JsonMistake::Kind::endsEarly)
            cut = mistake;
        else
            told.append(mistake);
    }
    QStringList paragraphs;
    // The cut comes first, so the "It also has" wording that follows refers back to it.
    if (cut)
        paragraphs.append(
            translated(
                "Your settings file was cut short: it ends in the middle of line %1, and whatever came "
                "after is lost.")
                .arg(cut->line));
    // A single mistake is told inside one sentence; two or more become a bulleted list, one bullet
    // per line.
    if (told.size() == 1) {
        paragraphs.append((cut ? translated("It also has a mistake: %1.")
                               : translated("Your settings file has a mistake: %1."))
                              .arg(jsonMistakeText(told.constFirst(), &settingInWords)));
    } else if (!told.isEmpty()) {
        QStringList lines{cut ? translated("It also has %1 mistakes:").arg(told.size())
                              : translated("Your settings file has %1 mistakes:").arg(told.size())};
        // With 9 mistakes, 6 bullets are shown and then "and 3 more.".
        for (qsizetype i = 0; i < std::min(told.size(), maxShownMistakes); ++i)
            lines.append(u"\u2022 " + sentence(jsonMistakeText(told.at(i), &settingInWords)));
        if (told.size() > maxShownMistakes)
            lines.append(u"\u2022 " + translated("and %1 more.").arg(told.size() - maxShownMistakes));
        paragraphs.append(lines.join(u'\n'));
    }
    // Parts within the mistakes text are joined by single newlines; the caller puts blank lines
    // between its own paragraphs.
    return paragraphs.join(u'\n');
}

// The lines of the entries left out of each list, by the list's name, in the order of the file.
QList<std::pair<QString, QList<qsizetype>>> entriesLeftOut(const QList<JsonMistake> &mistakes)
{
    // A list of pairs rather than a map, so the lists keep the order in which each list's first
    // left-out entry appears. Only mistakes that lost a whole entry and name their member are
    // counted. A line repeated for the same member is recorded once.
    QList<std::pair<QString, QList<qsizetype>>> lists;
    for (const JsonMistake &mistake : mistakes) {
        if (mistake.loss != JsonMistake::Loss::entry || !mistake.member)
            continue;
        auto list = std::find_if(lists.begin(), lists.end(),
                                 [&](const auto &known) { return known.first == *mistake.member; });
        // insert returns an iterator to the new pair, so the line below fills it in place.
        if (list == lists.end())
            list = lists.insert(lists.end(), {*mistake.member, {}});
        if (!list->second.contains(mistake.line))
            list->second.append(mistake.line);
    }
    return lists;
}

QString entriesLeftOutText(const QString &member, const QList<qsizetype> &lines)
{
    if (lines.size() == 1)
        return translated("Of %1, the entry on line %2 was left out; the others were carried over.")
            .arg(settingInWords(member), QString::number(lines.constFirst()));
    QStringList numbers;
    for (const qsizetype line : lines)
        numbers.append(QString::number(line));
    const QString last = numbers.takeLast();
    return translated("Of %1, the entries on lines %2 and %3 were left out; the others were carried over.")
        .arg(settingInWords(member), numbers.join(QStringLiteral(", ")), last);
}

} // namespace

// Known keys come from the classes that own those settings, so a renamed key still finds its
// phrase. The table is scanned in order; the first matching key wins.
QString settingInWords(const QString &name)
{
    const std::pair<QString, const char *> words[] = {
        {UserDefaultsAnalyticsStore::installIDKey(), "the anonymous identifier of this installation"},
        {UserDefaultsAnalyticsStore::firstLaunchRecordedKey(),
         "the note that this installation's first launch was counted"},
        {UserDefaultsAnalyticsStore::reportedOSKeysKey(),
         "the macOS releases this installation was already counted for"},
        {UserDefaultsAnalyticsStore::reportedAppVersionsKey(),
         "the Quillmarten versions this installation was already counted for"},
        {UpdateCheckService::Dependencies::updatesSettingKey(), "whether to check for app updates"},
        {SourceDirectoryStore::settingsKey(), "the folders scanned for installed apps"},
        {AppListViewModel::focusKeySetting(), "the Focus version"},
        {AppListViewModel::lensSetting(), "the table's view (Compatibility or Info)"},
        {WindowFrames::settingsKey(WindowKind::main), "the main window's position and size"},
        {WindowFrames::settingsKey(WindowKind::detail), "the App Details window's position and size"},
        {WindowFrames::settingsKey(WindowKind::settings), "the Settings window's position and size"},
        {AuthClient::rememberedSessionKey.toString(), "whether you stay signed in"},
    };
    for (const auto &[key, text] : words) {
        if (key == name)
            return translated(text);
    }
    // A name not in the table is shown as it stands, between curly quotes.
    return translated("\u201C%1\u201D").arg(name);
}

QString unreadableSettingsMessage(const UserDefaults::UnreadableFile &file,
                                  const std::optional<QString> &saveFailure)
{
    QStringList paragraphs;
    // Mistakes are described only when the file was opened and parsing reported some; otherwise
    // the read failure and its reason are given.
    if (!file.unopened && !file.mistakes.isEmpty())
        paragraphs.append(mistakesText(file.mistakes));
    else
        paragraphs.append(translated("Quillmarten couldn't read your settings file (%1).").arg(file.reason));
    // The path on a line of its own, so that it can be copied.
    if (file.keptAt)
        paragraphs.append(translated("The original is kept, unchanged, at:\n%1").arg(*file.keptAt));
    else
        paragraphs.append(translated("It was left as it was, at:\n%1").arg(file.path));

    // The folders are said in words of their own: without them the window lists other apps, or
    // none.
    const QString folders = SourceDirectoryStore::settingsKey();
    // The source folders are kept out of the list of lost names and get a sentence of their own
    // when mayHaveLost says they may be gone. Names in turnedOff are also kept out of that list.
    const bool foldersLost = file.mayHaveLost(folders);
    QStringList lost;
    for (const QString &name : file.lostNames) {
        if (!file.turnedOff.contains(name) && name != folders)
            lost.append(settingInWords(name));
    }
    const QList<std::pair<QString, QList<qsizetype>>> entries = entriesLeftOut(file.mistakes);
    // When nothing was lost or left out, the message ends with one reassuring sentence, singular
    // or plural by the number of mistakes.
    if (lost.isEmpty() && !file.lostUnnamed && file.turnedOff.isEmpty() && !file.endsEarlyAt &&
        !foldersLost && entries.isEmpty()) {
        paragraphs.append(file.mistakes.size() == 1
                              ? translated("Quillmarten read the file around the mistake, and every setting "
                                           "in it was carried over.")
                              : translated("Quillmarten read the file around the mistakes, and every setting "
                                           "in it was carried over."));
    } else {
        // Otherwise the sentences form one paragraph joined by spaces. It starts with what
        // survived: nothing if the file was never opened, the part before the cut if it ends
        // early, and otherwise everything still readable.
        QStringList lines{
            file.unopened
                ? translated("None of its settings could be read, so they start from their defaults.")
            : file.endsEarlyAt
                ? translated("The settings that stood whole before that point were carried over.")
                : translated("Every setting that could still be read was carried over.")};
        for (const auto &[member, at] : entries)
            lines.append(entriesLeftOutText(member, at));
        if (!lost.isEmpty()) {
            // With 11 lost names, the first 8 are listed and then "and 3 more".
            QString names = QStringList(lost.mid(0, maxShownLostSettings)).join(QStringLiteral(", "));
            if (lost.size() > maxShownLostSettings)
                names = translated("%1 and %2 more")
                            .arg(names, QString::number(lost.size() - maxShownLostSettings));
            // While the program runs, lost settings keep their values in use instead of going back
            // to their defaults, so the wording changes.
            lines.append(file.whileRunning ? translated("These keep the values they had: %1.").arg(names)
                                           : translated("These went back to their defaults: %1.").arg(names));
        }
        // Skipped when the file was never opened, because the first sentence already says nothing
        // could be read.
        if (file.lostUnnamed && !file.unopened)
            lines.append(
                file.whileRunning
                    ? translated("Any setting in a part of the file that couldn't be read keeps the "
                                 "value it had.")
                    : translated("Any setting in a part of the file that couldn't be read went back to "
                                 "its default."));
        if (foldersLost)
            lines.append(
                file.whileRunning
                    ? translated("The folders scanned for installed apps stay as they were.")
                    : translated("The folders scanned for installed apps went back to the defaults."));
        // Of the turned-off settings, only the update switch gets a sentence, telling how to turn
        // it on again.
        if (file.turnedOff.contains(UpdateCheckService::Dependencies::updatesSettingKey()))
            lines.append(
                translated("Checking your apps for updates is off, since that setting couldn't be read. "
                           "You can turn it on again in Settings."));
        paragraphs.append(lines.join(u' '));
    }
    // A save failure always comes last, after what happened to the file.
    if (saveFailure)
        paragraphs.append(savedNotText(*saveFailure));
    // Paragraphs are separated by blank lines.
    return paragraphs.join(QStringLiteral("\n\n"));
}

// The save-failure text, then the path on a line of its own.
QString unsavedSettingsMessage(const QString &path, const QString &reason)
{
    return savedNotText(reason) + u"\n\n" + translated("The settings file is at:\n%1").arg(path);
}

} // namespace Quillmarten
