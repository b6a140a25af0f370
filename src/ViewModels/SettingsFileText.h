#pragma once

#include "Platform/UserDefaults.h"

#include <QString>

namespace Quillmarten {

// Setting names beyond this many are summed up as a count.
inline constexpr qsizetype maxShownLostSettings = 8;

// What the window says once when the settings file could not be read at start: that it had a
// mistake and why, or that it was cut short and where it ends, where the original is kept, what
// was carried over, which settings went back to their defaults (the source folders in words of
// their own), and that update checks stay off when their switch was lost. The path, the reason
// and the names come from the file: show them as plain text.
QString unreadableSettingsMessage(const UserDefaults::UnreadableFile &file);

} // namespace Quillmarten
