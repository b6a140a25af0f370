#pragma once

#include "Platform/MachOFile.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <optional>

namespace Quillmarten {

enum class MachOParts
{
    Architectures, // the headers only: enough for `MachOFile::cpuTypes`
    LoadCommands,  // also every image's load commands
};

// Reads the headers and load commands of a Mach-O executable: thin 32- and 64-bit images in
// either byte order, and fat files with 32- or 64-bit tables. Only the headers and the load
// commands are read, through bounded reads at checked offsets, never the whole file.
namespace MachOReader {

// Fat tables with more entries are not taken as Mach-O: the fat magic is also the magic of a
// Java class file, whose version numbers then read as a large entry count.
inline constexpr quint32 maxFatEntries = 16;
inline constexpr quint32 maxLoadCommands = 4096;
inline constexpr quint64 maxLoadCommandBytes = 16 * 1024 * 1024;

// None when the data is not a Mach-O file of a known form. A fat entry whose slice is empty,
// starts at 0 or reaches past the end is skipped; a truncated table yields the entries before
// the cut. A load-command walk stops at the first command that does not fit.
std::optional<MachOFile> read(QIODevice &device, MachOParts parts = MachOParts::LoadCommands);
std::optional<MachOFile> read(const QByteArray &bytes, MachOParts parts = MachOParts::LoadCommands);
// Reads a regular file only (see RegularFile::open).
std::optional<MachOFile> readFile(const QString &path, MachOParts parts = MachOParts::LoadCommands);

} // namespace MachOReader

} // namespace Quillmarten
