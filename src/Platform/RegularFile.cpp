/*
 * Opens paths for reading only when they are regular files, through openDescriptor(): stat, a
 * non-blocking open, then fstat on the opened descriptor. Descriptor owns the resulting file
 * descriptor together with the size measured at opening. open() hands the descriptor to a QFile.
 * read() and readAll() read the whole file under a byte limit through readUpTo(), and
 * readLeading() reads only its beginning. Failures carry the system's error text, and `missing` is
 * set for ENOENT or ENOTDIR.
 */
#include "Platform/RegularFile.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Quillmarten::RegularFile {

// The source is left at -1, so its destructor does not close the descriptor it gave away.
Descriptor::Descriptor(Descriptor &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_size(other.m_size)
{}

Descriptor &Descriptor::operator=(Descriptor &&other) noexcept
{
    // Without this check, a self-move would close the descriptor and then keep the closed number.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_size = other.m_size;
    }
    return *this;
}

Descriptor::~Descriptor()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int Descriptor::release()
{
    return std::exchange(m_fd, -1);
}

namespace {

ReadFailure failureOf(int error)
{
    return ReadFailure{.missing = error == ENOENT || error == ENOTDIR, .reason = qt_error_string(error)};
}

ReadFailure notRegularFile(const struct stat &status)
{
    // A folder gets the system's "Is a directory" text; a FIFO, device or socket gets the plain
    // text below.
    if (S_ISDIR(status.st_mode))
        return failureOf(EISDIR);
    return ReadFailure{.missing = false, .reason = QStringLiteral("Not a regular file")};
}

} // namespace

std::optional<QString> whyNotRegularFile(const QString &path)
{
    struct stat status
    {
    };
    // An empty path, a path holding NUL, or a failed stat all give none, as a regular file does.
    // Only an existing entry of another type gets a reason.
    if (path.isEmpty() || path.contains(QChar(u'\0')) ||
        ::stat(QFile::encodeName(path).constData(), &status) != 0 || S_ISREG(status.st_mode))
        return std::nullopt;
    return notRegularFile(status).reason;
}

Descriptor openDescriptor(const QString &path)
{
    ReadFailure ignored;
    return openDescriptor(path, ignored);
}

Descriptor openDescriptor(const QString &path, ReadFailure &failure)
{
    Descriptor descriptor;
    // A NUL would cut the encoded C string short and name another file, so such a path is reported
    // as absent.
    if (path.isEmpty() || path.contains(QChar(u'\0'))) {
        failure = failureOf(ENOENT);
        return descriptor;
    }
    const QByteArray native = QFile::encodeName(path);

    struct stat status
    {
    };
    if (::stat(native.constData(), &status) != 0) {
        failure = failureOf(errno);
        return descriptor;
    }
    if (!S_ISREG(status.st_mode)) {
        failure = notRegularFile(status);
        return descriptor;
    }

    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        failure = failureOf(errno);
        return descriptor;
    }
    // The entry may have been swapped between stat() and open(). O_NONBLOCK changes nothing for
    // a regular file, so it may stay set.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        // When fstat fails, `status` still holds the regular type from stat(), so errno is
        // reported. Otherwise the entry's type changed.
        failure = S_ISREG(status.st_mode) ? failureOf(errno) : notRegularFile(status);
        ::close(fd);
        return descriptor;
    }
    descriptor.m_fd = fd;
    descriptor.m_size = status.st_size;
    return descriptor;
}

std::unique_ptr<QFile> open(const QString &path)
{
    Descriptor descriptor = openDescriptor(path);
    if (!descriptor.isOpen())
        return nullptr;
    auto file = std::make_unique<QFile>(path);
    // If QFile refuses, the Descriptor still owns the descriptor and closes it on return.
    if (!file->open(descriptor.fd(), QIODevice::ReadOnly | QIODevice::Unbuffered,
                    QFileDevice::AutoCloseHandle))
        return nullptr;
    // Released only once QFile has taken it, so the descriptor is closed exactly once.
    descriptor.release();
    return file;
}

namespace {

// Reads from the start of the file until its end or until `limit` bytes. The buffer starts at the
// measured size and grows only if the file does. `error` is the read's errno when it fails.
std::optional<QByteArray> readUpTo(const Descriptor &descriptor, qint64 limit, int &error)
{
    // For a file of 10 bytes and a limit of 101, the capacity is 11. One read returns 10, fewer
    // than asked, and the loop stops. If the file has grown to 30, the reads fill 11, then 22,
    // then stop at 30 within 44.
    qint64 capacity = std::min(descriptor.size() + 1, limit);
    QByteArray bytes(capacity, Qt::Uninitialized);
    qint64 used = 0;
    while (true) {
        if (used == capacity) {
            // A full buffer at the limit ends the read; read() then sees more than maxBytes.
            if (capacity >= limit)
                break;
            capacity = std::min(capacity * 2, limit);
            bytes.resize(capacity);
        }
        const ssize_t count = ::read(descriptor.fd(), bytes.data() + used, size_t(capacity - used));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            error = errno;
            return std::nullopt;
        }
        if (count == 0)
            break;
        used += count;
        // A regular file delivers less than asked only at its end.
        if (used < capacity)
            break;
    }
    bytes.truncate(used);
    return bytes;
}

} // namespace

std::optional<QByteArray> readAll(const QString &path, qint64 maxBytes)
{
    std::variant<QByteArray, ReadFailure> content = read(path, maxBytes);
    if (QByteArray *bytes = std::get_if<QByteArray>(&content))
        return std::move(*bytes);
    return std::nullopt;
}

std::variant<QByteArray, ReadFailure> read(const QString &path, qint64 maxBytes)
{
    ReadFailure failure;
    const Descriptor descriptor = openDescriptor(path, failure);
    if (!descriptor.isOpen())
        return failure;
    if (descriptor.size() > maxBytes)
        return failureOf(EFBIG);
    // One byte past the limit is enough to notice a file that has grown too large since it was
    // measured.
    const qint64 limit = maxBytes < std::numeric_limits<qint64>::max() ? maxBytes + 1 : maxBytes;
    int error = 0;
    std::optional<QByteArray> bytes = readUpTo(descriptor, limit, error);
    if (!bytes)
        return failureOf(error);
    if (bytes->size() > maxBytes)
        return failureOf(EFBIG);
    return std::move(*bytes);
}

std::optional<QByteArray> readLeading(const QString &path, qint64 maxBytes)
{
    const Descriptor descriptor = openDescriptor(path);
    if (!descriptor.isOpen())
        return std::nullopt;
    int error = 0;
    // A negative maxBytes becomes 0, giving an empty capacity and an empty result without reading.
    // The read's errno is dropped; a failed read gives none.
    return readUpTo(descriptor, std::max<qint64>(maxBytes, 0), error);
}

} // namespace Quillmarten::RegularFile
