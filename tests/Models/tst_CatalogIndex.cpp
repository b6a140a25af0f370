/*
 * Tests the catalog index that maps lower-cased bundle identifiers and app names to record keys,
 * and the lower-casing helpers it uses. initTestCase makes Turkish the default locale before any
 * other test runs, so any casing that follows the locale would show in later rows. The lowercasing
 * rows check that plain lower-casing gives the expected text and that the appending variant writes
 * the composed form after existing content. The index rows build a CatalogIndex from a record map
 * and compare all three of its tables. collidingIdentifiers checks that records differing only in
 * case share one key.
 */
#include "CatalogPrinters.h"
#include "Models/CatalogIndex.h"
#include "Models/TextCase.h"

#include <QLocale>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

using KeyMap = QHash<QString, QString>;
// Registering the hash type lets QTest data columns and QFETCH carry the expected tables.
Q_DECLARE_METATYPE(KeyMap)

class tst_CatalogIndex : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void lowercasing_data();
    void lowercasing();
    void index_data();
    void index();
    void collidingIdentifiers();
};

// The default locale stays set for every test function that runs after this one.
void tst_CatalogIndex::initTestCase()
{
    // Turkish maps I to dotless ı; the index must not follow the user's language.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
}

// Several rows probe the edges of the ASCII letter ranges: '@' sits before 'A', '[' after 'Z', '`'
// before 'a' and '{' after 'z'. An off-by-one range check would show there.
void tst_CatalogIndex::lowercasing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("ASCII identifier") << u"Com.Example.APP-setapp"_s << u"com.example.app-setapp"_s;
    QTest::newRow("ASCII already lower case") << u"org.example.reader"_s << u"org.example.reader"_s;
    QTest::newRow("I is i whatever the locale") << u"ICLOUD"_s << u"icloud"_s;
    // U+0130 lowers to 'i' plus combining dot above U+0307, so the result is one code unit longer
    // than the input.
    QTest::newRow("dotted capital I becomes two code points") << u"\u0130stanbul"_s << u"i\u0307stanbul"_s;
    QTest::newRow("final sigma") << u"ΟΔΟΣ ΟΔΟΣ."_s << u"οδος οδος."_s;
    // The leading Σ becomes σ while the trailing one takes the final form ς.
    QTest::newRow("sigma inside a word") << u"ΣΑΣ"_s << u"σας"_s;
    QTest::newRow("capital sharp s") << u"STRA\u1E9EE"_s << u"straße"_s;
    QTest::newRow("already lower case") << u"ärger ß"_s << u"ärger ß"_s;
    // Both characters need a surrogate pair in UTF-16, so lowering has to work on whole code
    // points rather than single code units.
    QTest::newRow("outside the basic plane") << u"\U00010400"_s << u"\U00010428"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("neighbours of A and Z, across a word and a tail") << u"@AZ[`az{Q"_s << u"@az[`az{q"_s;
    // The embedded NUL and the control characters pass through unchanged while the letters between
    // them are lowered.
    QTest::newRow("DEL and control characters")
        << u"\u007fA\u0001B\u001fC\u0000D"_s << u"\u007fa\u0001b\u001fc\u0000d"_s;
    QTest::newRow("non-ASCII in the tail") << u"ABCD\u00c9"_s << u"abcd\u00e9"_s;
    QTest::newRow("non-ASCII in the first word") << u"\u00c0BCDEFGH"_s << u"\u00e0bcdefgh"_s;
    QTest::newRow("one capital at the end of a long identifier")
        << u"com.example.reader.helperX"_s << u"com.example.reader.helperx"_s;
}

void tst_CatalogIndex::lowercasing()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(lowercased(text), expected);
    // Appended after a text that is there already, which stays as it was.
    QString appended = u"Ab "_s;
    // The prefix "Ab " keeps its capital A, which shows that only the appended part is lowered.
    appendLowercasedComposed(text, appended);
    QCOMPARE(appended, u"Ab "_s + lowercasedComposed(text));
}

