/*
 * Tests buildRows, which combines a scanned list of installed applications, an optional catalog
 * matcher and two maps keyed by bundle path (sizes and updates) into one row per application. Each
 * data row chooses whether a catalog is present and how many times four sample applications
 * repeat. For every row the test checks that it keeps its application in scan order and gets the
 * expected catalog slug. Only matched rows carry version cells for every release that
 * MacOSVersionTable lists. Size and update data are found through the path text of the bundle.
 */
#include "CatalogPrinters.h"
#include "Inventory/RowBuilder.h"
#include "Models/MacOSVersionTable.h"

#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

InstalledApp installed(const QString &path, const QString &name, std::optional<QString> bundleId,
                       std::optional<QString> version)
{
    InstalledApp app;
    // The id is the bundle id when one is given, else the path: "Other Thing" gets
    // "/Applications/Other.app" as its id.
    app.id = bundleId.value_or(path);
    app.name = name;
    app.bundleId = std::move(bundleId);
    app.version = std::move(version);
    app.path = QUrl::fromLocalFile(path);
    return app;
}

// Only the size is set, so a row's info compares equal to this value only if buildRows passes the
// map entry through unchanged.
AppInfo sized(qint64 bytes)
{
    AppInfo info;
    info.sizeBytes = bytes;
    return info;
}

// The status tree nests "osx", then osKey, then version "2,1", with 3 of 3 reports saying the app
// works fine.
CatalogApp record(const QString &slug, const QString &name, const QString &bundleId, const QString &osKey)
{
    CatalogApp app;
    app.slug = slug;
    app.name = name;
    app.bundleIdOsx = QStringList{bundleId};
    RawStatusEntry works;
    works.worksFine = 3;
    works.total = 3;
    app.statuses = StatusTree{{u"osx"_s, StatusReleases{{osKey, StatusVersions{{u"2,1"_s, works}}}}}};
    return app;
}

} // namespace

class tst_RowBuilder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rows_data();
    void rows();
};

void tst_RowBuilder::rows_data()
{
    QTest::addColumn<bool>("withCatalog");
    QTest::addColumn<QStringList>("expectedMatches"); // record slug per row; empty: none
    QTest::addColumn<int>("copies");                  // of the four applications, one after the other

    QTest::newRow("no catalog") << false << QStringList{QString(), QString(), QString(), QString()} << 1;
    // The first Writer's bundle id differs from the record's only in case, yet the test expects a
    // bundle-id match for it. Sketch Pad 3 has no bundle id and matches "sketch" as a suggestion.
    QTest::newRow("catalog") << true << QStringList{u"writer"_s, QString(), u"sketch"_s, u"writer"_s} << 1;
    // Built in stretches on several threads; the rows stay in scan order.
    QTest::newRow("thousands of rows")
        << true << QStringList{u"writer"_s, QString(), u"sketch"_s, u"writer"_s} << 700;
}

void tst_RowBuilder::rows()
{
    QFETCH(bool, withCatalog);
    QFETCH(QStringList, expectedMatches);
    QFETCH(int, copies);

    // In scan order, which the rows keep: two copies of one application among them.
    const QList<InstalledApp> four{
        installed(u"/Applications/Writer.app"_s, u"Writer"_s, u"com.example.Writer"_s, u"2.1"_s),
        installed(u"/Applications/Other.app"_s, u"Other Thing"_s, std::nullopt, std::nullopt),
        installed(u"/Applications/Sketch Pad 3.app/"_s, u"Sketch Pad 3"_s, std::nullopt, std::nullopt),
        installed(u"/Users/me/Applications/Writer.app"_s, u"Writer"_s, u"com.example.writer"_s, u"1.0"_s),
    };
    QList<InstalledApp> apps;
    // Repeating the four keeps each expected slug at index i % 4.
    for (int copy = 0; copy < copies; ++copy)
        apps += four;
    // Gone.app has no installed application, so a size for a path that was not scanned must not
    // appear in any row.
    QHash<QString, AppInfo> infoByPath{{u"/Applications/Writer.app"_s, sized(1200)},
                                       {u"/Applications/Sketch Pad 3.app"_s, sized(77)},
                                       {u"/Applications/Gone.app"_s, sized(5)}};
    // Only the second Writer copy has an update.
    UpdateInfoMap updateByPath;
    UpdateInfo update;
    update.latestVersion = u"2.2"_s;
    updateByPath.insert(u"/Users/me/Applications/Writer.app"_s, update);

    std::optional<MatchService> matcher;
    if (withCatalog) {
        // The two records list their statuses under different release keys, "macos14" and
        // "ventura".
        matcher.emplace(CatalogIndex(CatalogApps{
            {u"writer"_s, record(u"writer"_s, u"Writer"_s, u"com.example.writer"_s, u"macos14"_s)},
            {u"sketch"_s, record(u"sketch"_s, u"Sketch Pad"_s, u"com.example.sketch"_s, u"ventura"_s)}}));
    }

    const QList<AppRow> rows = buildRows(apps, matcher, infoByPath, updateByPath);

    // Unmatched applications still get a row, so no row is dropped.
    QCOMPARE(rows.size(), apps.size());
    const QStringList releases = MacOSVersionTable::allKeys();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const AppRow &row = rows[i];
        QCOMPARE(row.installed, apps[i]);
        QCOMPARE(row.match ? row.match->catalogApp.slug : QString(), expectedMatches[i % 4]);
        if (row.match) {
            // Every release of the table, also when the installed version is unknown.
            QCOMPARE(row.cells.size(), releases.size());
            // The installed version is empty for Sketch Pad 3, and versionCells must still fill
            // every release.
            QCOMPARE(row.cells, versionCells(row.match->catalogApp, apps[i].version, releases));
        } else {
            QVERIFY(row.cells.isEmpty());
        }
        // Both maps are looked up through bundlePathText, which turns the URL into the key form.
        const QString path = bundlePathText(apps[i].path);
        QCOMPARE(row.info, infoByPath.contains(path) ? std::optional(infoByPath.value(path)) : std::nullopt);
        QCOMPARE(row.update,
                 updateByPath.contains(path) ? std::optional(updateByPath.value(path)) : std::nullopt);
    }
    // The path as the maps key it, without a trailing slash.
    QCOMPARE(rows[2].info, std::optional(sized(77)));
    if (withCatalog) {
        QCOMPARE(rows[0].match->confidence, AppMatch::Confidence::bundleId);
        QCOMPARE(rows[2].match->confidence, AppMatch::Confidence::suggestion);
        // The "macos14" cell picks up community data from the 3-of-3 status in the writer record.
        QVERIFY(rows[0].cells.value(u"macos14"_s).community.has_value());
    }

    // With no applications there are no rows, whether or not a matcher is given.
    QVERIFY(buildRows({}, matcher, infoByPath, updateByPath).isEmpty());
}

QTEST_GUILESS_MAIN(tst_RowBuilder)
#include "tst_RowBuilder.moc"
