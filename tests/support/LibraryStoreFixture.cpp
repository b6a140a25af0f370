/*
 * Builds an AppLibraryStore from the fixture's public fields. writeCaches turns infoByPath and
 * updateByPath into the two cache files. build wires inspections that find nothing and update
 * checks over fake clients, with scan and catalog closures that read apps, unreadable, catalog and
 * catalogFailure at call time. load and rescan run a store task, then poll until
 * rowsHoldEverything.
 */
#include "LibraryStoreFixture.h"

#include "FakeITunesLookupClient.h"
#include "FakeSleeper.h"
#include "FakeSparkleAppcastClient.h"
#include "Models/AppInfoCacheEntry.h"
#include "Platform/CacheFile.h"
#include "Platform/Error.h"
#include "TaskResult.h"

#include <QTest>

namespace Quillmarten {

namespace {

template<typename T> QCoro::Task<T> ready(T value)
{
    co_return value;
}

QCoro::Task<CatalogIndex> failed(QString message)
{
    // The co_return makes this a coroutine, so the exception is stored in the task and raised
    // where it is awaited, not at the call.
    throw NetworkError(QStringLiteral("catalog"), std::move(message));
    co_return CatalogIndex();
}

QString cacheFile(const QTemporaryDir &folder, const char *name)
{
    return folder.filePath(QString::fromLatin1(name));
}

// Every bundle looks unchanged since its facts were cached.
const QDateTime modified(QDate(2025, 1, 2), QTime(3, 4, 5), Qt::UTC);

} // namespace

LibraryStoreFixture::LibraryStoreFixture()
    : m_log(std::make_shared<RotatingLogFile>(folder.filePath(QStringLiteral("logs"))))
{
    // Points the source folders at the temporary Applications folder before SourceDirectoryStore
    // reads the settings.
    defaults.setValue(SourceDirectoryStore::settingsKey(),
                      QStringList{folder.filePath(QStringLiteral("Applications"))});
    sourceStore = std::make_unique<SourceDirectoryStore>(defaults);
}

LibraryStoreFixture::~LibraryStoreFixture()
{
    // The store goes first so it schedules no more pool work before waitForDone blocks on what is
    // running.
    store.reset();
    m_pool.waitForDone();
    // A cache write the store had only scheduled is cancelled with it; its pause ends on a later
    // turn of the event loop, and a test that ends first would leave that task suspended.
    QTest::qWait(20);
}

AppLibraryStore &LibraryStoreFixture::make()
{
    // Built once; the cache tables and storage are read only at this point.
    if (!store)
        store = build(*sourceStore);
    return *store;
}

std::unique_ptr<AppLibraryStore> LibraryStoreFixture::build(SourceDirectoryStore &sources)
{
    writeCaches();
    const AppLogger logger(LogCategory::inventory, m_log, m_clock);

    AppInfoService::Dependencies inspections;
    inspections.size = [](const QUrl &) { return std::optional<qint64>(); };
    inspections.framework = [](const QUrl &) { return std::optional<AppFramework>(); };
    inspections.updateSource = [](const InstalledApp &) { return std::optional<UpdateSource>(); };
    inspections.storage =
        storage ? storage : [](const InstalledApp &) { return std::optional<StorageBreakdown>(); };
    // Matches the date written into each cache entry, so cached facts count as current.
    inspections.modificationDate = [](const InstalledApp &) { return std::optional<QDateTime>(modified); };
    inspections.pool = &m_pool;
    inspections.logger = logger;
    auto infoService = std::make_unique<AppInfoService>(
        QUrl::fromLocalFile(cacheFile(folder, "appinfo.json")), std::move(inspections));

    UpdateCheckService::Dependencies checks;
    checks.appcastClient = std::make_shared<FakeSparkleAppcastClient>();
    checks.lookupClient = std::make_shared<FakeITunesLookupClient>();
    checks.updateSource = [](const InstalledApp &) { return std::optional<UpdateSource>(); };
    checks.installedBuild = [](const QUrl &) { return std::optional<QString>(); };
    checks.currentArchitecture = QStringLiteral("arm64");
    checks.clock = m_clock;
    checks.sleeper = std::make_shared<FakeSleeper>();
    // Reads the settings on each call, so a test can turn updates on or off while the store runs.
    checks.isEnabled = [this] { return UpdateCheckService::Dependencies::updatesEnabled(defaults); };
    checks.logger = logger;
    auto updateService = std::make_unique<UpdateCheckService>(
        QUrl::fromLocalFile(cacheFile(folder, "updates.json")), std::move(checks));

    return std::make_unique<AppLibraryStore>(
        [this](QList<QUrl> folders) {
            // Reads apps and unreadable at call time, so a rescan sees whatever the test set
            // since.
            return scan ? scan(std::move(folders))
                        : ready(InstalledAppScan{.apps = apps, .unreadable = unreadable});
        },
        [this] { return catalogNow(); }, [this] { return catalogNow(); }, sources,
        std::make_unique<LibraryService>(libraryDatabase ? libraryDatabase : database),
        std::move(infoService), std::move(updateService), defaults);
}

QCoro::Task<CatalogIndex> LibraryStoreFixture::catalogNow() const
{
    // Checked on each load or refresh, so setting or clearing catalogFailure takes effect on the
    // next call.
    return catalogFailure ? failed(*catalogFailure) : ready(catalog);
}

bool LibraryStoreFixture::load()
{
    make();
    // True only if the task succeeded and every row is filled within QTest::qWaitFor's default
    // timeout.
    return runTask(store->load()).succeeded() && QTest::qWaitFor([this] { return rowsHoldEverything(); });
}

bool LibraryStoreFixture::rescan()
{
    return runTask(make().rescan()).succeeded() && QTest::qWaitFor([this] { return rowsHoldEverything(); });
}

void LibraryStoreFixture::writeCaches() const
{
    QHash<QString, AppInfoCacheEntry> infoEntries;
    QHash<QString, UpdateInfo> updateEntries;
    for (const InstalledApp &app : apps) {
        const QString path = bundlePathText(app.path);
        // Only applications present in apps get entries, keyed by bundle path text.
        if (const auto info = infoByPath.constFind(path); info != infoByPath.constEnd())
            infoEntries.insert(path, AppInfoCacheEntry{app.version, modified, *info});
        if (const auto update = updateByPath.constFind(path); update != updateByPath.constEnd()) {
            UpdateInfo entry = *update;
            entry.installedVersion = app.version;
            // Stamped with the fake clock's time, so each result is taken as checked now.
            entry.checkedAt = m_clock->now();
            updateEntries.insert(path, entry);
        }
    }
    CacheFile::write(cacheFile(folder, "appinfo.json"), AppInfoCacheEntry::encodeCacheFile(infoEntries));
    CacheFile::write(cacheFile(folder, "updates.json"), UpdateInfo::encodeCacheFile(updateEntries));
}

bool LibraryStoreFixture::rowsHoldEverything() const
{
    const bool updatesOn = UpdateCheckService::Dependencies::updatesEnabled(defaults);
    for (const AppRow &row : store->rows()) {
        // An update result is required only when updates are enabled and the test gave one for
        // that path.
        if (!row.info || (updatesOn && updateByPath.contains(row.id()) && !row.update))
            return false;
    }
    // Also fails while the store holds more or fewer rows than apps.
    return store->rows().size() == apps.size();
}

} // namespace Quillmarten
