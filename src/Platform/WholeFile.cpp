#include "Platform/WholeFile.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <system_error>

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

std::optional<QString> replace(const QString &path, const QByteArray &bytes)
{
    // The saving file refuses a file that may not be written in words that name the user's
    // folders; the system's own say why, such as a read-only file system.
    if (QFileInfo::exists(path) && ::access(QFile::encodeName(path).constData(), W_OK) != 0)
        return systemReason(errno);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return deviceReason(file, QStringLiteral("could not be created"));
    if (std::optional<QString> failure = write(file, bytes)) {
        file.cancelWriting();
        return failure;
    }
    if (!file.commit())
        return deviceReason(file, QStringLiteral("could not be put in place"));
    return std::nullopt;
}

QString failureLine(const QString &path, const QString &reason)
{
    return u"failed to save " + QFileInfo(path).fileName() + u": " + reason;
}

} // namespace Quillmarten::WholeFile
