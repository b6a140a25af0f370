/*
 * Tests RememberedMatches, the stored form of match results, and MatchCache, which writes that
 * form to a file and recalls it later. Fixture rows come from rowsOf, which runs buildRows over
 * the fixed apps list against the catalog MatchService, so expectations are always what matching
 * itself produced. An encoded document carries a catalog stamp, and decode returns nothing when
 * the stamp differs, the JSON is malformed or any value breaks the catalog limits. covers decides
 * whether a new scan can be served from what was remembered, and extent sorts a document into
 * within limits, beyond them or unreadable. The cache tests write into a temporary folder and wait
 * on recall through runTask.
 */
#include "CatalogRecordBuilder.h"
#include "InstalledAppFixture.h"
#include "Inventory/MatchCache.h"
#include "Inventory/RowBuilder.h"
#include "Models/CatalogDecoder.h"
#include "TaskResult.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

// Lets QTest data columns hold these two types.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(RememberedMatches::Extent)

namespace {

// A minimal catalog record with one bundle identifier and a single status entry, enough for a
// match to carry a full record through encode and decode.
CatalogApp record(const QString &slug, const QString &name, const QString &bundleId)
{
    CatalogApp catalogApp;
    catalogApp.slug = slug;
    catalogApp.name = name;
    catalogApp.bundleIdOsx = QStringList{bundleId};
    catalogApp.statuses = StatusTree{
        {u"osx"_s,
         {{u"macos14"_s, {{u"1,0"_s, RawStatusEntry{.worksFine = 3, .updatedAt = u"2024-01-02"_s}}}}}}};
    return catalogApp;
}

// Matched by identifier, by name, as a suggestion, not at all, without an identifier, and one
// bundle that could not be read.
const QList<InstalledApp> apps = [] {
    // No identifier and a read failure: this row never matches, which the covers rows rely on.
    InstalledApp unreadable = installedApp(u"Broken"_s, std::nullopt);
    unreadable.readFailure = u"The bundle could not be read."_s;
    return QList<InstalledApp>{installedApp(u"Alpha"_s, u"com.example.alpha"_s),
                               installedApp(u"Beta Writer"_s, u"com.other.beta"_s),
                               installedApp(u"Gamma Studio Pro"_s, u"com.example.gamma"_s),
                               installedApp(u"Unknown Tool"_s, u"com.example.unknown"_s),
                               installedApp(u"Delta"_s, std::nullopt),
                               unreadable};
}();

// Gamma's catalog identifier differs from the installed one and its name is shorter, so Gamma
// Studio Pro can only be a suggestion; Beta's identifier differs too, but its name is exact, and
// Unknown Tool matches nothing.
const MatchService catalog(catalogIndex({record(u"alpha"_s, u"Alpha"_s, u"com.example.alpha"_s),
                                         record(u"beta"_s, u"Beta Writer"_s, u"com.example.beta"_s),
                                         record(u"gamma"_s, u"Gamma Studio"_s, u"com.example.gamma-mac"_s),
                                         record(u"delta"_s, u"Delta"_s, u"com.example.delta"_s)}));

QList<AppRow> rowsOf(const QList<InstalledApp> &installed)
{
    // Rows are rebuilt on every call, so tests that compare two calls rely on buildRows giving the
    // same rows each time.
    return buildRows(installed, catalog, {}, {});
}

// A kept-matches document of `count` applications known by their names alone, followed by `tail`
// inside the list.
QByteArray namesOnly(qsizetype count, const QByteArray &tail = {})
{
    // Each repeat adds one app and the closing Z adds one more, so namesOnly(n) holds n + 1 apps
    // plus whatever `tail` adds; namesOnly(mostApps - 1) holds exactly mostApps.
    return R"({"catalog":"stamp","apps":[)" + QByteArray(R"({"name":"A"},)").repeated(count) + tail +
           R"({"name":"Z"}]})";
}

// Neither JSON nor a cut-off document: only a reader that reaches it sees that it is not JSON.
const QByteArray garbage = R"({"name": tru, [}}, nul},)"_ba;

} // namespace

class tst_MatchCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rememberedMatchesAreTheCatalogsMatches();
    void documentsThatServeNothing_data();
    void documentsThatServeNothing();
    void covers_data();
    void covers();
    void recallServesOnlyTheCatalogItWasMadeFrom_data();
    void recallServesOnlyTheCatalogItWasMadeFrom();
    void aFileLongerThanACatalogIsNotRead();
    void readingStopsAtTheLimits_data();
    void readingStopsAtTheLimits();
};

