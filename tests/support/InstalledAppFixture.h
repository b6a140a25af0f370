#pragma once

#include "Models/InstalledApp.h"

#include <QString>

#include <optional>

namespace Quillmarten {

// An application as a scan finds it at "/Applications/<name>.app", without touching the disk.
InstalledApp installedApp(const QString &name, std::optional<QString> bundleId,
                          std::optional<QString> version = QStringLiteral("1.0"));

} // namespace Quillmarten
