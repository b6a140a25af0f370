#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

namespace Quillmarten {

// Which file a path leads to, and which version of it. Two looks give equal identities only when
// they found the same file (device and inode) with the same size and the same times of its last
// write and last change, to the nanosecond: a write, a file put in place by a rename, or a change
// of its attributes gives another.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modified = 0; // nanoseconds since the epoch
    qint64 changed = 0;  // nanoseconds since the epoch

    bool operator==(const FileIdentity &) const = default;

    // Of what stands at `path`, symbolic links followed; none when it cannot be looked at.
    static std::optional<FileIdentity> of(const QString &path);

    // Five decimal numbers joined by ":", exact for every value (a JSON number is not).
    QString toText() const;
    // None for a text that toText() does not give.
    static std::optional<FileIdentity> fromText(QStringView text);
};

} // namespace Quillmarten
