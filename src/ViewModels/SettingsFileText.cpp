#include "ViewModels/SettingsFileText.h"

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
    paragraphs.append(translated("Your settings file had a mistake, so Quillmarten couldn't read it (%1).")
                          .arg(file.reason));
    // The path on a line of its own, so that it can be copied.
    if (file.keptAt)
        paragraphs.append(translated("The original is kept, unchanged, at:\n%1").arg(*file.keptAt));
    else
        paragraphs.append(translated("It was left as it was, at:\n%1\nChanges to the settings will last only "
                                     "until Quillmarten quits.")
                              .arg(file.path));

    QStringList lost;
    for (const QString &name : file.lostNames) {
        if (!file.turnedOff.contains(name))
            lost.append(name);
    }
    if (lost.isEmpty() && !file.lostUnnamed && file.turnedOff.isEmpty()) {
        paragraphs.append(translated("Every setting in it was carried over."));
    } else {
        QStringList lines{translated("Every setting that could still be read was carried over.")};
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
        if (file.turnedOff.contains(UpdateCheckService::Dependencies::updatesSettingKey()))
            lines.append(
                translated("Checking your apps for updates is off, since that setting couldn't be read. "
                           "You can turn it on again in Settings."));
        paragraphs.append(lines.join(u' '));
    }
    return paragraphs.join(QStringLiteral("\n\n"));
}

} // namespace Quillmarten
