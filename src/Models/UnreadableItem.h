#pragma once

#include <QString>

namespace Quillmarten {

// A source folder or an application bundle that a scan found but could not read.
struct UnreadableItem
{
    enum class Kind
    {
        folder,
        app,
    };

    Kind kind = Kind::folder;
    // The folder's or the bundle's path, as scanned.
    QString path;
    // Why, short and plain: the system's "Permission denied", or for a bundle the file that
    // failed and why ("Contents/Info.plist: Permission denied").
    QString reason;

    bool operator==(const UnreadableItem &) const = default;
};

} // namespace Quillmarten
