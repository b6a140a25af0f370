#pragma once

#include "Inventory/InstalledAppScanner.h"
#include "Models/InstalledApp.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace Quillmarten {

// An application as a scan finds it at "/Applications/<name>.app", without touching the disk.
InstalledApp installedApp(const QString &name, std::optional<QString> bundleId,
                          std::optional<QString> version = QStringLiteral("1.0"));

// A scan that read every folder and bundle it found: the applications `apps` gives.
QCoro::Task<InstalledAppScan> everythingRead(QCoro::Task<QList<InstalledApp>> apps);

} // namespace Quillmarten
