#include "Platform/CacheFile.h"

#include "Platform/LargePages.h"
#include "Platform/RegularFile.h"
#include "Platform/WholeFile.h"

#include <QFileInfo>

#include <cerrno>
#include <limits>

#include <unistd.h>

namespace Quillmarten::CacheFile {

QByteArray read(const QString &path)
{
    return read(path, std::numeric_limits<qsizetype>::max() - roomAfterEnd);
}

QByteArray read(const QString &path, qint64 maxBytes)
{
    // Only a regular file is ever opened: a link to a device would read without end, and one to
    // a FIFO would hold up the thread until someone wrote to it.
    const RegularFile::Descriptor descriptor = RegularFile::openDescriptor(path);
    if (!descriptor.isOpen())
        return {};
    const qint64 size = descriptor.size();
    if (size <= 0 || size > maxBytes)
        return {};
    // The catalog is tens of megabytes: read in one piece into pages that are new to the process,
    // it would otherwise spend most of its reading time in page faults.
    QByteArray bytes(qsizetype(size) + roomAfterEnd, Qt::Uninitialized);
    if (size_t(size) >= largePagesFrom)
        preferLargePages(bytes.constData(), size_t(size));
    faultInPages(bytes.data(), size_t(size));
    qint64 total = 0;
    while (total < size) {
        const ssize_t read = ::read(descriptor.fd(), bytes.data() + total, size_t(size - total));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return {};
        if (read == 0)
            break;
        total += read;
    }
    // Shortening keeps the allocation, and with it the room after the end.
    bytes.resize(qsizetype(total));
    return bytes;
}

std::optional<QString> write(const QString &path, const QByteArray &bytes)
{
    return WholeFile::replace(path, bytes, WholeFile::Owner::program);
}

std::optional<QString> stamp(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    return QStringLiteral("%1 %2 %3")
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch())
        .arg(info.metadataChangeTime().toMSecsSinceEpoch());
}

} // namespace Quillmarten::CacheFile
