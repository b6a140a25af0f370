/*
 * Builds folder lists for tests: file URLs from local paths, and numbered paths that are only
 * strings.
 */
#include "SourceFolders.h"

namespace Quillmarten {

QList<QUrl> localFileUrls(const QStringList &paths)
{
    QList<QUrl> urls;
    urls.reserve(paths.size());
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    return urls;
}

QStringList numberedFolders(int count)
{
    QStringList paths;
    // Numbering starts at zero: a count of 3 gives Folder0 to Folder2, and zero gives an empty
    // list.
    for (int i = 0; i < count; ++i)
        paths.append(QStringLiteral("/Volumes/Disk/Folder%1").arg(i));
    return paths;
}

} // namespace Quillmarten
