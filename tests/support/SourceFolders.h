#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

namespace Quillmarten {

// File URLs of `paths`, in order.
QList<QUrl> localFileUrls(const QStringList &paths);
// `count` distinct folder paths, "/Volumes/Disk/Folder0" on; none needs to exist.
QStringList numberedFolders(int count);

} // namespace Quillmarten
