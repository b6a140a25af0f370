#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace Quillmarten {

// What a symbolic link at a file's place leads to, in tests of code that must follow a link only
// to a regular file.
enum class LinkTarget
{
    device,
    fifo,
    folder,
    regularFile,
    nothing,
};

// Hands `write` a symbolic link to a FIFO in a folder of its own, and tells whether the FIFO stood
// as it was afterwards and was not waited for. A write that would open or replace what a link
// leads to shows here, on the FIFO, before a test names a real device behind a link.
bool leavesALinkedFifoAlone(const std::function<void(const QString &link)> &write);

// Puts what `target` names at `path`: a FIFO, a folder, a file holding `content`, or nothing. The
// device is "/dev/null", named only once `write` has left a linked FIFO alone. Gives what a link
// should lead to (`path`, or the device); none when it could not be made, or when the write
// disturbed the FIFO.
std::optional<QString> makeLinkTarget(LinkTarget target, const QString &path, const QByteArray &content,
                                      const std::function<void(const QString &link)> &write);

} // namespace Quillmarten
