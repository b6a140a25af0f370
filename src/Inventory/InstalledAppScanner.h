#pragma once

#include "Logging/AppLogger.h"
#include "Models/AppArchitecture.h"
#include "Models/InstalledApp.h"
#include "Models/UnreadableItem.h"
#include "Platform/Bundle.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QUrl>

#include <cstddef>
#include <optional>

namespace Quillmarten {

// What one scan found.
struct InstalledAppScan
{
    QList<InstalledApp> apps;
    // The source folders and the bundles that are there but could not be read, in the order the
    // scan met them. Each such bundle is also among `apps`, with its readFailure.
    QList<UnreadableItem> unreadable;

    bool operator==(const InstalledAppScan &) const = default;
};

// What a scan read of one bundle, so that the next scan, in this run or in the next, reads only
// the files that have changed since. Only the Info.plist entries a scan uses are kept.
struct ScannedBundle
{
    Bundle::KnownInfoPlist infoPlist;
    Bundle::KnownExecutable executable;

    bool operator==(const ScannedBundle &) const = default;

    QJsonObject encode() const;

    // The cache file: one object keyed by bundle path. Bytes that do not decode as a whole give
    // no entries.
    static QHash<QString, ScannedBundle> decodeFile(const QByteArray &data);
    // decodeFile() of the file at `path`, read only when it is a regular file of at most
    // maxFileBytes (a FIFO there must not hold up the scan); no entries otherwise.
    static QHash<QString, ScannedBundle> readFile(const QString &path);
    static QByteArray encodeFile(const QHash<QString, ScannedBundle> &bundles);
    // "scan.json" in the program's caches folder, which this creates (a failure is ignored).
    static QString defaultPath();
    // A longer file is not read: it holds far more bundles than any folders do.
    static constexpr qint64 maxFileBytes = 64 * 1024 * 1024;
};

// The applications directly inside the given folders (entries named "*.app", case as written),
// each bundle path once, sorted by name without regard to case; applications whose names compare
// equal keep the order in which they were found. Missing folders and entries that are no bundle
// are skipped; a folder or a bundle that is there but cannot be read is logged once as a warning
// and kept in `unreadable`. Logs one summary line. Runs on the caller's thread and keeps nothing.
InstalledAppScan scanInstalledApps(const QList<QUrl> &folders,
                                   const AppLogger &logger = AppLogger::scanner());
// The same, taking from `known` what is still as it was read, and giving in `kept` what this
// scan read of every bundle it could read whole (by bundle path). A file that looks as it did is
// read again all the same on a file system that `setsChangeTimes` does not trust (see
// ChangeTimeTrust), asked once per device.
InstalledAppScan
scanInstalledApps(const QList<QUrl> &folders, const AppLogger &logger,
                  const QHash<QString, ScannedBundle> &known, QHash<QString, ScannedBundle> &kept,
                  const ChangeTimeTrust::Decision &setsChangeTimes = &ChangeTimeTrust::setsChangeTimes);

// How many parts a scan cuts `bundles` bundles into, read at once on the calling thread and on
// threads of the background pool.
std::size_t scanReadingParts(qsizetype bundles);

// The application in the bundle at `bundleURL`; none when no bundle folder is there (see
// Bundle::folder()). A bundle that cannot be read still gives one, with its readFailure.
std::optional<InstalledApp> makeInstalledApp(const QUrl &bundleURL);

// From the processor types of a bundle's executable: arm64 and x86_64 give universal; every
// other processor type is ignored.
AppArchitecture architectureOf(const QList<quint32> &cpuTypes);

} // namespace Quillmarten
