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

QCoro::Task<InstalledAppScan> everythingRead(QCoro::Task<QList<InstalledApp>> apps)
{
    // Named before it goes into the braces: GCC 12 destroys a temporary made inside a co_await
    // expression twice.
    QList<InstalledApp> found = co_await std::move(apps);
    co_return InstalledAppScan{.apps = std::move(found), .unreadable = {}};
}

} // namespace Quillmarten
