#include "Platform/ChangeTimeTrust.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <array>

#if defined(Q_OS_LINUX)
#include <sys/statfs.h>
#elif defined(Q_OS_DARWIN) || defined(Q_OS_FREEBSD) || defined(Q_OS_NETBSD) || defined(Q_OS_OPENBSD)
#include <sys/mount.h>
#include <sys/param.h>
#define QUILLMARTEN_STATFS_TYPE_NAME
#endif

namespace Quillmarten {

namespace {

#if defined(Q_OS_LINUX)
// statfs's f_type of the file systems whose kernel driver sets the change time on every change of
// a file, and keeps it. Left out on purpose: vfat, exfat, fuse and fuseblk (ntfs-3g, exfat-fuse),
// ntfs3, nfs, cifs and smb, 9p, and read-only images whose loop device a new image can take.
constexpr std::array<quint32, 12> trustedTypes{
    0xEF53,     // ext2, ext3, ext4
    0x9123683E, // btrfs
    0x58465342, // xfs
    0x01021994, // tmpfs
    0x858458F6, // ramfs
    0x794C7630, // overlayfs
    0xF2F52010, // f2fs
    0x2FC12FC1, // zfs
    0x3153464A, // jfs
    0x52654973, // reiserfs
    0x3434,     // nilfs2
    0xCA451A4E, // bcachefs
};
#elif defined(QUILLMARTEN_STATFS_TYPE_NAME)
constexpr std::array<const char *, 6> trustedTypes{"apfs", "hfs", "ufs", "ffs", "zfs", "tmpfs"};
#endif

} // namespace

ChangeTimeTrust::ChangeTimeTrust(Decision decision)
    : m_decision(std::move(decision))
{}

bool ChangeTimeTrust::trusts(const FileIdentity &identity, const QString &path) const
{
    const std::lock_guard lock(m_mutex);
    const auto known = std::find_if(m_devices.cbegin(), m_devices.cend(),
                                    [&](const auto &device) { return device.first == identity.device; });
    if (known != m_devices.cend())
        return known->second;
    const bool trusted = m_decision(path);
    m_devices.emplace_back(identity.device, trusted);
    return trusted;
}

bool ChangeTimeTrust::setsChangeTimes(const QString &path)
{
    if (path.isEmpty() || path.contains(QChar(u'\0')))
        return false;
    const QByteArray native = QFile::encodeName(path);
#if defined(Q_OS_LINUX)
    struct statfs status;
    if (::statfs(native.constData(), &status) != 0)
        return false;
    // The field is signed on some architectures; the magic numbers are 32 bits either way.
    const auto type = quint32(status.f_type);
    return std::find(trustedTypes.cbegin(), trustedTypes.cend(), type) != trustedTypes.cend();
#elif defined(QUILLMARTEN_STATFS_TYPE_NAME)
    struct statfs status;
    if (::statfs(native.constData(), &status) != 0)
        return false;
    const QByteArray type(status.f_fstypename);
    return std::any_of(trustedTypes.cbegin(), trustedTypes.cend(),
                       [&](const char *name) { return type == name; });
#else
    Q_UNUSED(native)
    return false;
#endif
}

} // namespace Quillmarten
