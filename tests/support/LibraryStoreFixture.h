#pragma once

#include "FakeClock.h"
#include "FakeFirebaseDatabaseClient.h"
#include "Inventory/AppLibraryStore.h"
#include "Inventory/SourceDirectoryStore.h"
#include "Logging/RotatingLogFile.h"
#include "Platform/UserDefaults.h"

#include <QHash>
#include <QList>
#include <QTemporaryDir>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

namespace Quillmarten {

// A library store in its production construction over the fake database client, with every file
// in a temporary folder. Each scan finds `apps` (and could not read `unreadable`) and each catalog
// load or refresh gives `catalog`, as they are at the time of the call. The facts in `infoByPath`
// and the update results in `updateByPath` (by bundle path), as they are when the store is made,
// are served from the two services' cache files, so no feed is read. An application without facts
// there is inspected with nothing to find, in the background, and gets empty facts.
struct LibraryStoreFixture
{
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("settings.conf"))};
    std::unique_ptr<SourceDirectoryStore> sourceStore;
    std::shared_ptr<FakeFirebaseDatabaseClient> database = std::make_shared<FakeFirebaseDatabaseClient>();
    // When set, the favourites and watch list go to this database instead, such as a live one.
    std::shared_ptr<FirebaseDatabaseClient> libraryDatabase;

    QList<InstalledApp> apps;
    QList<UnreadableItem> unreadable;
    CatalogIndex catalog;
    // While set, every catalog load and refresh fails with this message instead.
    std::optional<QString> catalogFailure;
    QHash<QString, AppInfo> infoByPath;
    // Each result is taken as checked now for the application's version of that moment.
    QHash<QString, UpdateInfo> updateByPath;

    // When set, every scan goes through it instead of finding `apps`.
    AppLibraryStore::ScanOperation scan;
    // When set as the store is made, every storage walk goes through it, on a pool thread; else a
    // walk finds nothing.
    std::function<std::optional<StorageBreakdown>(const InstalledApp &app)> storage;
    std::unique_ptr<AppLibraryStore> store;

    LibraryStoreFixture();
    ~LibraryStoreFixture();

    // Writes the cache files and builds the store, once.
    AppLibraryStore &make();
    // A store as make() builds it, over `sources` and kept by the caller, who destroys it before
    // the fixture.
    std::unique_ptr<AppLibraryStore> build(SourceDirectoryStore &sources);
    // make(), then the first load, run to its end with every fact and update result in the rows.
    bool load();
    // A rescan with the present `apps`, run to its end with facts in every row.
    bool rescan();

private:
    void writeCaches() const;
    QCoro::Task<CatalogIndex> catalogNow() const;
    bool rowsHoldEverything() const;

    QThreadPool m_pool;
    std::shared_ptr<FakeClock> m_clock = std::make_shared<FakeClock>();
    std::shared_ptr<RotatingLogFile> m_log;
};

} // namespace Quillmarten
