#include "ViewModels/SettingsFileText.h"

#include "Inventory/SourceDirectoryStore.h"
#include "Updates/UpdateCheckService.h"

#include <QCoreApplication>
#include <QStringList>

namespace Quillmarten {

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("SettingsFileText", text);
}

} // namespace

QString unreadableSettingsMessage(const UserDefaults::UnreadableFile &file)
{
    QStringList paragraphs;
    if (file.endsEarlyAt)
        paragraphs.append(
            translated("Your settings file was cut short: the file ends early at byte %1, and what "
                       "came after is lost.")
                .arg(*file.endsEarlyAt));
    else
        paragraphs.append(
            translated("Your settings file had a mistake, so Quillmarten couldn't read it (%1).")
                .arg(file.reason));
    // The path on a line of its own, so that it can be copied.
    if (file.keptAt)
        paragraphs.append(translated("The original is kept, unchanged, at:\n%1").arg(*file.keptAt));
    else
        paragraphs.append(translated("It was left as it was, at:\n%1\nChanges to the settings will last only "
                                     "until Quillmarten quits.")
                              .arg(file.path));

    // The folders are said in words of their own: without them the window lists other apps, or
    // none.
    const QString folders = SourceDirectoryStore::settingsKey();
    const bool foldersLost = file.mayHaveLost(folders);
    QStringList lost;
    for (const QString &name : file.lostNames) {
        if (!file.turnedOff.contains(name) && name != folders)
            lost.append(name);
    }
    if (lost.isEmpty() && !file.lostUnnamed && file.turnedOff.isEmpty() && !file.endsEarlyAt &&
        !foldersLost) {
        paragraphs.append(translated("Every setting in it was carried over."));
    } else {
        QStringList lines{
            file.endsEarlyAt
                ? translated("The settings that stood whole before that point were carried over.")
                : translated("Every setting that could still be read was carried over.")};
        if (!lost.isEmpty()) {
            QString names = QStringList(lost.mid(0, maxShownLostSettings)).join(QStringLiteral(", "));
            if (lost.size() > maxShownLostSettings)
                names = translated("%1 and %2 more")
                            .arg(names, QString::number(lost.size() - maxShownLostSettings));
            lines.append(translated("These went back to their defaults: %1.").arg(names));
        }
        if (file.lostUnnamed)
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
    return paragraphs.join(QStringLiteral("\n\n"));
}

} // namespace Quillmarten
