#include "InstalledAppFixture.h"

namespace Quillmarten {

InstalledApp installedApp(const QString &name, std::optional<QString> bundleId,
                          std::optional<QString> version)
{
    InstalledApp installed;
    installed.path = QUrl::fromLocalFile(QStringLiteral("/Applications/") + name + QStringLiteral(".app"));
    installed.id = bundleId.value_or(bundlePathText(installed.path));
    installed.name = name;
    installed.bundleId = std::move(bundleId);
    installed.version = std::move(version);
    return installed;
}

} // namespace Quillmarten
