#pragma once

#include "Platform/FileIdentity.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace Quillmarten {

// Whether a file that still has the identity it had when it was read (FileIdentity) can be taken
// to hold what was read. Where the kernel sets a file's change time itself, every write and every
// replacement gives the file another identity. Where the file system keeps no change time (exFAT
// and FAT read it as the time of the last write, which anyone may set back), or where another
// program or machine tells it (FUSE, network shares), a file rewritten in place to the same size
// with its old times looks as it did, and only reading it tells. Decided once per device for as
// long as the object lives (one scan); may be asked from several threads at once.
class ChangeTimeTrust
{
public:
    // Whether the file system that holds `path` sets change times itself.
    using Decision = std::function<bool(const QString &path)>;

    explicit ChangeTimeTrust(Decision decision = &setsChangeTimes);

    // For a file at `path` that has `identity` now, as it had when it was read.
    bool trusts(const FileIdentity &identity, const QString &path) const;

    // The live decision, by the type of the file system: those known to set change times in the
    // kernel; no for any other, and when the path cannot be looked at.
    static bool setsChangeTimes(const QString &path);

private:
    Decision m_decision;
    mutable std::mutex m_mutex;
    // Device -> the decision; a scan meets very few devices.
    mutable std::vector<std::pair<quint64, bool>> m_devices;
};

} // namespace Quillmarten
