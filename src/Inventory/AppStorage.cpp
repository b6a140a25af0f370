/*
 * Works out where one application keeps its data under a Library folder and measures it.
 * appDataLocations turns the bundle identifier and name into per-bucket URLs without touching
 * disk, measureStorage sums allocatedSize over each bucket, and liveStorage runs both against the
 * user's own Library folder.
 */
#include "Inventory/AppStorage.h"

#include "Inventory/AllocatedSize.h"
#include "Platform/PathComponent.h"
#include "Platform/StandardFolders.h"

namespace Quillmarten {

namespace {

qint64 sizeOf(const QList<QUrl> &locations)
{
    qint64 sum = 0;
    for (const QUrl &location : locations)
        sum += allocatedSize(location);
    return sum;
}

} // namespace

AppDataLocations appDataLocations(const std::optional<QString> &bundleId, const QString &name,
                                  const QUrl &library)
{
    const QString base = bundlePathText(library);
    const auto folder = [&](const QString &relativePath) {
        // The trailing "/" marks a folder location; file() leaves it off for the preferences
        // plist.
        return QUrl::fromLocalFile(base + u'/' + relativePath + u'/');
    };
    const auto file = [&](const QString &relativePath) {
        return QUrl::fromLocalFile(base + u'/' + relativePath);
    };

    AppDataLocations locations;
    // Without a Library folder every location would hang off the root folder.
    if (base.isEmpty())
        return locations;
    // An identifier that is not a plain file name adds nothing to any bucket, so only the
    // name-based folder can still be found.
    if (bundleId && isPlainFileName(*bundleId)) {
        const QString &id = *bundleId;
        locations.appSupport.append(folder(QStringLiteral("Application Support/") + id));
        locations.caches.append(folder(QStringLiteral("Caches/") + id));
        locations.containers.append(folder(QStringLiteral("Containers/") + id));
        locations.other.append(folder(QStringLiteral("HTTPStorages/") + id));
        locations.other.append(folder(QStringLiteral("WebKit/") + id));
        locations.other.append(folder(QStringLiteral("Saved Application State/") + id + u".savedState"));
        locations.other.append(file(QStringLiteral("Preferences/") + id + u".plist"));
        locations.other.append(folder(QStringLiteral("Logs/") + id));
    }
    // The name is checked on its own, so an application with an unusable identifier can still have
    // its Application Support folder measured.
    if (isPlainFileName(name)) {
        const QUrl byName = folder(QStringLiteral("Application Support/") + name);
        // When the name equals the identifier, say both are "Notes", this folder is already
        // listed; skipping it keeps it from being counted twice.
        if (!locations.appSupport.contains(byName))
            locations.appSupport.append(byName);
    }
    return locations;
}

StorageBreakdown measureStorage(const AppDataLocations &locations)
{
    return StorageBreakdown{
        .appSupportBytes = sizeOf(locations.appSupport),
        .cachesBytes = sizeOf(locations.caches),
        .containersBytes = sizeOf(locations.containers),
        .otherBytes = sizeOf(locations.other),
    };
}

StorageBreakdown measureStorage(const InstalledApp &app, const QUrl &library)
{
    return measureStorage(appDataLocations(app.bundleId, app.name, library));
}

std::optional<StorageBreakdown> liveStorage(const InstalledApp &app)
{
    return measureStorage(app, QUrl::fromLocalFile(StandardFolders::library()));
}

} // namespace Quillmarten
