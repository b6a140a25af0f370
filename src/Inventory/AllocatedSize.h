#pragma once

#include <QString>
#include <QUrl>

namespace Quillmarten {

// The disk space that a file, or every regular file anywhere below a folder, occupies: allocated
// blocks, not logical lengths, so a sparse file counts only what it really holds. Symbolic links
// are never followed (a link counts nothing, not even when it is the item asked about), folders
// and special files add nothing of their own, and whatever cannot be read counts 0 without
// stopping the walk. Safe on any thread; it never changes the working directory.
qint64 allocatedSize(const QUrl &url);
qint64 allocatedSize(const QString &path);

// The allocated size of an application bundle. The scanner takes a bundle that is itself a
// symbolic link for the bundle it points to, so the bundle's own root is followed; links inside
// it are still not.
qint64 bundleSize(const QUrl &bundleURL);

} // namespace Quillmarten
