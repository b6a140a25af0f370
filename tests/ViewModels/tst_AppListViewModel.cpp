/*
 * Tests for AppListViewModel against a fixture library of six installed applications and four
 * catalog records. Each test builds a Library, then makes or loads its store. It constructs the
 * model from that store, a running release key (or none), the fixture's defaults and a callback
 * giving the window width, then drives the model's setters. It checks the model's rows, counts,
 * stored settings and signals. Each data-driven test pairs a _data slot, which declares named
 * columns and rows, with a slot that reads them back with QFETCH by the same names and types. Rows
 * are turned into letters through the bundle path map, so an expected result reads as a short
 * string such as "AFBCDE".
 */
#include "LibraryStoreFixture.h"
#include "Models/DatabasePaths.h"
#include "Models/MacOSVersionTable.h"
#include "TaskResult.h"
#include "ViewModels/AppListViewModel.h"

#include <QSignalSpy>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

// QTest columns and QFETCH need these metatypes to hold optional values; without the declarations
// the optional columns would not compile.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<QVariant>)

namespace {

// The key passed to most models as the running release; the catalog records carry reports at this
// key and at the older one.
const QString running = u"macos15"_s;
const QString older = u"macos14"_s;

// One release's report tallies, given in brace order as works fine, some problems, doesn't work;
// {3, 0, 0} is three "works fine" reports.
struct Counts
{
    qint64 worksFine = 0;
    qint64 someProblems = 0;
    qint64 doesntWork = 0;
};

// Places the bundle at /Applications/<name>.app, so "Delta Studio" becomes "/Applications/Delta
// Studio.app". Without a bundle id, the id falls back to that path text.
InstalledApp installed(const QString &name, std::optional<QString> bundleId, std::optional<QString> version,
                       AppArchitecture architecture)
{
    InstalledApp app;
    app.path = QUrl::fromLocalFile(u"/Applications/"_s + name + u".app"_s);
    // This must follow the path assignment, because the fallback reads app.path, and it must
    // precede the move of bundleId below, which would leave it empty.
    app.id = bundleId.value_or(bundlePathText(app.path));
    app.name = name;
    app.bundleId = std::move(bundleId);
    app.version = std::move(version);
    app.architecture = architecture;
    return app;
}

// Builds a catalog record with one entry per listed release, each holding a single version entry
// keyed "1,0" with the given counts, all under the "osx" platform. An empty reports list gives a
// record with an empty release list.
CatalogApp record(const QString &slug, const QString &name, std::optional<QString> bundleId,
                  std::optional<QString> developer, const QList<std::pair<QString, Counts>> &reports)
{
    CatalogApp app;
    app.slug = slug;
    app.name = name;
    app.developer = std::move(developer);
    // Without a bundle id the record gets no bundleIdOsx list; delta-studio-pro is built this way,
    // and D, which also has no bundle id, is expected to appear only as a suggestion.
    if (bundleId)
        app.bundleIdOsx = QStringList{*bundleId};
    StatusReleases releases;
    for (const auto &[release, counts] : reports) {
        RawStatusEntry entry;
        entry.worksFine = counts.worksFine;
        entry.someProblems = counts.someProblems;
        entry.doesntWork = counts.doesntWork;
        releases.append({release, StatusVersions{{u"1,0"_s, entry}}});
    }
    normalizeKeys(releases);
    app.statuses = StatusTree{{u"osx"_s, releases}};
    return app;
}

// A nullopt size or framework marks the fact as unknown; the sorting cases expect such rows last
// when sorting forward.
AppInfo facts(std::optional<qint64> size, std::optional<AppFramework> framework)
{
    AppInfo info;
    info.sizeBytes = size;
    info.framework = framework;
    return info;
}

// Only latestVersion is set; A at 2.10 with 3.0 counts as an update, B at 2.9 with 2.9 as up to
// date.
UpdateInfo latest(const QString &version)
{
    UpdateInfo update;
    update.latestVersion = version;
    return update;
}

// Six applications, one letter each, in this store order:
//   A "Alpha Editor"  2.10  Apple silicon  500 B   SwiftUI   update available  works fine (doesn't work on
//   the
//                     older release); matched by bundle id, developer "Acme Software"
//   B "beta"          2.9   Intel          1500 B  AppKit    up to date        doesn't work
//   C "Café"          10.0  universal      -       Electron  -                 conflicting
//   D "Delta Studio"  -     unknown        20 B    -         -                 some problems; a suggestion
//   only E "echo"          1.0   Intel          500 B   AppKit    update available  unmatched F "alpha
//   editor"  2.10  Apple silicon  700 B   -         -                 unmatched
struct Library : LibraryStoreFixture
{
    // Filled by add, so apps added after construction get letters too.
    QHash<QString, QString> letters; // bundle path -> letter

