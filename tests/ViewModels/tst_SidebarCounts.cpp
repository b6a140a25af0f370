/*
 * Tests the sidebar helpers: each item's id and the raw-value lookups and titles, then the counts
 * shown beside the entries: per status at one version key, per set of catalog slugs, and per
 * available update. The file-local helpers build an AppRow holding only the fields each count
 * reads.
 */
#include "ViewModels/SidebarCounts.h"

#include "ReportCounts.h"

#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

// statusScopeCounts is asked about this key only; cells filed under any other key are ignored.
const QString key = u"macos15"_s;

// nullopt leaves the row with no cells at all; the at parameter files a cell under a different
// key.
AppRow rowWithCell(std::optional<VersionCell> cell, const QString &at = key)
{
    AppRow row;
    if (cell)
        row.cells.insert(at, *cell);
    return row;
}

// A row whose only content is a catalog match with the given slug and confidence.
AppRow matched(const QString &slug, AppMatch::Confidence confidence)
{
    AppRow row;
    AppMatch match;
    match.catalogApp.slug = slug;
    match.confidence = confidence;
    row.match = match;
    return row;
}

// installedVersion is copied from the row, so the row and its update agree on the installed
// version.
AppRow withUpdate(std::optional<QString> installed, std::optional<QString> latestVersion)
{
    AppRow row;
    row.installed.version = std::move(installed);
    UpdateInfo update;
    update.latestVersion = std::move(latestVersion);
    update.installedVersion = row.installed.version;
    row.update = update;
    return row;
}

} // namespace

class SidebarCountsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each id is the kind of item, a dot, and the raw value of its enum.
    void identities_data()
    {
        QTest::addColumn<SidebarItem>("item");
        QTest::addColumn<QString>("id");

        QTest::newRow("all") << SidebarItem::scope(StatusScope::all) << u"scope.all"_s;
        QTest::newRow("doesn't work") << SidebarItem::scope(StatusScope::doesntWork) << u"scope.doesntWork"_s;
        QTest::newRow("favourites") << SidebarItem::library(LibraryFilter::favourites)
                                    << u"library.favourites"_s;
        QTest::newRow("watching") << SidebarItem::library(LibraryFilter::watching) << u"library.watching"_s;
        QTest::newRow("updates") << SidebarItem::inventory(InventoryFilter::updatesAvailable)
                                 << u"inventory.updatesAvailable"_s;
    }

    void identities()
    {
        QFETCH(SidebarItem, item);
        QFETCH(QString, id);
        QCOMPARE(item.id(), id);
    }

    // Every scope must round-trip through its raw value, and lookups match exactly: "All" and
    // "favorites" give nullopt.
    void rawValues()
    {
        for (StatusScope scope : allStatusScopes)
            QCOMPARE(statusScopeFromRawValue(rawValue(scope)), scope);
        QCOMPARE(statusScopeFromRawValue(u"All"_s), std::nullopt);
        QCOMPARE(libraryFilterFromRawValue(u"watching"_s), LibraryFilter::watching);
        QCOMPARE(libraryFilterFromRawValue(u"favorites"_s), std::nullopt);
        QCOMPARE(inventoryFilterFromRawValue(u"updatesAvailable"_s), InventoryFilter::updatesAvailable);
        QCOMPARE(title(StatusScope::doesntWork), u"Doesn't work"_s);
        QCOMPARE(title(StatusScope::unknown), u"Unknown / No reports"_s);
    }

    void statusCounts_data()
    {
        QTest::addColumn<QList<AppRow>>("rows");
        QTest::addColumn<QList<int>>("expected"); // all, works fine, some problems, doesn't work, unknown

        // developerOnly has a developer status but no community counts; noVerdict has all-zero
        // counts; neither yields a verdict.
        VersionCell developerOnly;
        developerOnly.developer = DeveloperStatus();
        VersionCell noVerdict;
        noVerdict.community = reportCounts(0, 0, 0);

        QTest::newRow("no rows") << QList<AppRow>() << QList<int>{0, 0, 0, 0, 0};
        // Each row is counted once under all and once under its one verdict, giving 3 under all.
        QTest::newRow("each verdict once")
            << QList<AppRow>{rowWithCell(VersionCell{reportCounts(3, 1, 0), {}}),
                             rowWithCell(VersionCell{reportCounts(0, 2, 1), {}}),
                             rowWithCell(VersionCell{reportCounts(0, 0, 1), {}})}
            << QList<int>{3, 1, 1, 1, 0};
        // The conflicting counts give no verdict, and the row is not counted as unknown either.
        QTest::newRow("conflicting counts only under all")
            << QList<AppRow>{rowWithCell(VersionCell{reportCounts(2, 2, 0), {}})}
            << QList<int>{1, 0, 0, 0, 0};
        // A missing cell, a cell under another key, zero counts and a developer-only cell all
        // count as unknown, so 4 of 4.
        QTest::newRow("without a verdict at the key")
            << QList<AppRow>{rowWithCell(std::nullopt),
                             rowWithCell(VersionCell{reportCounts(1, 0, 0), {}}, u"macos14"_s),
                             rowWithCell(noVerdict), rowWithCell(developerOnly)}
            << QList<int>{4, 0, 0, 0, 4};
    }

    void statusCounts()
    {
        QFETCH(QList<AppRow>, rows);
        QFETCH(QList<int>, expected);

        // Every scope must appear, even at zero; value() defaults to -1, so a missing scope fails
        // the comparison instead of passing as 0.
        const QMap<StatusScope, int> result = statusScopeCounts(rows, key);
        QCOMPARE(result.size(), qsizetype(allStatusScopes.size()));
        for (size_t i = 0; i < allStatusScopes.size(); ++i)
            QCOMPARE(result.value(allStatusScopes[i], -1), expected.at(qsizetype(i)));
    }

    void slugCounts_data()
    {
        QTest::addColumn<QList<AppRow>>("rows");
        QTest::addColumn<QSet<QString>>("slugs");
        QTest::addColumn<int>("expected");

        // A suggested match counts like a bundle-id match; the row without a match, and the unused
        // slug gamma, add nothing.
        QTest::newRow("a suggested match counts")
            << QList<AppRow>{matched(u"alpha"_s, AppMatch::Confidence::suggestion),
                             matched(u"beta"_s, AppMatch::Confidence::bundleId), AppRow()}
            << QSet<QString>{u"alpha"_s, u"beta"_s, u"gamma"_s} << 2;
        // An empty slug is never counted, even when the set holds an empty string.
        QTest::newRow("an empty slug never counts")
            << QList<AppRow>{matched(QString(), AppMatch::Confidence::exactName)} << QSet<QString>{QString()}
            << 0;
        QTest::newRow("an empty set")
            << QList<AppRow>{matched(u"alpha"_s, AppMatch::Confidence::bundleId)} << QSet<QString>() << 0;
        QTest::newRow("slugs compare exactly")
            << QList<AppRow>{matched(u"Alpha"_s, AppMatch::Confidence::bundleId)} << QSet<QString>{u"alpha"_s}
            << 0;
    }

    void slugCounts()
    {
        QFETCH(QList<AppRow>, rows);
        QFETCH(QSet<QString>, slugs);
        QFETCH(int, expected);
        QCOMPARE(slugMatchCount(rows, slugs), expected);
    }

    void updateCounts_data()
    {
        QTest::addColumn<AppRow>("row");
        QTest::addColumn<int>("expected");

        // Only a latest version that differs from the installed one counts; equal versions or no
        // installed version give 0.
        QTest::newRow("newer version") << withUpdate(u"1.0"_s, u"1.1"_s) << 1;
        QTest::newRow("up to date") << withUpdate(u"1.1"_s, u"1.1"_s) << 0;
        QTest::newRow("no installed version") << withUpdate(std::nullopt, u"1.1"_s) << 0;
        QTest::newRow("no update information") << AppRow() << 0;
    }

    void updateCounts()
    {
        QFETCH(AppRow, row);
        QFETCH(int, expected);
        // The blank second row must add nothing, so the total is always that of the first row
        // alone.
        QCOMPARE(updatesAvailableCount({row, AppRow()}), expected);
    }
};

QTEST_MAIN(SidebarCountsTest)
#include "tst_SidebarCounts.moc"