// Every kind of match comes back as the catalog made it, record and all, once written and read.
void tst_MatchCache::rememberedMatchesAreTheCatalogsMatches()
{
    // Index 2 is Gamma Studio Pro; checking it is a suggestion makes sure the round trip covers
    // all three confidences.
    const QList<AppRow> rows = rowsOf(apps);
    QCOMPARE(rows.at(2).match->confidence, AppMatch::Confidence::suggestion);
    const std::optional<RememberedMatches> read =
        RememberedMatches::decode(RememberedMatches::fromRows(rows).encode(u"stamp"_s), u"stamp"_s);
    QVERIFY(read);
    QCOMPARE(*read, RememberedMatches::fromRows(rows));
    // The outer optional must be engaged for every row, since each was remembered; the inner one
    // carries the row's match or its absence.
    for (const AppRow &row : rows)
        QCOMPARE(read->find(row.installed), std::optional<std::optional<AppMatch>>(row.match));
    // The rows made from what was read are the catalog's rows.
    QCOMPARE(buildRows(apps, *read, {}, {}, BuiltRows()).rows, rows);
}

void tst_MatchCache::documentsThatServeNothing_data()
{
    QTest::addColumn<QByteArray>("document");

    // A valid document under the right stamp, kept only so it can be cut in half below.
    const QByteArray good = RememberedMatches::fromRows(rowsOf(apps)).encode(u"stamp"_s);
    QTest::newRow("no file") << QByteArray();
    QTest::newRow("written for another catalog")
        << RememberedMatches::fromRows(rowsOf(apps)).encode(u"other stamp"_s);
    // Half of a valid document breaks off mid-JSON, and decode must refuse it rather than keep
    // what it parsed.
    QTest::newRow("cut short") << good.left(good.size() / 2);
    QTest::newRow("not JSON") << "matches"_ba;
    QTest::newRow("no stamp") << R"({"apps":[]})"_ba;
    QTest::newRow("apps not a list") << R"({"catalog":"stamp","apps":{}})"_ba;
    // The rows from here on are valid JSON under the right stamp; one bad field must refuse the
    // whole document, not just that app.
    QTest::newRow("an application without a name") << R"({"catalog":"stamp","apps":[{"bundleId":"a"}]})"_ba;
    QTest::newRow("an identifier that is not a text")
        << R"({"catalog":"stamp","apps":[{"name":"A","bundleId":7}]})"_ba;
    QTest::newRow("a record that is not a record")
        << R"({"catalog":"stamp","apps":[{"name":"A","confidence":"bundleId","record":[]}]})"_ba;
    QTest::newRow("a record without its confidence")
        << R"({"catalog":"stamp","apps":[{"name":"A","record":{"slug":"a"}}]})"_ba;
    QTest::newRow("an unknown confidence")
        << R"({"catalog":"stamp","apps":[{"name":"A","confidence":"guess","record":{"slug":"a"}}]})"_ba;
    // Held to the catalog's limits: what no catalog may hold is no file of ours.
    const QByteArray tooLong(CatalogLimits::maxTextBytes + 1, 'x');
    QTest::newRow("a name longer than any catalog text")
        << QByteArray(R"({"catalog":"stamp","apps":[{"name":")" + tooLong + R"("}]})");
    QTest::newRow("a developer longer than any catalog text") << QByteArray(
        R"({"catalog":"stamp","apps":[{"name":"A","confidence":"exactName","record":{"slug":"a","developer":")" +
        tooLong + R"("}}]})");
    // maxItems empty strings plus one more make maxItems + 1 list entries, one over the item
    // limit.
    QTest::newRow("more items than a catalog may hold") << QByteArray(
        R"({"catalog":"stamp","apps":[{"name":"A","confidence":"exactName","record":{"slug":"a","bundle_id_osx":[)" +
        QByteArray("\"\",").repeated(CatalogLimits::maxItems) + R"(""]}}]})");
}

void tst_MatchCache::documentsThatServeNothing()
{
    QFETCH(QByteArray, document);
    // Every row must decode to nothing under "stamp", including the one written under another
    // stamp.
    QCOMPARE(RememberedMatches::decode(document, u"stamp"_s), std::nullopt);
}

