#pragma once

#include "Platform/UserDefaults.h"

#include <QString>

namespace Quillmarten {

// Setting names beyond this many are summed up as a count.
inline constexpr qsizetype maxShownLostSettings = 8;

// What the window says once when the settings file could not be read at start: that it had a
// mistake and why, where the original is kept, that every setting still readable was carried
// over, which went back to their defaults, and that update checks stay off when their switch was
// lost. The path, the reason and the names come from the file: show them as plain text.
QString unreadableSettingsMessage(const UserDefaults::UnreadableFile &file);

} // namespace Quillmarten