// Both expected tables map a lower-cased key to the record's key in the CatalogApps map.
void tst_CatalogIndex::index_data()
{
    QTest::addColumn<CatalogApps>("apps");
    QTest::addColumn<KeyMap>("byBundleId");
    QTest::addColumn<KeyMap>("byName");

    QTest::newRow("no records") << CatalogApps() << KeyMap() << KeyMap();
    // The mixed-case identifier "com.Pencil.Sketchy" is lowered to "com.pencil.sketchy", and each
    // identifier of the record gets its own entry.
    QTest::newRow("every identifier and the name, lower-cased")
        << CatalogApps{{u"sketchy"_s,
                        {.slug = u"sketchy"_s,
                         .name = u"Sketchy Pro"_s,
                         .bundleIdOsx =
                             QStringList{u"com.Pencil.Sketchy"_s, u"com.pencil.sketchy-setapp"_s}}}}
        << KeyMap{{u"com.pencil.sketchy"_s, u"sketchy"_s}, {u"com.pencil.sketchy-setapp"_s, u"sketchy"_s}}
        << KeyMap{{u"sketchy pro"_s, u"sketchy"_s}};
    // The tables hold the map key "a", not the slug field "b".
    QTest::newRow("record key, not slug")
        << CatalogApps{{u"a"_s,
                        {.slug = u"b"_s, .name = u"Alpha"_s, .bundleIdOsx = QStringList{u"x.alpha"_s}}}}
        << KeyMap{{u"x.alpha"_s, u"a"_s}} << KeyMap{{u"alpha"_s, u"a"_s}};
    // A name left unset adds no name entry. Row 91 sets the name explicitly to an empty QString,
    // and that empty text does become a key.
    QTest::newRow("no identifiers, no name")
        << CatalogApps{{u"a"_s, {.slug = u"a"_s, .bundleIdOsx = QStringList{}}}, {u"b"_s, {.slug = u"b"_s}}}
        << KeyMap() << KeyMap();
    QTest::newRow("empty name and empty identifier are indexed")
        << CatalogApps{{u"a"_s, {.slug = u"a"_s, .name = QString(), .bundleIdOsx = QStringList{QString()}}}}
        << KeyMap{{QString(), u"a"_s}} << KeyMap{{QString(), u"a"_s}};
    // Leading and trailing spaces stay part of the key " mail ".
    QTest::newRow("names are not trimmed") << CatalogApps{{u"a"_s, {.slug = u"a"_s, .name = u" Mail "_s}}}
                                           << KeyMap() << KeyMap{{u" mail "_s, u"a"_s}};
    // İNDIR becomes "i" + U+0307 + "ndir", following the same two-code-point rule as the
    // lowercasing rows.
    QTest::newRow("non-ASCII name") << CatalogApps{{u"i"_s, {.slug = u"i"_s, .name = u"\u0130NDIR"_s}}}
                                    << KeyMap() << KeyMap{{u"i\u0307ndir"_s, u"i"_s}};
    // A large catalog fills the two tables at once, on two threads.
    CatalogApps many;
    KeyMap manyIds;
    KeyMap manyNames;
    // For i = 7 this builds identifier "com.Example.7" and name "App 7", which are expected under
    // "com.example.7" and "app 7".
    for (int i = 0; i < 5000; ++i) {
        const QString key = u"app-"_s + QString::number(i);
        many.insert(key, {.slug = key,
                          .name = u"App "_s + QString::number(i),
                          .bundleIdOsx = QStringList{u"com.Example."_s + QString::number(i)}});
        manyIds.insert(u"com.example."_s + QString::number(i), key);
        manyNames.insert(u"app "_s + QString::number(i), key);
    }
    QTest::newRow("thousands of records") << many << manyIds << manyNames;
    // E followed by combining acute U+0301 is lowered and composed into the single code point
    // U+00E9, so the key is "café" in composed form.
    QTest::newRow("decomposed name, composed key")
        << CatalogApps{{u"c"_s, {.slug = u"c"_s, .name = u"CAFE\u0301"_s}}} << KeyMap()
        << KeyMap{{u"caf\u00e9"_s, u"c"_s}};
}

void tst_CatalogIndex::index()
{
    QFETCH(CatalogApps, apps);
    QFETCH(KeyMap, byBundleId);
    QFETCH(KeyMap, byName);

    const CatalogIndex index(apps);
    // The index keeps its records unchanged alongside the two lookup tables.
    QCOMPARE(index.apps, apps);
    QCOMPARE(index.byBundleId, byBundleId);
    QCOMPARE(index.byName, byName);
}

void tst_CatalogIndex::collidingIdentifiers()
{
    const CatalogIndex index(CatalogApps{
        {u"a"_s, {.slug = u"a"_s, .name = u"Same"_s, .bundleIdOsx = QStringList{u"com.x.App"_s}}},
        {u"b"_s, {.slug = u"b"_s, .name = u"SAME"_s, .bundleIdOsx = QStringList{u"COM.X.APP"_s}}},
    });
    // "com.x.App" and "COM.X.APP" lower to the same text, so the table holds exactly one key
    // rather than two.
    QCOMPARE(index.byBundleId.keys(), QStringList{u"com.x.app"_s});
    QCOMPARE(index.byName.keys(), QStringList{u"same"_s});
    // Which record wins is unspecified; either must be a record of the index.
    QVERIFY(index.apps.contains(index.byBundleId.value(u"com.x.app"_s)));
    QVERIFY(index.apps.contains(index.byName.value(u"same"_s)));
}

QTEST_GUILESS_MAIN(tst_CatalogIndex)
#include "tst_CatalogIndex.moc"
