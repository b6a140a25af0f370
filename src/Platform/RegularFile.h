#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

namespace Quillmarten::RegularFile {

// Why a file gave no content.
struct ReadFailure
{
    // Nothing is at the path, or a folder on the way is missing or is no folder: the file is
    // absent rather than broken.
    bool missing = false;
    // Short and plain, such as the system's "Permission denied" or "Is a directory".
    QString reason;

    bool operator==(const ReadFailure &) const = default;
};

// A descriptor open for reading on a regular file, closed with the object.
class Descriptor
{
public:
    Descriptor() = default;
    Descriptor(Descriptor &&other) noexcept;
    Descriptor &operator=(Descriptor &&other) noexcept;
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor();

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // The file's size when it was opened.
    qint64 size() const { return m_size; }
    // Hands the descriptor over to the caller, who closes it.
    int release();

private:
    friend Descriptor openDescriptor(const QString &path, ReadFailure &failure);

    int m_fd = -1;
    qint64 m_size = 0;
};

// Opens `path` for reading only when it is a regular file (symbolic links followed). Bundles
// come from anywhere on disk, and a FIFO or a device under a familiar name must never block
// or disturb the thread that inspects them, so the type is checked before the open, the open
// itself does not block, and the type is checked again on the opened descriptor. The
// descriptor is not open when any of that fails.
Descriptor openDescriptor(const QString &path);
// The same, saying in `failure` why the descriptor is not open.
Descriptor openDescriptor(const QString &path, ReadFailure &failure);

// Why what stands at `path` (symbolic links followed) is no regular file, such as "Is a
// directory", without opening it; none when it is a regular file or when nothing is there.
std::optional<QString> whyNotRegularFile(const QString &path);

// The same as an unbuffered QFile: read it in large pieces (RandomAccessReader does).
std::unique_ptr<QFile> open(const QString &path);

// The whole content of a regular file of at most `maxBytes` bytes; none when the file is not
// a regular file, cannot be read, or is larger.
std::optional<QByteArray> readAll(const QString &path, qint64 maxBytes);
// The same, saying why when there is no content.
std::variant<QByteArray, ReadFailure> read(const QString &path, qint64 maxBytes);

// The first `maxBytes` bytes of a regular file, or all of it when it is shorter; none when the
// file is not a regular file or cannot be read.
std::optional<QByteArray> readLeading(const QString &path, qint64 maxBytes);

} // namespace Quillmarten::RegularFile
