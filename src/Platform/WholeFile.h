#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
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

// Whose file a write replaces, which decides where a symbolic link in its place may lead it. A
// write follows a link only to a regular file: the link stays and that file gets the new bytes.
// Anything else behind a link (a folder, a device, a FIFO, nothing at all, a loop) is never
// opened, and never replaced either: a write that went beside it and renamed over it would put a
// file in the place of a device that every other program uses.
enum class Owner
{
    // A file the person owns (the settings, a report saved where they chose): they may have put a
    // link there on purpose. A link to a file that is not there yet is written through and makes
    // that file; a link to anything else that is no regular file is refused with the reason, and
    // nothing is written.
    person,
    // A file of the program's own (a cache, the log): a link that leads to no regular file, or to
    // nothing, is replaced by a file of its own.
    program,
};

// Puts a file holding exactly `bytes` in place of the one at `path` in one step, following a
// symbolic link there as `owner` says. When anything fails (or the link is refused) the file at
// `path` stays as it was, and the reason is given. Opens nothing but the new file.
std::optional<QString> replace(const QString &path, const QByteArray &bytes, Owner owner);
// The same, asking `mayPutInPlace` once the new file is whole on the disk, just before it takes
// the old one's place: when it says no, nothing is replaced, and a reason is given.
std::optional<QString> replace(const QString &path, const QByteArray &bytes, Owner owner,
                               const std::function<bool()> &mayPutInPlace);

// Whether `path` is a symbolic link that leads to no regular file: to a folder, a device, a FIFO,
// nothing, or round in a loop. Opens nothing.
bool isLinkToNoFile(const QString &path);

// The one log line for a file that could not be saved: its name (not the folder, which names
// the user) and the reason.
QString failureLine(const QString &path, const QString &reason);

} // namespace Quillmarten::WholeFile
