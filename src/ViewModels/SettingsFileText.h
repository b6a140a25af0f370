#pragma once

#include "Platform/UserDefaults.h"

#include <QString>

#include <optional>

namespace Quillmarten {

// Setting names beyond this many are summed up as a count.
inline constexpr qsizetype maxShownLostSettings = 8;

// A setting of the settings file in words the user knows from the windows; a name the program
// does not use, in quotes as the file has it.
QString settingInWords(const QString &name);

// What the window says once when the settings file could not be read, at the start or when a hand
// edit was read while the program ran: each mistake in a person's words at its line (or that the
// file was cut short and where, or could not be read at all), where the original is kept, what
// was carried over, which settings went back to their defaults or, while the program ran, kept
// the values in use (in words, the source folders in words of their own), which entries of a list
// were left out, that update checks stay off when their switch was lost, and, with
// `saveFailure`, that the settings cannot be saved and why. The path, the reasons and the words
// come from the file: show them as plain text.
QString unreadableSettingsMessage(const UserDefaults::UnreadableFile &file,
                                  const std::optional<QString> &saveFailure);

// What the window says once when the settings file at `path` cannot be saved, for `reason`:
// changes made now last only until the program quits. Show it as plain text.
QString unsavedSettingsMessage(const QString &path, const QString &reason);

} // namespace Quillmarten
