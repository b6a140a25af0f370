#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QFileDevice;

namespace Quillmarten::WholeFile {

// Every file the program writes is written whole or not at all. A write that the disk cuts
// short (full, over quota, over the size limit) can still look complete to the caller: a
// buffered write reports success before anything reaches the disk, and a large one that stops
// half-way reports the bytes it wrote without an error. These functions check every step and
// say why one failed.

// Writes all of `bytes` to `file`, open for writing, and waits until they are on the disk.
// Gives the reason when any of it failed, nothing when all of it reached the disk.
std::optional<QString> write(QFileDevice &file, const QByteArray &bytes);

// Puts a file holding exactly `bytes` in place of the one at `path` in one step. When anything
// fails the file at `path` stays as it was, and the reason is given.
std::optional<QString> replace(const QString &path, const QByteArray &bytes);

// The one log line for a file that could not be saved: its name (not the folder, which names
// the user) and the reason.
QString failureLine(const QString &path, const QString &reason);

} // namespace Quillmarten::WholeFile
