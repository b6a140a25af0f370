#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace Quillmarten {

// The program's cache files are best effort: a file that can't be read counts as empty, and a
// failed write leaves the previous file whole.
namespace CacheFile {

// Allocated bytes that follow the end of what `read` gives, for parsers that read in blocks past
// the end of their input instead of copying it into a buffer with such room.
inline constexpr qsizetype roomAfterEnd = 64;

// The file's bytes; empty when it is missing, unreadable or no regular file (what stands behind a
// link is never opened unless it is a regular file, so nothing here blocks). The array has at least
// `roomAfterEnd` bytes allocated after its end while it is not changed.
QByteArray read(const QString &path);
// The same for a file of at most `maxBytes` bytes; a longer one reads as empty, and beyond its
// measured length is never read.
QByteArray read(const QString &path, qint64 maxBytes);

// Replaces the file atomically; on failure the previous file stays as it was, and the reason
// is given. A symbolic link in its place is written through only to a regular file; any other
// link is replaced by the file (see WholeFile::Owner::program).
std::optional<QString> write(const QString &path, const QByteArray &bytes);

// A text that tells this version of the file from any other: its size and the times of its last
// write and last change, to the millisecond. A file written anew, or put in place by a rename,
// gets a new stamp. None when there is no file.
std::optional<QString> stamp(const QString &path);

} // namespace CacheFile

} // namespace Quillmarten
