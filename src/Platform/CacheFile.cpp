#include "Platform/CacheFile.h"

#include "Platform/LargePages.h"
#include "Platform/WholeFile.h"

#include <QFile>
#include <QFileInfo>

#include <limits>

namespace Quillmarten::CacheFile {

QByteArray read(const QString &path)
{
    return read(path, std::numeric_limits<qsizetype>::max() - roomAfterEnd);
}

QByteArray read(const QString &path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    const qint64 size = file.size();
    if (size > maxBytes)
        return {};
    // Only a regular file tells its length; anything else is read as it comes.
    if (size <= 0) {
        QByteArray bytes;
        QByteArray chunk(64 * 1024, Qt::Uninitialized);
        qint64 read = 0;
        while ((read = file.read(chunk.data(), chunk.size())) > 0) {
            if (read > maxBytes - bytes.size())
                return {};
            bytes.append(chunk.constData(), qsizetype(read));
        }
        return bytes;
    }
    // The catalog is tens of megabytes: read in one piece into pages that are new to the process,
    // it would otherwise spend most of its reading time in page faults.
    QByteArray bytes(qsizetype(size) + roomAfterEnd, Qt::Uninitialized);
    if (size_t(size) >= largePagesFrom)
        preferLargePages(bytes.constData(), size_t(size));
    faultInPages(bytes.data(), size_t(size));
    qint64 total = 0;
    while (total < size) {
        const qint64 read = file.read(bytes.data() + total, size - total);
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
    return WholeFile::replace(path, bytes);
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
