#pragma once

#include "Models/InstalledApp.h"
#include "Models/StorageBreakdown.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace Quillmarten {

// Where one application keeps its data in the user's Library folder, by bucket of
// StorageBreakdown. Folder locations end in "/"; the preferences file does not. A location
// may not exist.
struct AppDataLocations
{
    QList<QUrl> appSupport;
    QList<QUrl> caches;
    QList<QUrl> containers;
    QList<QUrl> other;

    bool operator==(const AppDataLocations &) const = default;
};

// Builds the locations from the bundle identifier and the name, both of which come from the
// bundle's own Info.plist. A component that could step out of its folder ("", ".", "..", or one
// holding "/" or a NUL) contributes no location, so no bucket ever measures the Library, the
// home folder or "/". Looks at nothing on disk.
AppDataLocations appDataLocations(const std::optional<QString> &bundleId, const QString &name,
                                  const QUrl &library);

// The allocated size of every location, summed per bucket; missing locations count 0.
StorageBreakdown measureStorage(const AppDataLocations &locations);
StorageBreakdown measureStorage(const InstalledApp &app, const QUrl &library);

// The application's data in the user's Library folder (StandardFolders::library()). Always a
// value; the optional is what the application-info service's storage dependency hands back.
// Walks whole trees: run it off the main thread.
std::optional<StorageBreakdown> liveStorage(const InstalledApp &app);

} // namespace Quillmarten
