#pragma once

#include <QString>
#include <QUrl>

namespace Quillmarten {

// The disk space that a file, or every regular file anywhere below a folder, occupies: allocated
// blocks, not logical lengths, so a sparse file counts only what it really holds. Symbolic links
// are never followed (a link counts nothing, not even when it is the item asked about), the walk
// stays on the folder's own file system, folders and special files add nothing of their own, and
// whatever cannot be read counts 0 without stopping the walk. Safe on any thread; it never
// changes the working directory.
qint64 allocatedSize(const QUrl &url);
qint64 allocatedSize(const QString &path);

// The allocated size of an application bundle. A bundle that is itself a symbolic link to a
// bundle folder is measured there (Bundle::folder()); links inside it are still not followed, and
// a link to anything else is no bundle and measures 0.
qint64 bundleSize(const QUrl &bundleURL);

} // namespace Quillmarten
