/*
 * Makes what a test's symbolic link leads to, and checks a write routine on a linked FIFO before
 * offering it a real device. makeLinkTarget creates a FIFO, folder or file at the given path. For
 * the device it first calls leavesALinkedFifoAlone, which gives the write a link into a temporary
 * folder and compares the FIFO's identity and the time taken before and after the write.
 */
#include "LinkTargets.h"

#include "PipeRelease.h"
#include "Platform/FileIdentity.h"
#include "TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace Quillmarten {

bool leavesALinkedFifoAlone(const std::function<void(const QString &link)> &write)
{
    QTemporaryDir folder;
    const QString fifo = folder.filePath(QStringLiteral("fifo"));
    const QString link = folder.filePath(QStringLiteral("link"));
    if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0 || !QFile::link(fifo, link))
        return false;
    const std::optional<FileIdentity> before = FileIdentity::of(fifo);
    QElapsedTimer timer;
    timer.start();
    {
        // Kept alive for exactly the span of the write, and destroyed right after it.
        const PipeRelease release(fifo);
        write(link);
    }
    // Two seconds or more counts as having waited on the FIFO; having no identity before the write
    // also fails.
    return timer.elapsed() < 2000 && before && FileIdentity::of(fifo) == before;
}

std::optional<QString> makeLinkTarget(LinkTarget target, const QString &path, const QByteArray &content,
                                      const std::function<void(const QString &link)> &write)
{
    bool made = true;
    switch (target) {
    case LinkTarget::device:
        if (!leavesALinkedFifoAlone(write))
            return std::nullopt;
        return QStringLiteral("/dev/null");
    case LinkTarget::fifo:
        made = ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
        break;
    case LinkTarget::folder:
        made = QDir().mkpath(path);
        break;
    case LinkTarget::regularFile:
        made = writeFile(path, content);
        break;
    case LinkTarget::nothing:
        break;
    }
    return made ? std::optional(path) : std::nullopt;
}

} // namespace Quillmarten