void tst_MatchCache::covers_data()
{
    QTest::addColumn<QList<InstalledApp>>("found");
    QTest::addColumn<bool>("covered");

    // Each variant is copied from Alpha and changes one field, so covers has to notice a change of
    // name or identifier.
    InstalledApp renamed = apps.at(0);
    renamed.name = u"Alpha 2"_s;
    InstalledApp otherIdentifier = apps.at(0);
    otherIdentifier.bundleId = u"com.example.alpha2"_s;
    InstalledApp identifierLost = apps.at(0);
    identifierLost.bundleId.reset();
    InstalledApp newUnreadable = installedApp(u"Also Broken"_s, std::nullopt);
    newUnreadable.readFailure = u"The bundle could not be read."_s;

    // apps itself is what the remembered matches were built from, so it is covered in full.
    QTest::newRow("the same applications") << apps << true;
    QTest::newRow("fewer, in another order") << QList<InstalledApp>{apps.at(4), apps.at(0)} << true;
    // A separately built app with Alpha's name and identifier still counts as covered.
    QTest::newRow("another copy elsewhere")
        << QList<InstalledApp>{installedApp(u"Alpha"_s, u"com.example.alpha"_s)} << true;
    QTest::newRow("a new application")
        << QList<InstalledApp>{apps.at(0), installedApp(u"Zeta"_s, u"com.z"_s)} << false;
    QTest::newRow("renamed") << QList<InstalledApp>{renamed} << false;
    QTest::newRow("another identifier") << QList<InstalledApp>{otherIdentifier} << false;
    QTest::newRow("identifier lost") << QList<InstalledApp>{identifierLost} << false;
    // An unreadable bundle never matches, remembered or not.
    QTest::newRow("a new unreadable bundle") << QList<InstalledApp>{newUnreadable} << true;
}

void tst_MatchCache::covers()
{
    QFETCH(QList<InstalledApp>, found);
    QFETCH(bool, covered);
    // The remembered side is always built from the full apps list; only the found list changes.
    QCOMPARE(RememberedMatches::fromRows(rowsOf(apps)).covers(found), covered);
}

void tst_MatchCache::recallServesOnlyTheCatalogItWasMadeFrom_data()
{
    QTest::addColumn<std::optional<QString>>("usableCatalog");
    QTest::addColumn<bool>("served");

    QTest::newRow("the same catalog file") << std::optional(u"s1"_s) << true;
    QTest::newRow("another catalog file") << std::optional(u"s2"_s) << false;
    QTest::newRow("no catalog file the load will read") << std::optional<QString>() << false;
}

void tst_MatchCache::recallServesOnlyTheCatalogItWasMadeFrom()
{
    QFETCH(std::optional<QString>, usableCatalog);
    QFETCH(bool, served);

    QTemporaryDir folder;
    const QString path = folder.filePath(u"matches.json"_s);
    // A provider that gives no catalog stamp; the first cache below only writes.
    const auto none = [] { return std::optional<QString>(); };
    {
        // The temporary folder starts empty, so there is no file before the first write.
        MatchCache cache(path, none, none);
        QVERIFY(!cache.hasFile());
        // Tagged with stamp s1, which the second cache's provider must return for recall to serve
        // these rows.
        cache.remember(rowsOf(apps), u"s1"_s);
        // A write only scheduled is made when the cache goes, as at a quit.
    }
    // The second constructor argument supplies the stamp the load will read against; recall serves
    // the file only when it equals s1.
    MatchCache cache(
        path, [&] { return usableCatalog; }, none);
    QVERIFY(cache.hasFile());
    // runTask waits for the asynchronous recall; succeeded means the read itself worked, even when
    // nothing is served.
    const TaskResult<std::optional<RememberedMatches>> recalled = runTask(cache.recall());
    QVERIFY(recalled.succeeded());
    // A stamp that differs, or none at all, gives an empty optional inside a successful result,
    // not a failure.
    QCOMPARE(recalled.value->has_value(), served);
    if (served)
        QCOMPARE(**recalled.value, RememberedMatches::fromRows(rowsOf(apps)));
}

// However well formed, a file longer than any catalog may be is ignored (and written anew with
// the next rows), never read into memory.
void tst_MatchCache::aFileLongerThanACatalogIsNotRead()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"matches.json"_s);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(RememberedMatches::fromRows(rowsOf(apps)).encode(u"s1"_s)) > 0);
        // Blanks after the document leave it as it was.
        const QByteArray blanks(1 << 20, ' ');
        // Writes 1 MiB blocks until the file is past the document limit; the resize below then
        // trims it to exactly one byte over.
        while (file.size() <= CatalogLimits::maxDocumentBytes)
            QCOMPARE(file.write(blanks), blanks.size());
    }
    QVERIFY(QFile::resize(path, CatalogLimits::maxDocumentBytes + 1));
    const auto none = [] { return std::optional<QString>(); };
    MatchCache cache(
        path, [] { return std::optional(u"s1"_s); }, none);
    const TaskResult<std::optional<RememberedMatches>> recalled = runTask(cache.recall());
    QVERIFY(recalled.succeeded());
    // Refused on its size alone: recall still succeeds, with nothing, as for a missing file.
    QCOMPARE(*recalled.value, std::nullopt);

    // One byte less, and it serves.
    QVERIFY(QFile::resize(path, CatalogLimits::maxDocumentBytes));
    const TaskResult<std::optional<RememberedMatches>> atTheLimit = runTask(cache.recall());
    QVERIFY(atTheLimit.succeeded());
    QCOMPARE(*atTheLimit.value, RememberedMatches::fromRows(rowsOf(apps)));
}

