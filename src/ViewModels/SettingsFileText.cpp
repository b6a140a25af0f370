#include "ViewModels/SettingsFileText.h"

#include "Backend/AnalyticsStore.h"
#include "Inventory/SourceDirectoryStore.h"
#include "Platform/AuthClient.h"
#include "Updates/UpdateCheckService.h"
#include "ViewModels/AppListViewModel.h"
#include "ViewModels/WindowFrames.h"

#include <QCoreApplication>
#include <QStringList>

namespace Quillmarten {

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("SettingsFileText", text);
}

QString savedNotText(const QString &reason)
{
    return translated("Quillmarten can't save your settings (%1), so changes you make now last only until "
                      "Quillmarten quits.")
        .arg(reason);
}

QString braceMistakesText(const QList<BraceMistake> &mistakes)
{
    const QString first = braceMistakeText(mistakes.constFirst(), &settingInWords);
    if (mistakes.size() == 1)
        return first;
    QStringList bytes;
    for (qsizetype i = 1; i < mistakes.size(); ++i)
        bytes.append(QString::number(mistakes.at(i).at));
    return translated("%1 (and more braces or brackets are amiss at bytes %2)")
        .arg(first, bytes.join(QStringLiteral(", ")));
}

} // namespace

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
    return translated("\u201C%1\u201D").arg(name);
}

QString unreadableSettingsMessage(const UserDefaults::UnreadableFile &file,
                                  const std::optional<QString> &saveFailure)
{
    QStringList paragraphs;
    if (file.endsEarlyAt)
        paragraphs.append(
            translated("Your settings file was cut short: the file ends early at byte %1, and what "
                       "came after is lost.")
                .arg(*file.endsEarlyAt));
    else if (file.unopened)
        paragraphs.append(translated("Quillmarten couldn't read your settings file (%1).").arg(file.reason));
    else if (!file.braceMistakes.isEmpty())
        paragraphs.append(
            translated("Your settings file had a mistake, so Quillmarten couldn't read it as it "
                       "stood: %1.")
                .arg(braceMistakesText(file.braceMistakes)));
    else
        paragraphs.append(
            translated("Your settings file had a mistake, so Quillmarten couldn't read it (%1).")
                .arg(file.reason));
    // The path on a line of its own, so that it can be copied.
    if (file.keptAt)
        paragraphs.append(translated("The original is kept, unchanged, at:\n%1").arg(*file.keptAt));
    else
        paragraphs.append(translated("It was left as it was, at:\n%1").arg(file.path));

    // The folders are said in words of their own: without them the window lists other apps, or
    // none.
    const QString folders = SourceDirectoryStore::settingsKey();
    const bool foldersLost = file.mayHaveLost(folders);
    QStringList lost;
    for (const QString &name : file.lostNames) {
        if (!file.turnedOff.contains(name) && name != folders)
            lost.append(settingInWords(name));
    }
    if (lost.isEmpty() && !file.lostUnnamed && file.turnedOff.isEmpty() && !file.endsEarlyAt &&
        !foldersLost) {
        paragraphs.append(translated("Every setting in it was carried over."));
    } else {
        QStringList lines{
            file.unopened
                ? translated("None of its settings could be read, so they start from their defaults.")
            : file.endsEarlyAt
                ? translated("The settings that stood whole before that point were carried over.")
                : translated("Every setting that could still be read was carried over.")};
        if (!lost.isEmpty()) {
            QString names = QStringList(lost.mid(0, maxShownLostSettings)).join(QStringLiteral(", "));
            if (lost.size() > maxShownLostSettings)
                names = translated("%1 and %2 more")
                            .arg(names, QString::number(lost.size() - maxShownLostSettings));
            lines.append(translated("These went back to their defaults: %1.").arg(names));
        }
        if (file.lostUnnamed && !file.unopened)
            lines.append(
                translated("Any setting in a part of the file that couldn't be read went back to its "
                           "default."));
        if (foldersLost)
            lines.append(translated("The folders scanned for installed apps went back to the defaults."));
        if (file.turnedOff.contains(UpdateCheckService::Dependencies::updatesSettingKey()))
            lines.append(
                translated("Checking your apps for updates is off, since that setting couldn't be read. "
                           "You can turn it on again in Settings."));
        paragraphs.append(lines.join(u' '));
    }
    if (saveFailure)
        paragraphs.append(savedNotText(*saveFailure));
    return paragraphs.join(QStringLiteral("\n\n"));
}

QString unsavedSettingsMessage(const QString &path, const QString &reason)
{
    return savedNotText(reason) + u"\n\n" + translated("The settings file is at:\n%1").arg(path);
}

} // namespace Quillmarten
