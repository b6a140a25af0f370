#pragma once

#include "Logging/AppLogger.h"
#include "Models/AppArchitecture.h"
#include "Models/InstalledApp.h"
#include "Models/UnreadableItem.h"
#include "Platform/Bundle.h"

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

// The applications directly inside the given folders (entries named "*.app", case as written),
// each bundle path once, sorted by name without regard to case; applications whose names compare
// equal keep the order in which they were found. Missing folders and entries that are no bundle
// are skipped; a folder or a bundle that is there but cannot be read is logged once as a warning
// and kept in `unreadable`. Logs one summary line. Runs on the caller's thread and keeps nothing.
InstalledAppScan scanInstalledApps(const QList<QUrl> &folders,
                                   const AppLogger &logger = AppLogger::scanner());

// How many parts a scan cuts `bundles` bundles into, read at once on the calling thread and on
// threads of the background pool.
std::size_t scanReadingParts(qsizetype bundles);

// The application in the bundle at `bundleURL`; none when no bundle folder is there (see
// Bundle::folder()). A bundle that cannot be read still gives one, with its readFailure.
std::optional<InstalledApp> makeInstalledApp(const QUrl &bundleURL);

// From the processor types of the bundle's executable: arm64 and x86_64 give universal; every
// other processor type is ignored.
AppArchitecture architectureOf(const Bundle &bundle);
AppArchitecture architectureOf(const QList<quint32> &cpuTypes);

} // namespace Quillmarten
