#include "Inventory/AllocatedSize.h"

#include "Models/InstalledApp.h"
#include "Platform/Bundle.h"

#include <QFile>

#include <fts.h>
#include <sys/stat.h>

namespace Quillmarten {

namespace {

// st_blocks counts 512-byte units on every system this builds for, whatever the block size.
constexpr qint64 blockUnit = 512;

qint64 allocatedBytes(const struct stat &status)
{
    return status.st_blocks > 0 ? qint64(status.st_blocks) * blockUnit : 0;
}

} // namespace

qint64 allocatedSize(const QUrl &url)
{
    return allocatedSize(bundlePathText(url));
}

qint64 allocatedSize(const QString &path)
{
    QByteArray nativePath = QFile::encodeName(path);
    // An embedded NUL would silently shorten the path to one of its parents.
    if (nativePath.isEmpty() || nativePath.contains('\0'))
        return 0;

    struct stat status;
    if (::lstat(nativePath.constData(), &status) == 0 && S_ISREG(status.st_mode))
        return allocatedBytes(status);

    // FTS_PHYSICAL reports links as links instead of following them, which together with fts's
    // own check against its ancestors keeps a walk from ever looping; FTS_XDEV keeps it on the
    // file system it starts on, out of whatever is mounted below (a network share, /proc);
    // FTS_NOCHDIR keeps the process's working directory untouched for the other threads.
    char *roots[] = {nativePath.data(), nullptr};
    FTS *walk = ::fts_open(roots, FTS_PHYSICAL | FTS_XDEV | FTS_NOCHDIR, nullptr);
    if (walk == nullptr)
        return 0;
    qint64 sum = 0;
    while (const FTSENT *entry = ::fts_read(walk)) {
        if (entry->fts_info == FTS_F)
            sum += allocatedBytes(*entry->fts_statp);
    }
    ::fts_close(walk);
    return sum;
}

qint64 bundleSize(const QUrl &bundleURL)
{
    const std::optional<QString> folder = Bundle::folder(bundlePathText(bundleURL));
    return folder ? allocatedSize(*folder) : 0;
}

} // namespace Quillmarten
