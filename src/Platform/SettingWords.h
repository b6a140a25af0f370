#pragma once

#include <QString>

namespace Quillmarten {

// How the log names a setting of the settings file: in the words the windows use for it, which
// only the layers above this one know. The program hands them down at its start, before the
// settings are first read; until then, and in a tool that never does, a setting is named in
// quotes as the file names it.
using SettingWords = QString (*)(const QString &name);
void nameSettingsInTheLogBy(SettingWords words);
QString settingInLogWords(const QString &name);

} // namespace Quillmarten