    // Apps are added in store order A to F, which is also the order the "no keys" sort case
    // expects. Only A, B and E get update info.
    Library()
    {
        add(u"A"_s,
            installed(u"Alpha Editor"_s, u"com.example.alpha"_s, u"2.10"_s, AppArchitecture::appleSilicon),
            facts(500, AppFramework::swiftUI), latest(u"3.0"_s));
        add(u"B"_s, installed(u"beta"_s, u"com.example.beta"_s, u"2.9"_s, AppArchitecture::intel),
            facts(1500, AppFramework::appKit), latest(u"2.9"_s));
        add(u"C"_s, installed(u"Café"_s, u"com.example.cafe"_s, u"10.0"_s, AppArchitecture::universal),
            facts(std::nullopt, AppFramework::electron), std::nullopt);
        add(u"D"_s, installed(u"Delta Studio"_s, std::nullopt, std::nullopt, AppArchitecture::unknown),
            facts(20, std::nullopt), std::nullopt);
        add(u"E"_s, installed(u"echo"_s, u"org.example.echo"_s, u"1.0"_s, AppArchitecture::intel),
            facts(500, AppFramework::appKit), latest(u"2.0"_s));
        add(u"F"_s, installed(u"alpha editor"_s, std::nullopt, u"2.10"_s, AppArchitecture::appleSilicon),
            facts(700, std::nullopt), std::nullopt);
        CatalogApps records;
        // Four records: alpha and beta match by bundle id, cafe gives C conflicting reports at the
        // running release, and delta-studio-pro has no bundle id.
        for (const CatalogApp &app :
             {record(u"alpha"_s, u"Alpha Writer Deluxe"_s, u"com.example.alpha"_s, u"Acme Software"_s,
                     {{running, {3, 0, 0}}, {older, {0, 0, 2}}}),
              record(u"beta"_s, u"Beta"_s, u"com.example.beta"_s, u"Northwind"_s, {{running, {0, 1, 4}}}),
              record(u"cafe"_s, u"Café"_s, u"com.example.cafe"_s, std::nullopt, {{running, {2, 2, 0}}}),
              record(u"delta-studio-pro"_s, u"Delta Studio Pro"_s, std::nullopt, u"Delta Labs"_s,
                     {{running, {0, 5, 1}}})}) {
            // Records are keyed by slug; a repeated slug would replace the earlier record.
            records.insert(app.slug, app);
        }
        // The index is built once, after every record is inserted.
        catalog = CatalogIndex(records);
    }

    // Also called after construction, for example to add G before a rescan. A missing update
    // leaves no entry for that path, as for C, D and F.
    void add(const QString &letter, const InstalledApp &app, const AppInfo &info,
             const std::optional<UpdateInfo> &update)
    {
        apps.append(app);
        const QString path = bundlePathText(app.path);
        letters.insert(path, letter);
        infoByPath.insert(path, info);
        if (update)
            updateByPath.insert(path, *update);
    }

    // Any row id without a letter turns into "?", so an unexpected row shows up in the compared
    // string instead of vanishing. The template takes both store and filtered row lists.
    template<typename Rows> QString lettersOf(const Rows &rows) const
    {
        QString text;
        for (const AppRow &row : rows)
            text += letters.value(row.id(), u"?"_s);
        return text;
    }

    // Favourites A and D, watching B, for the account "jane".
    void storeLists()
    {
        // All three list entries go in one database update. On failure QVERIFY returns only from
        // this helper, while the failure is still recorded for the test.
        QVERIFY(runTask(database->update(QJsonObject{
                            {DatabasePaths::userFavourites(u"jane"_s) + u"/alpha"_s, true},
                            {DatabasePaths::userFavourites(u"jane"_s) + u"/delta-studio-pro"_s, true},
                            {DatabasePaths::userWatching(u"jane"_s) + u"/beta"_s, true}}))
                    .succeeded());
    }
};

// The user whose lists storeLists writes; accountDidChange with this account is expected to load
// favourites A and D and watching B.
const UserAccount jane{u"uid-jane"_s, u"jane"_s};

// Shorthand that pairs a sort field with a direction.
AppRowComparator comparator(AppRowComparator::Field field, Qt::SortOrder order)
{
    return AppRowComparator{std::move(field), order};
}

} // namespace

class AppListViewModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Names collate by the English rules whatever the machine's language.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Each row gives the stored focus and lens (or none), the running release key (or none), and
    // the focus and lens the model should start with.
    void restoresFocusAndLens_data()
    {
        QTest::addColumn<std::optional<QVariant>>("storedFocus");
        QTest::addColumn<std::optional<QVariant>>("storedLens");
        QTest::addColumn<std::optional<QString>>("currentOSKey");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<TableLens>("lens");

        // Wraps a string as a stored settings value.
        const auto text = [](const QString &value) { return std::optional<QVariant>(value); };
        QTest::newRow("nothing stored") << std::optional<QVariant>() << std::optional<QVariant>()
                                        << std::optional(running) << running << TableLens::compatibility;
        QTest::newRow("a stored release") << text(u"ventura"_s) << text(u"info"_s) << std::optional(running)
                                          << u"ventura"_s << TableLens::info;
        // Neither "Ventura" nor "INFO" is accepted, so the comparison with stored keys is case
        // sensitive, and both values fall back to the running release and the compatibility lens.
        QTest::newRow("a release key in other case")
            << text(u"Ventura"_s) << text(u"INFO"_s) << std::optional(running) << running
            << TableLens::compatibility;
        // With no running release, a stored "osx" is rejected and the focus becomes macos27, the
        // first column listed when there is no running release.
        QTest::newRow("no running release")
            << text(u"osx"_s) << text(u"compatibility"_s) << std::optional<QString>() << u"macos27"_s
            << TableLens::compatibility;
        // Stored values that are not strings are ignored, and the focus falls back to the running
        // key given, here the older one.
        QTest::newRow("not texts") << std::optional<QVariant>(14) << std::optional<QVariant>(true)
                                   << std::optional(older) << older << TableLens::compatibility;
    }

    // The settings are written before make(), so the model finds them already stored when it is
    // built.
    void restoresFocusAndLens()
    {
        QFETCH(std::optional<QVariant>, storedFocus);
        QFETCH(std::optional<QVariant>, storedLens);
        QFETCH(std::optional<QString>, currentOSKey);
        QFETCH(QString, focus);
        QFETCH(TableLens, lens);

        Library library;
        if (storedFocus)
            library.defaults.setValue(AppListViewModel::focusKeySetting(), *storedFocus);
        if (storedLens)
            library.defaults.setValue(AppListViewModel::lensSetting(), *storedLens);
        AppLibraryStore &store = library.make();
        // Drains notifications left from writing the settings, so the spy below sees only what the
        // model writes.
        QCoreApplication::processEvents();
        QSignalSpy written(&library.defaults, &UserDefaults::changed);
        // The width callback is not exercised here; a zero width is enough.
        AppListViewModel model(store, currentOSKey, library.defaults, [] { return 0.0; });

        QCOMPARE(model.focusKey(), focus);
        QCOMPARE(model.lens(), lens);
        QCOMPARE(model.selection(), SidebarItem::scope(StatusScope::all));
        QCOMPARE(model.sortOrder(), QList<AppRowComparator>{AppRowComparator{}});
        QVERIFY(model.searchText().isEmpty());
        QVERIFY(!model.isInspectorPresented());
        QVERIFY(!model.showsOnlyMatched());
        QVERIFY(!model.showsPreviousVersions());
        // Restoring writes nothing back.
        QTest::qWait(0);
        // qWait(0) lets any queued write run before the count is checked.
        QCOMPARE(written.count(), 0);
    }

    // The expected signal count is one per change to a different focus. The stored column shows
    // whether the focus key exists in the defaults afterwards.
    void keepsTheFocusRelease_data()
    {
        QTest::addColumn<std::optional<QString>>("currentOSKey");
        QTest::addColumn<QStringList>("focusChanges");
        QTest::addColumn<std::optional<QVariant>>("stored");
        QTest::addColumn<int>("signals");

        QTest::newRow("another release is stored") << std::optional(running) << QStringList{u"ventura"_s}
                                                   << std::optional<QVariant>(u"ventura"_s) << 1;
        // Switching back to the running release removes the stored key instead of storing the
        // running key; two changes give two signals.
        QTest::newRow("the running release is removed")
            << std::optional(running) << QStringList{u"ventura"_s, running} << std::optional<QVariant>() << 2;
        // The same "macos15" string is stored when no running release is given, because there is
        // nothing for it to equal.
        QTest::newRow("without a running release every focus is stored")
            << std::optional<QString>() << QStringList{u"macos15"_s} << std::optional<QVariant>(u"macos15"_s)
            << 1;
        // Setting the focus it already has sends no second signal.
        QTest::newRow("the same focus again changes nothing")
            << std::optional(running) << QStringList{u"ventura"_s, u"ventura"_s}
            << std::optional<QVariant>(u"ventura"_s) << 1;
    }

    void keepsTheFocusRelease()
    {
        QFETCH(std::optional<QString>, currentOSKey);
        QFETCH(QStringList, focusChanges);
        QFETCH(std::optional<QVariant>, stored);
        QFETCH(int, signals);

        Library library;
        AppListViewModel model(library.make(), currentOSKey, library.defaults, [] { return 0.0; });
        QSignalSpy focusChanged(&model, &AppListViewModel::focusKeyChanged);
        for (const QString &focus : focusChanges)
            model.setFocusKey(focus);
        QCOMPARE(model.focusKey(), focusChanges.last());
        QCOMPARE(focusChanged.count(), signals);
        const QString key = AppListViewModel::focusKeySetting();
        // An absent key becomes nullopt, so "not stored" and "stored" compare as different values.
        QCOMPARE(library.defaults.contains(key) ? std::optional(library.defaults.value(key)) : std::nullopt,
                 stored);
    }

    // Starts on the info lens with a descending size sort, then checks that only a real lens
    // change writes the lens and replaces the sort with a single default comparator.
    void changingTheLensResetsTheSort()
    {
        Library library;
        library.defaults.setValue(AppListViewModel::lensSetting(), u"info"_s);
        AppListViewModel model(library.make(), running, library.defaults, [] { return 0.0; });
        const QList<AppRowComparator> bySize{
            comparator(AppRowComparator::Field::size(), Qt::DescendingOrder)};
        model.setSortOrder(bySize);

        // The same lens again changes nothing.
        QSignalSpy sortChanged(&model, &AppListViewModel::sortOrderChanged);
        model.setLens(TableLens::info);
        QCOMPARE(model.sortOrder(), bySize);

        model.setLens(TableLens::compatibility);
        QCOMPARE(library.defaults.stringValue(AppListViewModel::lensSetting()), u"compatibility"_s);
        QCOMPARE(model.sortOrder(), QList<AppRowComparator>{AppRowComparator{}});
        QCOMPARE(sortChanged.count(), 1);
    }

    // A focus or lens set elsewhere (another window, a hand edit, another copy of the program) is
    // followed, with the sort a new lens starts from, and nothing is written back.
    void followsFocusAndLensSetElsewhere_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<std::optional<QVariant>>("value"); // none: removed
        QTest::addColumn<QString>("focus");
        QTest::addColumn<TableLens>("lens");
        QTest::addColumn<bool>("sortReset");

        // The model starts at focus older and lens info. Removing the focus or storing an unknown
        // one such as "tiger" brings back the running release. A new lens resets the sort, and the
        // same lens leaves the size sort.
        const QString focusKey = AppListViewModel::focusKeySetting();
        const QString lensKey = AppListViewModel::lensSetting();
        QTest::newRow("another focus")
            << focusKey << std::optional<QVariant>(u"ventura"_s) << u"ventura"_s << TableLens::info << false;
        QTest::newRow("the focus taken out")
            << focusKey << std::optional<QVariant>() << running << TableLens::info << false;
        QTest::newRow("a focus no release has")
            << focusKey << std::optional<QVariant>(u"tiger"_s) << running << TableLens::info << false;
        QTest::newRow("another lens") << lensKey << std::optional<QVariant>(u"compatibility"_s) << older
                                      << TableLens::compatibility << true;
        QTest::newRow("the same lens")
            << lensKey << std::optional<QVariant>(u"info"_s) << older << TableLens::info << false;
    }

    void followsFocusAndLensSetElsewhere()
    {
        QFETCH(QString, key);
        QFETCH(std::optional<QVariant>, value);
        QFETCH(QString, focus);
        QFETCH(TableLens, lens);
        QFETCH(bool, sortReset);

        Library library;
        // These values are stored before make(), so the model starts from them rather than from
        // the running release.
        library.defaults.setValue(AppListViewModel::focusKeySetting(), older);
        library.defaults.setValue(AppListViewModel::lensSetting(), u"info"_s);
        AppListViewModel model(library.make(), running, library.defaults, [] { return 0.0; });
        const QList<AppRowComparator> bySize{
            comparator(AppRowComparator::Field::size(), Qt::DescendingOrder)};
        model.setSortOrder(bySize);
        // Drains notifications from setup and from the sort change before the spy starts counting.
        QCoreApplication::processEvents();
        QSignalSpy written(&library.defaults, &UserDefaults::changed);

        // This write or removal stands for the change made elsewhere; the spy counts it as the one
        // expected write.
        if (value)
            library.defaults.setValue(key, *value);
        else
            library.defaults.remove(key);

        // QTRY_COMPARE polls until its timeout, so the model may follow the change after a delay.
        QTRY_COMPARE(model.focusKey(), focus);
        QTRY_COMPARE(model.lens(), lens);
        QCOMPARE(model.sortOrder(), sortReset ? QList<AppRowComparator>{AppRowComparator{}} : bySize);
        // The short wait gives the model time to write back; a count of one means only the test's
        // own change was written.
        QTest::qWait(5);
        QCOMPARE(written.count(), 1);
        // The stored value stays as written, so an unknown focus such as "tiger" is not replaced
        // in the settings, even though the model shows the running release.
        QCOMPARE(library.defaults.contains(key) ? std::optional(library.defaults.value(key)) : std::nullopt,
                 value);
    }

    // With the running release, the columns are the two newer keys and the running key, newest
    // first. Showing older releases, or having no running release, gives every key of
    // MacOSVersionTable.
    void versionColumns_data()
    {
        QTest::addColumn<std::optional<QString>>("currentOSKey");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<QStringList>("columns");

        const QStringList all = MacOSVersionTable::allKeys();
        QTest::newRow("running and newer")
            << std::optional(running) << false << QStringList{u"macos27"_s, u"macos26"_s, running};
        QTest::newRow("and the older ones") << std::optional(running) << true << all;
        QTest::newRow("no running release") << std::optional<QString>() << false << all;
    }

    void versionColumns()
    {
        QFETCH(std::optional<QString>, currentOSKey);
        QFETCH(bool, previous);
        QFETCH(QStringList, columns);

        Library library;
        AppListViewModel model(library.make(), currentOSKey, library.defaults, [] { return 0.0; });
        model.setShowsPreviousVersions(previous);
        QCOMPARE(model.versionColumnKeys(), columns);
    }

    // Expected rows are in name order. A and F have names equal apart from case, and A stays
    // first. C's reports conflict at the running release, so it appears only under all apps. E and
    // F have no catalog match.
    void filters_data()
    {
        QTest::addColumn<SidebarItem>("selection");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("onlyMatched");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("rows"); // letters, sorted by name

        const SidebarItem all = SidebarItem::scope(StatusScope::all);
        QTest::newRow("all apps") << all << QString() << false << running << u"AFBCDE"_s;
        QTest::newRow("works fine") << SidebarItem::scope(StatusScope::worksFine) << QString() << false
                                    << running << u"A"_s;
        QTest::newRow("some problems")
            << SidebarItem::scope(StatusScope::someProblems) << QString() << false << running << u"D"_s;
        QTest::newRow("doesn't work")
            << SidebarItem::scope(StatusScope::doesntWork) << QString() << false << running << u"B"_s;
        QTest::newRow("unknown") << SidebarItem::scope(StatusScope::unknown) << QString() << false << running
                                 << u"FE"_s;
        // At the older release A's reports say it doesn't work, and every other app has no report
        // there.
        QTest::newRow("at another focus release")
            << SidebarItem::scope(StatusScope::doesntWork) << QString() << false << older << u"A"_s;
        // A focus key outside the release table leaves every app unknown, so all six show.
        QTest::newRow("a focus outside the release table")
            << SidebarItem::scope(StatusScope::unknown) << QString() << false << u"osx"_s << u"AFBCDE"_s;
        // Matched only drops the unmatched E and F but keeps D, whose record is only a suggestion.
        QTest::newRow("matched only keeps suggestions") << all << QString() << true << running << u"ABCD"_s;
        QTest::newRow("matched only, unknown")
            << SidebarItem::scope(StatusScope::unknown) << QString() << true << running << QString();
        // Whitespace around the search is dropped, including the newline, and upper case finds
        // lower case.
        QTest::newRow("search trims and ignores case") << all << u"  EDIT\n"_s << false << running << u"AF"_s;
        QTest::newRow("search at the end of a name") << all << u"editor"_s << false << running << u"AF"_s;
        // The search holds a single non-ASCII letter and finds C by its name.
        QTest::newRow("search for a letter beyond ASCII") << all << u"\u00e9"_s << false << running << u"C"_s;
        QTest::newRow("search longer than the names")
            << all << u"alpha editor pro"_s << false << running << QString();
        // The developer "Acme Software" belongs to A's matched record, so a developer search finds
        // A.
        QTest::newRow("search by developer") << all << u"acme"_s << false << running << u"A"_s;
        QTest::newRow("search within a scope")
            << SidebarItem::scope(StatusScope::unknown) << u"edit"_s << false << running << u"F"_s;
        // An unaccented search does not find "Café".
        QTest::newRow("accents are not folded") << all << u"cafe"_s << false << running << QString();
        // A letter followed by a combining accent finds the precomposed letter, so the search and
        // names are compared in a normalised form.
        QTest::newRow("a decomposed accent finds the composed one")
            << all << u"cafe\u0301"_s << false << running << u"C"_s;
        QTest::newRow("bundle identifiers are not searched")
            << all << u"com.example"_s << false << running << QString();
        // Favourites come from jane's lists, loaded in filters by the account change.
        QTest::newRow("favourites") << SidebarItem::library(LibraryFilter::favourites) << QString() << true
                                    << running << u"AD"_s;
        QTest::newRow("favourites, searched")
            << SidebarItem::library(LibraryFilter::favourites) << u"studio"_s << false << running << u"D"_s;
        QTest::newRow("watching") << SidebarItem::library(LibraryFilter::watching) << QString() << false
                                  << running << u"B"_s;
        // The update filter keeps E even with matched only on, and B is left out because it is up
        // to date.
        QTest::newRow("updates available, unmatched too")
            << SidebarItem::inventory(InventoryFilter::updatesAvailable) << QString() << true << running
            << u"AE"_s;
        QTest::newRow("updates available, searched")
            << SidebarItem::inventory(InventoryFilter::updatesAvailable) << u"ech"_s << false << running
            << u"E"_s;
    }

    // storeLists runs before load, so the lists are in the database when jane's account is
    // applied. The focus is set last, after the other setters.
    void filters()
    {
        QFETCH(SidebarItem, selection);
        QFETCH(QString, search);
        QFETCH(bool, onlyMatched);
        QFETCH(QString, focus);
        QFETCH(QString, rows);

        Library library;
        library.storeLists();
        QVERIFY(library.load());
        AppListViewModel model(*library.store, running, library.defaults, [] { return 0.0; });
        QVERIFY(runTask(model.accountDidChange(jane)).succeeded());

        model.setSelection(selection);
        model.setSearchText(search);
        model.setShowsOnlyMatched(onlyMatched);
        model.setFocusKey(focus);
        QCOMPARE(library.lettersOf(model.filteredRows()), rows);
    }

    // Each call to both adds a forward and a reverse case. Reversing also reverses the name
    // tie-break (E before A by size), while rows equal on every key keep their store order both
    // ways (A before F).
    void sorting_data()
    {
        QTest::addColumn<QList<AppRowComparator>>("sortOrder");
        QTest::addColumn<QString>("rows");

        using Field = AppRowComparator::Field;
        const auto both = [](const char *name, const Field &field, const QString &forward,
                             const QString &reverse) {
            QTest::addRow("%s, forward", name) << QList{comparator(field, Qt::AscendingOrder)} << forward;
            QTest::addRow("%s, reverse", name) << QList{comparator(field, Qt::DescendingOrder)} << reverse;
        };
        // Names that differ only in case are equal and keep their order both ways (A before F).
        both("name", Field::name(), u"AFBCDE"_s, u"EDCBAF"_s);
        // 1.0 < 2.9 < 2.10 < 10.0; no version last.
        both("installed version", Field::installedVersion(), u"EBAFCD"_s, u"DCAFBE"_s);
        // Equal sizes (A, E) fall back to the names; no size last.
        both("size", Field::size(), u"DAEFBC"_s, u"CBFEAD"_s);
        // Intel (B, E) comes first, then universal (C), Apple silicon (A, F), and the unknown
        // architecture (D) last; ties are broken by name.
        both("architecture", Field::architecture(), u"BECAFD"_s, u"DAFCEB"_s);
        // AppKit (B, E), Electron (C), SwiftUI (A), then F and D with no framework, in name order.
        both("framework", Field::framework(), u"BECAFD"_s, u"DFACEB"_s);
        // Updates available (A, E) come first, then up to date (B), then rows with no update info
        // (F, C, D) in name order.
        both("update", Field::update(), u"AEBFCD"_s, u"DCFBEA"_s);
        // At the running release: doesn't work (B), some problems (D), conflicting (C), works fine
        // (A), then the unknown F and E in name order.
        both("release column", Field::version(running), u"BDCAFE"_s, u"EFACDB"_s);
        // At the older release only A has a report (doesn't work), so it leads, and the rest
        // follow in name order.
        both("another release column", Field::version(older), u"AFBCDE"_s, u"EDCBFA"_s);

        // A later key decides only between rows whose names are equal.
        QTest::newRow("name, then size reversed") << QList{comparator(Field::name(), Qt::AscendingOrder),
                                                           comparator(Field::size(), Qt::DescendingOrder)}
                                                  << u"FABCDE"_s;
        // An empty sort list keeps the store order.
        QTest::newRow("no keys: store order") << QList<AppRowComparator>() << u"ABCDEF"_s;
    }

    // Checks the model's order, then sorts the store rows again with std::stable_sort using each
    // comparator in turn. The first key that gives a non-zero result decides, and rows equal on
    // every key return false, so they keep store order. The two orders must match.
    void sorting()
    {
        QFETCH(QList<AppRowComparator>, sortOrder);
        QFETCH(QString, rows);

        Library library;
        QVERIFY(library.load());
        AppListViewModel model(*library.store, running, library.defaults, [] { return 0.0; });
        model.setSortOrder(sortOrder);
        QCOMPARE(library.lettersOf(model.filteredRows()), rows);

        // Each key compares two rows the same way on its own.
        QList<AppRow> sorted = library.store->rows();
        std::stable_sort(sorted.begin(), sorted.end(), [&](const AppRow &left, const AppRow &right) {
            for (const AppRowComparator &key : sortOrder) {
                if (const int result = key.compare(left, right))
                    return result < 0;
            }
            return false;
        });
        QCOMPARE(library.lettersOf(sorted), rows);
    }

    // Counts are listed in the order of allStatusScopes: all, works fine, some problems, doesn't
    // work, unknown.
    void counts_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("onlyMatched");
        QTest::addColumn<QList<int>>("scopeCounts"); // all, works fine, some problems, doesn't work, unknown

        // The conflicting row counts only under All apps.
        QTest::newRow("running release") << running << false << QList<int>{6, 1, 1, 1, 2};
        // At the older release A doesn't work and the other five are unknown, C included, because
        // its conflicting reports are only at the running release.
        QTest::newRow("older release") << older << false << QList<int>{6, 0, 0, 1, 5};
        // E and F have no match; D's suggestion is one.
        QTest::newRow("running release, only matched apps") << running << true << QList<int>{4, 1, 1, 1, 0};
        // Without E and F four rows remain; at the older release B, C and D are unknown.
        QTest::newRow("older release, only matched apps") << older << true << QList<int>{4, 0, 0, 1, 3};
    }

    // Counts are checked after setters that should not affect them. The last check ties all apps
    // to the number of rows shown.
    void counts()
    {
        QFETCH(QString, focus);
        QFETCH(bool, onlyMatched);
        QFETCH(QList<int>, scopeCounts);

        Library library;
        library.storeLists();
        QVERIFY(library.load());
        AppListViewModel model(*library.store, running, library.defaults, [] { return 0.0; });
        // Before any account is applied, no favourites are counted, though the lists are already
        // stored.
        QCOMPARE(model.favouritesCount(), 0);
        QVERIFY(runTask(model.accountDidChange(jane)).succeeded());

        // Neither the search, the older releases' switch nor the selection apply; the matched-only
        // switch does, so that "All apps" counts the rows it shows.
        model.setFocusKey(focus);
        model.setSearchText(u"alpha"_s);
        model.setShowsOnlyMatched(onlyMatched);
        model.setShowsPreviousVersions(true);
        model.setSelection(SidebarItem::library(LibraryFilter::watching));
        QMap<StatusScope, int> expected;
        // scopeCounts must have exactly one entry per scope in allStatusScopes; at() asserts on a
        // shorter list.
        for (size_t i = 0; i < allStatusScopes.size(); ++i)
            expected.insert(allStatusScopes[i], scopeCounts.at(qsizetype(i)));
        QCOMPARE(model.statusCounts(), expected);
        QCOMPARE(model.favouritesCount(), 2);
        QCOMPARE(model.watchingCount(), 1);

        model.setSearchText(QString());
        model.setSelection(SidebarItem::scope(StatusScope::all));
        // With no search and All apps selected, the rows shown must match the All count,
        // matched-only switch included.
        QCOMPARE(model.filteredRows().size(), model.statusCounts().value(StatusScope::all));
    }

    // Checks that a rescan filters the changed rows again under the search already set.
    void rowsThatChangeAreFilteredAnew()
    {
        Library library;
        QVERIFY(library.load());
        AppListViewModel model(*library.store, running, library.defaults, [] { return 0.0; });
        model.setSearchText(u"a"_s);
        // "a" appears in every name except "echo".
        QCOMPARE(library.lettersOf(model.filteredRows()), u"AFBCD"_s);

        // A new application, and one renamed so that the search no longer finds it.
        library.apps[1].name = u"Zulu"_s;
        // G has no bundle id, no facts and no update, and "Aardvark" sorts before every other
        // name.
        library.add(u"G"_s, installed(u"Aardvark"_s, std::nullopt, u"1.0"_s, AppArchitecture::intel),
                    AppInfo(), std::nullopt);
        QVERIFY(library.rescan());
        QCOMPARE(library.lettersOf(model.filteredRows()), u"GAFCD"_s);
    }

    // Turning update checks off while the updates filter is selected is expected to fall back to
    // All apps. Turning them on, or off under another filter, keeps the selection.
    void updateSwitch_data()
    {
        QTest::addColumn<bool>("enabledAtStart");
        QTest::addColumn<SidebarItem>("selection");
        QTest::addColumn<bool>("turnedOn");
        QTest::addColumn<SidebarItem>("after");

        const SidebarItem updates = SidebarItem::inventory(InventoryFilter::updatesAvailable);
        const SidebarItem all = SidebarItem::scope(StatusScope::all);
        QTest::newRow("off while showing updates") << true << updates << false << all;
        QTest::newRow("on while showing updates") << false << updates << true << updates;
        QTest::newRow("off while showing favourites")
            << true << SidebarItem::library(LibraryFilter::favourites) << false
            << SidebarItem::library(LibraryFilter::favourites);
    }

    void updateSwitch()
    {
        QFETCH(bool, enabledAtStart);
        QFETCH(SidebarItem, selection);
        QFETCH(bool, turnedOn);
        QFETCH(SidebarItem, after);

        Library library;
        // The store reads this setting when it is made, as the check below confirms.
        library.defaults.setValue(u"checkAppUpdates"_s, enabledAtStart);
        AppLibraryStore &store = library.make();
        QCOMPARE(store.updatesEnabled(), enabledAtStart);
        AppListViewModel model(store, running, library.defaults, [] { return 0.0; });
        model.setSelection(selection);

        library.defaults.setValue(u"checkAppUpdates"_s, turnedOn);
        // The store follows the setting change with a delay, so this polls.
        QTRY_COMPARE(store.updatesEnabled(), turnedOn);
        QCOMPARE(model.selection(), after);
    }

    // Signing out while a list that needs an account is selected falls back to All apps. A status
    // scope, or staying signed in, keeps the selection.
    void accountChange_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<SidebarItem>("selection");
        QTest::addColumn<SidebarItem>("after");

        const SidebarItem watching = SidebarItem::library(LibraryFilter::watching);
        const SidebarItem favourites = SidebarItem::library(LibraryFilter::favourites);
        const SidebarItem worksFine = SidebarItem::scope(StatusScope::worksFine);
        QTest::newRow("signed out while watching")
            << false << watching << SidebarItem::scope(StatusScope::all);
        QTest::newRow("signed out in favourites")
            << false << favourites << SidebarItem::scope(StatusScope::all);
        QTest::newRow("signed out in a status scope") << false << worksFine << worksFine;
        QTest::newRow("signed in while watching") << true << watching << watching;
    }

    void accountChange()
    {
        QFETCH(bool, signedIn);
        QFETCH(SidebarItem, selection);
        QFETCH(SidebarItem, after);

        Library library;
        library.storeLists();
        QVERIFY(library.load());
        AppListViewModel model(*library.store, running, library.defaults, [] { return 0.0; });
        QVERIFY(runTask(model.accountDidChange(jane)).succeeded());
        QCOMPARE(model.favouritesCount(), 2);

        model.setSelection(selection);
        // nullopt stands for signing out; jane again stays signed in and keeps both favourites.
        QVERIFY(runTask(model.accountDidChange(signedIn ? std::optional(jane) : std::nullopt)).succeeded());
        QCOMPARE(model.selection(), after);
        QCOMPARE(model.favouritesCount(), signedIn ? 2 : 0);
    }

    // Holds the database reads so the account change is still pending when the model is destroyed.
    // The change is then expected to finish and still fill the store's favourites.
    void anAccountChangeOutlivingTheModel()
    {
        Library library;
        library.storeLists();
        library.database->holdReads = true;
        QVERIFY(library.load());
        auto model =
            std::make_unique<AppListViewModel>(*library.store, running, library.defaults, [] { return 0.0; });
        bool finished = false;
        // The coroutine lambda awaits the model's task and then flags it. finished lives on this
        // test's stack for the whole test, so the reference stays valid. The lambda's own task is
        // not kept; finished becoming true shows it ran to the end.
        [](QCoro::Task<void> task, bool &finished) -> QCoro::Task<void> {
            co_await std::move(task);
            finished = true;
        }(model->accountDidChange(jane), finished);
        // Waiting for exactly one held read makes sure the change is blocked inside the database
        // before the model goes away.
        QTRY_COMPARE(library.database->heldReadCount(), 1);
        model.reset();
        library.database->releaseReads();
        QTRY_VERIFY(finished);
        // The favourites reach the store even though the model is gone.
        QCOMPARE(library.store->favouriteSlugs(), QSet<QString>({u"alpha"_s, u"delta-studio-pro"_s}));
    }

    void inspectorAnimatesOnlyWhereItFits_data()
    {
        QTest::addColumn<std::optional<QString>>("currentOSKey");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("animates");

        // Three release columns need 896 + 3 × 72 = 1112 points, all seventeen 2120.
        QTest::newRow("exactly wide enough") << std::optional(running) << 1112.0 << true;
        QTest::newRow("one point too narrow") << std::optional(running) << 1111.0 << false;
        // A width of zero, as when there is no window, never animates.
        QTest::newRow("no window") << std::optional(running) << 0.0 << false;
        QTest::newRow("every release, wide enough") << std::optional<QString>() << 2120.0 << true;
        // Half a point short of 2120 is enough to stop the animation, so the comparison is on real
        // numbers.
        QTest::newRow("every release, too narrow") << std::optional<QString>() << 2119.5 << false;
    }

    void inspectorAnimatesOnlyWhereItFits()
    {
        QFETCH(std::optional<QString>, currentOSKey);
        QFETCH(qreal, width);
        QFETCH(bool, animates);

        Library library;
        // The width is captured by value, so each row's callback keeps its own figure.
        AppListViewModel model(library.make(), currentOSKey, library.defaults, [width] { return width; });
        QSignalSpy presented(&model, &AppListViewModel::isInspectorPresentedChanged);
        // Showing and then hiding checks the animation rule both ways; two real changes give two
        // signals.
        for (bool shown : {true, false}) {
            model.setInspectorPresented(shown);
            QCOMPARE(model.isInspectorPresented(), shown);
            QCOMPARE(model.inspectorChangeAnimates(), animates);
        }
        QCOMPARE(presented.count(), 2);
    }

    // Each setter that changes a value sends one changed signal, and every store change is passed
    // on one for one.
    void announcesEveryChange()
    {
        Library library;
        QVERIFY(library.load());
        AppListViewModel model(*library.store, running, library.defaults, [] { return 0.0; });
        QSignalSpy changed(&model, &AppListViewModel::changed);

        model.setSearchText(u"a"_s);
        model.setSelection(SidebarItem::scope(StatusScope::unknown));
        model.setShowsOnlyMatched(true);
        model.setShowsPreviousVersions(true);
        model.setFocusKey(older);
        QCOMPARE(changed.count(), 5);
        // Setting a value a property already has announces nothing.
        model.setSearchText(u"a"_s);
        QCOMPARE(changed.count(), 5);

        // Every announcement of the store is passed on.
        QSignalSpy storeChanged(library.store.get(), &AppLibraryStore::changed);
        QVERIFY(library.rescan());
        QVERIFY(storeChanged.count() > 0);
        // The model's total is its five own signals plus exactly one for each store signal during
        // the rescan.
        QCOMPARE(changed.count(), 5 + storeChanged.count());
    }
};

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is declared in
// this file.
QTEST_MAIN(AppListViewModelTest)
#include "tst_AppListViewModel.moc"
