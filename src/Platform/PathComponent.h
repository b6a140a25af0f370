#pragma once

#include <QString>

namespace Quillmarten {

// True for a name that stays inside the folder it is appended to: not empty, not "." or "..",
// and holding neither "/" nor a NUL (which would end the path early at the system's interface).
// Names read from a bundle's own files must pass before they become part of a path.
bool isPlainFileName(const QString &name);

} // namespace Quillmarten
