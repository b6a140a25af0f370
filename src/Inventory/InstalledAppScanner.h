#pragma once

#include "Logging/AppLogger.h"
#include "Models/AppArchitecture.h"
#include "Models/InstalledApp.h"
#include "Platform/Bundle.h"

#include <QList>
#include <QUrl>

#include <optional>

namespace Quillmarten {

// The applications directly inside the given folders (entries named "*.app", case as written),
// each bundle path once, sorted by name without regard to case; applications whose names compare
// equal keep the order in which they were found. Folders that cannot be listed and entries that
// are no bundle are skipped. Logs one summary line. Runs on the caller's thread and keeps nothing.
QList<InstalledApp> scanInstalledApps(const QList<QUrl> &folders,
                                      const AppLogger &logger = AppLogger::scanner());

// The application in the bundle at `bundleURL`; none when no bundle folder is there (see
// Bundle::folder()).
std::optional<InstalledApp> makeInstalledApp(const QUrl &bundleURL);

// From the processor types of the bundle's executable: arm64 and x86_64 give universal; every
// other processor type is ignored.
AppArchitecture architectureOf(const Bundle &bundle);
AppArchitecture architectureOf(const QList<quint32> &cpuTypes);

} // namespace Quillmarten
