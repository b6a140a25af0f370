#include "Platform/WholeFile.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <functional>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Quillmarten::WholeFile {

namespace {

QString systemReason(int code)
{
    return QString::fromStdString(std::generic_category().message(code));
}

QString deviceReason(const QFileDevice &file, const QString &fallback)
{
    const QString reason = file.errorString();
    // Qt says "Unknown error" when the failing call left no message of its own.
    if (file.error() == QFileDevice::NoError || reason.isEmpty() || reason == u"Unknown error")
        return fallback;
    return reason;
}

} // namespace

std::optional<QString> write(QFileDevice &file, const QByteArray &bytes)
{
    errno = 0;
    const qint64 written = file.write(bytes);
    // A write that stops part-way gives the bytes it wrote and no error; the call that failed
    // left its reason in errno.
    const int writeError = errno;
    if (written != bytes.size()) {
        const QString reason = writeError != 0 ? systemReason(writeError) : QStringLiteral("write cut short");
        return deviceReason(file, reason) +
               QStringLiteral(" (%1 of %2 bytes written)").arg(qMax<qint64>(written, 0)).arg(bytes.size());
    }
    // Buffered bytes meet the disk only here; a commit or close would not report this failure.
    errno = 0;
    if (!file.flush()) {
        const int flushError = errno;
        return deviceReason(file,
                            flushError != 0 ? systemReason(flushError) : QStringLiteral("write cut short"));
    }
    // Some file systems report a full disk only when the data is synced.
    const int descriptor = file.handle();
    if (descriptor >= 0 && ::fsync(descriptor) != 0 && errno != EINVAL)
        return systemReason(errno);
    return std::nullopt;
}

namespace {

// How many links a write follows before it takes them for a loop, as the system does.
constexpr int maxLinks = 40;
constexpr int nameAttempts = 16;

struct stat statusOf(const QByteArray &native, bool followLinks, int &error)
{
    struct stat status
    {
    };
    error = (followLinks ? ::stat(native.constData(), &status) : ::lstat(native.constData(), &status)) == 0
                ? 0
                : errno;
    return status;
}

// What the symbolic link at `native` leads to, looked at without opening it; none when `native`
// is no link. `error` says why what it leads to could not be looked at, such as that nothing is
// there.
std::optional<struct stat> linkTarget(const QByteArray &native, int &error)
{
    const struct stat here = statusOf(native, false, error);
    if (error != 0 || !S_ISLNK(here.st_mode)) {
        error = 0;
        return std::nullopt;
    }
    return statusOf(native, true, error);
}

bool leadsToFile(const std::optional<struct stat> &target, int error)
{
    return target && error == 0 && S_ISREG(target->st_mode);
}

// What a person is told of a link that leads to no regular file.
QString refusedLinkReason(const struct stat &target)
{
    if (S_ISDIR(target.st_mode))
        return QStringLiteral("Is a symbolic link to a folder");
    if (S_ISCHR(target.st_mode) || S_ISBLK(target.st_mode))
        return QStringLiteral("Is a symbolic link to a device");
    if (S_ISFIFO(target.st_mode))
        return QStringLiteral("Is a symbolic link to a FIFO");
    return QStringLiteral("Is a symbolic link to something that is not a regular file");
}

// The name the chain of links at `path` ends in, whether anything is there or not; none for a
// loop or a link that cannot be read. The names are joined as the system follows them, without
// tidying "..", which means something else after a link to a folder.
std::optional<QString> endOfLinks(const QString &path)
{
    QByteArray name = QFile::encodeName(path);
    for (int followed = 0; followed <= maxLinks; ++followed) {
        int error = 0;
        const struct stat status = statusOf(name, false, error);
        if (error != 0 || !S_ISLNK(status.st_mode))
            return QFile::decodeName(name);
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(name.constData(), target.data(), size_t(target.size()));
        if (length <= 0 || length >= target.size())
            return std::nullopt;
        target.truncate(length);
        if (target.startsWith('/')) {
            name = target;
        } else {
            const qsizetype slash = name.lastIndexOf('/');
            name = slash < 0 ? target : name.left(slash + 1) + target;
        }
    }
    return std::nullopt;
}

// Where the new file takes its place: `path`, or the end of the link there. Empty, with the
// reason in `refusal`, when nothing may be written.
QString placeFor(const QString &path, Owner owner, QString &refusal)
{
    int error = 0;
    const std::optional<struct stat> target = linkTarget(QFile::encodeName(path), error);
    if (!target)
        return path;
    const bool toFile = leadsToFile(target, error);
    // Only the person may point their file elsewhere; a link in the place of the program's own
    // file is never followed anywhere but to a file.
    if (!toFile && owner == Owner::program)
        return path;
    if (toFile || error == ENOENT) {
        if (std::optional<QString> end = endOfLinks(path))
            return *end;
        error = ELOOP;
    }
    refusal = error != 0 ? systemReason(error) : refusedLinkReason(*target);
    return {};
}

// Writes `bytes` to a new file beside `destination` and renames it over whatever has that name,
// a link included. An existing file keeps its permissions.
std::optional<QString> replaceAt(const QString &destination, const QByteArray &bytes,
                                 const std::function<bool()> &mayPutInPlace)
{
    const QByteArray native = QFile::encodeName(destination);
    int error = 0;
    const struct stat existing = statusOf(native, false, error);
    const bool replacesFile = error == 0 && S_ISREG(existing.st_mode);
    // A file the person made read-only stays as it is.
    if (replacesFile && ::access(native.constData(), W_OK) != 0)
        return systemReason(errno);

    QByteArray temporary;
    int descriptor = -1;
    for (int attempt = 0; attempt < nameAttempts && descriptor < 0; ++attempt) {
        temporary = native + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 16);
        // Readable by nobody else until it has the permissions of the file it replaces.
        descriptor = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            replacesFile ? 0600 : 0666);
        if (descriptor < 0 && errno != EEXIST)
            return systemReason(errno);
    }
    if (descriptor < 0)
        return QStringLiteral("could not be created");

    std::optional<QString> failure;
    {
        QFile file;
        if (!file.open(descriptor, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
            failure = deviceReason(file, QStringLiteral("could not be created"));
        else
            failure = write(file, bytes);
    }
    if (!failure && replacesFile && ::fchmod(descriptor, existing.st_mode & 07777) != 0)
        failure = systemReason(errno);
    if (::close(descriptor) != 0 && !failure)
        failure = systemReason(errno);
    if (!failure && mayPutInPlace && !mayPutInPlace())
        failure = QStringLiteral("changed while the new file was written");
    if (!failure && ::rename(temporary.constData(), native.constData()) != 0)
        failure = systemReason(errno);
    if (failure)
        ::unlink(temporary.constData());
    return failure;
}

} // namespace

std::optional<QString> replace(const QString &path, const QByteArray &bytes, Owner owner,
                               const std::function<bool()> &mayPutInPlace)
{
    QString refusal;
    const QString destination = placeFor(path, owner, refusal);
    if (destination.isEmpty())
        return refusal;
    return replaceAt(destination, bytes, mayPutInPlace);
}

std::optional<QString> replace(const QString &path, const QByteArray &bytes, Owner owner)
{
    return replace(path, bytes, owner, {});
}

bool isLinkToNoFile(const QString &path)
{
    int error = 0;
    const std::optional<struct stat> target = linkTarget(QFile::encodeName(path), error);
    return target && !leadsToFile(target, error);
}

QString failureLine(const QString &path, const QString &reason)
{
    return u"failed to save " + QFileInfo(path).fileName() + u": " + reason;
}

} // namespace Quillmarten::WholeFile
