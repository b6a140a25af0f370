#include "Platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Quillmarten::RegularFile {

std::unique_ptr<QFile> open(const QString &path)
{
    if (path.isEmpty() || path.contains(QChar(u'\0')))
        return nullptr;
    const QByteArray native = QFile::encodeName(path);

    struct stat before
    {
    };
    if (::stat(native.constData(), &before) != 0 || !S_ISREG(before.st_mode))
        return nullptr;

    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // The entry may have been swapped between stat() and open().
    struct stat after
    {
    };
    if (::fstat(fd, &after) != 0 || !S_ISREG(after.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

    auto file = std::make_unique<QFile>(path);
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

std::optional<QByteArray> readAll(const QString &path, qint64 maxBytes)
{
    const auto file = open(path);
    if (!file || file->size() > maxBytes)
        return std::nullopt;
    QByteArray bytes = file->read(maxBytes + 1);
    if (bytes.size() > maxBytes || file->error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace Quillmarten::RegularFile