void tst_MatchCache::readingStopsAtTheLimits_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<RememberedMatches::Extent>("extent");

    using Extent = RememberedMatches::Extent;
    // Each application counts as a record.
    constexpr qsizetype mostApps = CatalogLimits::maxItems / CatalogLimits::itemsPerRecord;
    // Exactly maxTextBytes is allowed; one byte more is over the limit.
    const QByteArray longest(CatalogLimits::maxTextBytes, 'x');
    QTest::newRow("the matches of a catalog")
        << RememberedMatches::fromRows(rowsOf(apps)).encode(u"stamp"_s) << Extent::withinLimits;
    QTest::newRow("as many applications as a catalog may hold")
        << namesOnly(mostApps - 1) << Extent::withinLimits;
    // What follows the first item past the limit is never read.
    QTest::newRow("one application more, and then no JSON")
        << namesOnly(mostApps, garbage) << Extent::beyondLimits;
    // The garbage lies well inside the limits here, so the reader reaches it and must report
    // unreadable, not beyond limits.
    QTest::newRow("no JSON before the limit") << namesOnly(1, garbage) << Extent::unreadable;
    // Depth alone makes this unreadable, though no text or item limit is near.
    QTest::newRow("lists nested deeper than a document may be")
        << namesOnly(1, R"({"name":"A","more":)" + QByteArray(100000, '[') + QByteArray(100000, ']') + "},")
        << Extent::unreadable;
    QTest::newRow("the longest text")
        << namesOnly(1, R"({"name":")" + longest + R"("},)") << Extent::withinLimits;
    // Escapes only shorten a text: the text is what counts, not its spelling.
    QTest::newRow("the longest text, escaped")
        << namesOnly(1,
                     R"({"name":")" + QByteArray("\\u0078").repeated(CatalogLimits::maxTextBytes) + R"("},)")
        << Extent::withinLimits;
    // Each escape stands for one character, so maxTextBytes + 1 of them make a text one over the
    // limit.
    QTest::newRow("a text too long, escaped")
        << namesOnly(1, R"({"name":")" + QByteArray("\\u0078").repeated(CatalogLimits::maxTextBytes + 1) +
                            R"("},)")
        << Extent::beyondLimits;
    // 6 * maxTextBytes + 1 blanks between tokens belong to no text, so they do not count toward
    // the text limit.
    QTest::newRow("a short text before many blanks")
        << namesOnly(1, R"({"name":"A")" + QByteArray(6 * CatalogLimits::maxTextBytes + 1, ' ') + R"(},)")
        << Extent::withinLimits;
    // The extra x makes the text one byte over; the garbage after it must not be reached, or the
    // result would be unreadable.
    QTest::newRow("a text too long, and then no JSON")
        << namesOnly(1, R"({"name":")" + longest + R"(x"},)" + garbage) << Extent::beyondLimits;
    // Same as above for a member name: the limit applies to member names as well as values.
    QTest::newRow("a member name too long, and then no JSON")
        << namesOnly(1, R"({")" + longest + R"(x":1},)" + garbage) << Extent::beyondLimits;
    // The items of a record: one for each entry of its lists, and for each member of its trees'
    // levels.
    const auto withRecord = [](const QByteArray &members) {
        // The filler count is chosen so that the first record below lands exactly at the item
        // limit and the second, with one more status version, lands just past it.
        return namesOnly(mostApps - 4,
                         R"({"name":"R","confidence":"exactName","record":{"slug":"r",)" + members + "}},");
    };
    QTest::newRow("a record at the limit")
        << withRecord(
               R"("bundle_id_osx":["a","b"],"developer_status":{"osx":{"macos14":{"status":"supported"}}})")
        << Extent::withinLimits;
    // Per the row name, the second version key under macos14 is the one item too many.
    QTest::newRow("a record past the limit by a version of its statuses")
        << withRecord(R"("platforms":["osx"],"statuses":{"osx":{"macos14":{"1":{},"2":{}}}})")
        << Extent::beyondLimits;
}

// A file holding more than a catalog may is given up at the first item or text too many; what
// follows is never read.
void tst_MatchCache::readingStopsAtTheLimits()
{
    QFETCH(QByteArray, document);
    QFETCH(RememberedMatches::Extent, extent);
    // extent takes no stamp, so only size, depth and syntax decide the answer.
    QCOMPARE(RememberedMatches::extent(document), extent);
}

QTEST_GUILESS_MAIN(tst_MatchCache)
#include "tst_MatchCache.moc"
