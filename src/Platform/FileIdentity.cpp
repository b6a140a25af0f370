/*
 * Looks up a path with stat() and packs its device, inode, size and last write and change times
 * into a FileIdentity, and writes one as colon-joined text and reads it back.
 */
#include "Platform/FileIdentity.h"

#include <QFile>
#include <QList>

#include <sys/stat.h>

namespace Quillmarten {

namespace {

qint64 nanoseconds(const timespec &time)
{
    // Seconds are scaled by a billion before the nanoseconds are added: 2 s and 5 ns give
    // 2000000005.
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

} // namespace

std::optional<FileIdentity> FileIdentity::of(const QString &path)
{
    struct stat status;
    // A path holding a NUL would be cut short at it in the encoded C string, so it is refused
    // instead of looking up a shorter path.
    if (path.isEmpty() || path.contains(QChar(u'\0')) ||
        ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
#ifdef Q_OS_DARWIN
    const timespec &modified = status.st_mtimespec;
    const timespec &changed = status.st_ctimespec;
#else
    const timespec &modified = status.st_mtim;
    const timespec &changed = status.st_ctim;
#endif
    return FileIdentity{quint64(status.st_dev), quint64(status.st_ino), qint64(status.st_size),
                        nanoseconds(modified), nanoseconds(changed)};
}

QString FileIdentity::toText() const
{
    return QStringLiteral("%1:%2:%3:%4:%5").arg(device).arg(inode).arg(size).arg(modified).arg(changed);
}

std::optional<FileIdentity> FileIdentity::fromText(QStringView text)
{
    const QList<QStringView> parts = text.split(u':');
    // Too few or too many fields, as in "1:2:3:4", give none.
    if (parts.size() != 5)
        return std::nullopt;
    bool ok[5] = {};
    FileIdentity identity{parts[0].toULongLong(&ok[0]), parts[1].toULongLong(&ok[1]),
                          parts[2].toLongLong(&ok[2]), parts[3].toLongLong(&ok[3]),
                          parts[4].toLongLong(&ok[4])};
    // Any field that does not parse, such as an empty one, gives none.
    for (const bool each : ok) {
        if (!each)
            return std::nullopt;
    }
    return identity;
}

} // namespace Quillmarten
