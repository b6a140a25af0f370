#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>
#include <optional>

namespace Quillmarten::RegularFile {

// Opens `path` for reading only when it is a regular file (symbolic links followed). Bundles
// come from anywhere on disk, and a FIFO or a device under a familiar name must never block
// or disturb the thread that inspects them, so the type is checked before the open, the open
// itself does not block, and the type is checked again on the opened descriptor.
std::unique_ptr<QFile> open(const QString &path);

// The whole content of a regular file of at most `maxBytes` bytes; none when the file is not
// a regular file, cannot be read, or is larger.
std::optional<QByteArray> readAll(const QString &path, qint64 maxBytes);

} // namespace Quillmarten::RegularFile
