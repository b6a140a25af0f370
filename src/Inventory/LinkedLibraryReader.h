#pragma once

#include "Platform/MachOFile.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QUrl>

namespace Quillmarten {

// The libraries an executable links against (LC_LOAD_DYLIB and LC_LOAD_WEAK_DYLIB), each as the
// last path component of its install name ("/usr/lib/libSystem.B.dylib" gives
// "libSystem.B.dylib"). Only 64-bit little-endian images count, thin or in a 32-bit fat table
// (the union over its slices); anything else, or anything unreadable, gives fewer names or none.
namespace LinkedLibraryReader {

QSet<QString> linkedLibraries(const MachOFile &file);
QSet<QString> linkedLibraries(const QByteArray &bytes);

} // namespace LinkedLibraryReader

// The linked libraries of the executable file at `executableURL`; reads its headers and load
// commands only, and only when it is a regular file.
QSet<QString> linkedLibraries(const QUrl &executableURL);

} // namespace Quillmarten
