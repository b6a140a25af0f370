/*
 * Checks decodeCatalog and decodeCatalogReporting, which turn a whole catalog document, an object
 * mapping member names to records, into CatalogApps keyed by those names. Rows show which members
 * count as records, how a slug is filled in, and that bad parts of a record drop only themselves.
 * Faults in the document as a whole throw a CatalogDecodeError whose code separates invalid JSON,
 * a non-object top level and too many items. The reporting form also lists members refused for
 * oversized texts and counts skipped status entries. The last tests feed bytes read by
 * CacheFile::read and large documents decoded on one or four threads.
 */
#include "CatalogPrinters.h"
#include "Models/CatalogDecoder.h"

#include "Platform/CacheFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

class tst_CatalogDecoder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodes_data();
    void decodes();
    void rejectsDocument_data();
    void rejectsDocument();
    void refusesRecordsWithOversizedTexts_data();
    void refusesRecordsWithOversizedTexts();
    void reportsSkippedStatusEntries();
    void decodesWhereverTheBytesLie_data();
    void decodesWhereverTheBytesLie();
    void largeCatalogDecodesAsOneWhole_data();
    void largeCatalogDecodesAsOneWhole();
};

void tst_CatalogDecoder::decodes_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<CatalogApps>("expected");

    QTest::newRow("empty object") << QByteArray("{}") << CatalogApps();
    // Records are keyed by member name, and a record's own slug is kept even when it differs, as
    // "b" under "a".
    QTest::newRow("record keys are member names, not slugs")
        << QByteArray(R"({"a": {"slug": "b", "name": "Alpha"}, "c": {"slug": "c", "name": "C"}})")
        << CatalogApps{{u"a"_s, {.slug = u"b"_s, .name = u"Alpha"_s}},
                       {u"c"_s, {.slug = u"c"_s, .name = u"C"_s}}};
    // A slug that is missing, empty or not text is replaced by the member name.
    QTest::newRow("missing, empty or numeric slug takes the member name")
        << QByteArray(
               R"({"one": {"name": "One"}, "two": {"slug": "", "name": "Two"}, "three": {"slug": 5, "name": "3"}})")
        << CatalogApps{{u"one"_s, {.slug = u"one"_s, .name = u"One"_s}},
                       {u"two"_s, {.slug = u"two"_s, .name = u"Two"_s}},
                       {u"three"_s, {.slug = u"three"_s, .name = u"3"_s}}};
    // Members that are not objects are dropped quietly rather than failing the document.
    QTest::newRow("members that are not records are dropped")
        << QByteArray(
               R"({"n": 1, "s": "text", "z": null, "l": [{"slug": "l"}], "t": true, "ok": {"name": "OK"}})")
        << CatalogApps{{u"ok"_s, {.slug = u"ok"_s, .name = u"OK"_s}}};
    // An application is known by its name: objects without one are error texts, other services'
    // answers or debris, however record-like their other members look.
    QTest::newRow("members without a name are not records")
        << QByteArray(R"({"error": "Service unavailable", "details": {"reason": "maintenance"},
                         "a": {}, "b": {"error": "Permission denied"}, "blank": {"name": ""},
                         "typed": {"slug": 1, "name": 2, "developer": [], "platforms": {}, "bundle_id_osx": "x",
                                   "macos_architecture": "64", "statuses": [], "developer_status": 3},
                         "ok": {"name": "OK", "bundle_id_osx": ["com.ok"]}})")
        << CatalogApps{
               {u"ok"_s, {.slug = u"ok"_s, .name = u"OK"_s, .bundleIdOsx = QStringList{u"com.ok"_s}}}};
    // The text count drops only entry "1" of bad. Its entry "2" and the whole good record are
    // kept.
    QTest::newRow("an unreadable entry spoils only itself")
        << QByteArray(R"({"bad": {"name": "Bad", "statuses": {"osx": {"macos14": {"1": {"Works fine": "x"},
                                                                               "2": {"Works fine": 1}}}}},
                         "good": {"name": "Good", "statuses": {"osx": {"macos14": {"1": {"Works fine": 2}}}}}})")
        << CatalogApps{
               {u"bad"_s,
                {.slug = u"bad"_s,
                 .name = u"Bad"_s,
                 .statuses = StatusTree{{u"osx"_s, {{u"macos14"_s, {{u"2"_s, {.worksFine = 1}}}}}}}}},
               {u"good"_s,
                {.slug = u"good"_s,
                 .name = u"Good"_s,
                 .statuses = StatusTree{{u"osx"_s, {{u"macos14"_s, {{u"1"_s, {.worksFine = 2}}}}}}}}}};
    // A leading byte order mark is skipped before parsing.
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF{\"a\": {\"name\": \"A\"}}")
                                     << CatalogApps{{u"a"_s, {.slug = u"a"_s, .name = u"A"_s}}};
    // Escaped member names are decoded before they become keys and slugs.
    QTest::newRow("non-ASCII member name")
        << QByteArray(R"({"caf\u00e9": {"name": "Café"}})")
        << CatalogApps{{u"café"_s, {.slug = u"café"_s, .name = u"Café"_s}}};
    // The top-level 1e999 is not an object, so it is dropped. Inside a, the oversized architecture
    // and total are left out, which leaves macos14 empty. b ignores its unknown votes list and
    // reads 1e1 as 10.
    QTest::newRow("oversized numbers drop only their field or member")
        << QByteArray(R"({"huge": 1e999, "a": {"macos_architecture": 99999999999999999999, "name": "A",
                         "statuses": {"osx": {"macos14": {"1": {"total": -99999999999999999999}}}}},
                         "b": {"name": "B", "votes": [1e400, -1e400], "macos_architecture": 1e1}})")
        << CatalogApps{
               {u"a"_s,
                {.slug = u"a"_s, .name = u"A"_s, .statuses = StatusTree{{u"osx"_s, {{u"macos14"_s, {}}}}}}},
               {u"b"_s, {.slug = u"b"_s, .name = u"B"_s, .macosArchitecture = 10}}};
    // Blanks set tokens far apart without making a text long. A document of this size also has
    // the parser's largest buffers on large pages.
    QTest::newRow("a long run of blanks between records")
        << QByteArray(R"({"a": {"name": "A"},)" + QByteArray(16 * 1024 * 1024, ' ') +
                      R"("b": {"name": "B", "developer": "B Inc"}})")
        << CatalogApps{{u"a"_s, {.slug = u"a"_s, .name = u"A"_s}},
                       {u"b"_s, {.slug = u"b"_s, .name = u"B"_s, .developer = u"B Inc"_s}}};
    // Number limits apply only to number tokens. The digits and "1e999" inside the name are text,
    // so the name survives while the real 1e999 drops its field.
    QTest::newRow("digits inside strings are left alone")
        << QByteArray(R"({"a": {"name": "99999999999999999999 \"1e999\"", "macos_architecture": 1e999}})")
        << CatalogApps{{u"a"_s, {.slug = u"a"_s, .name = u"99999999999999999999 \"1e999\""_s}}};
}

void tst_CatalogDecoder::decodes()
{
    QFETCH(QByteArray, document);
    QFETCH(CatalogApps, expected);
    QCOMPARE(decodeCatalog(document), expected);
}

void tst_CatalogDecoder::rejectsDocument_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("code");

    // Any parse failure reports catalog.invalidJSON, and a well-formed top level that is not an
    // object reports catalog.notObject.
    const QString invalid = u"catalog.invalidJSON"_s;
    const QString notObject = u"catalog.notObject"_s;
    QTest::newRow("no bytes") << QByteArray() << invalid;
    QTest::newRow("blank") << QByteArray(" \n") << invalid;
    QTest::newRow("HTML error page") << QByteArray("<html><body>502</body></html>") << invalid;
    QTest::newRow("truncated") << QByteArray(R"({"a": {"slug": "a", "statuses": {"osx": )") << invalid;
    // Bytes after the top-level object make the document invalid.
    QTest::newRow("trailing garbage") << QByteArray(R"({"a": {}} x)") << invalid;
    QTest::newRow("malformed number") << QByteArray(R"({"a": {"macos_architecture": 1.}})") << invalid;
    // The oversized number is tolerated, so the syntax error after it still decides the code.
    QTest::newRow("malformed number next to an oversized one")
        << QByteArray(R"({"a": 1e999, "b": -})") << invalid;
    // Invalid UTF-8 inside a string fails the whole document, not just that record.
    QTest::newRow("invalid UTF-8") << QByteArray("{\"a\": {\"name\": \"\xC3\x28\"}}") << invalid;
    QTest::newRow("unterminated string") << QByteArray("{\"a\": {\"name\": \"abc") << invalid;
    // Nesting deeper than the parser allows fails the document even inside a member nobody reads.
    QTest::newRow("nested beyond the parser's depth")
        << QByteArray("{\"a\": {\"extra\": " + QByteArray(5000, '[') + QByteArray(5000, ']') + "}}")
        << invalid;
    QTest::newRow("array") << QByteArray(R"([{"slug": "a"}])") << notObject;
    QTest::newRow("string") << QByteArray(R"("apps")") << notObject;
    QTest::newRow("number") << QByteArray("42") << notObject;
    // A lone 1e999 still parses as a number, so it reports notObject rather than invalidJSON.
    QTest::newRow("oversized number") << QByteArray("1e999") << notObject;
    QTest::newRow("null") << QByteArray("null") << notObject;
    // Tiny items cost far more decoded than their bytes; their number bounds the memory.
    QTest::newRow("more items than any catalog holds")
        << QByteArray("{\"a\": {\"name\": \"A\", \"bundle_id_osx\": [" +
                      QByteArray("\"\",").repeated(CatalogLimits::maxItems) + "\"\"]}}")
        << u"catalog.tooLarge"_s;
}

void tst_CatalogDecoder::rejectsDocument()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, code);
    // Only errors derived from Error are caught. The cast then pins the exact kind, and the
    // message must not be empty.
    try {
        decodeCatalog(document);
        QFAIL("the document was accepted");
    } catch (const Error &error) {
        QVERIFY(dynamic_cast<const CatalogDecodeError *>(&error));
        QCOMPARE(error.code(), code);
        QVERIFY(!error.message().isEmpty());
    }
}

void tst_CatalogDecoder::refusesRecordsWithOversizedTexts_data()
{
    QTest::addColumn<QByteArray>("oversized"); // the record, where "%" stands for the long text
    QTest::addColumn<QString>("reportedKey");
    QTest::addColumn<QByteArray>("character"); // one character of the long text, as written

    const QByteArray x("x");
    QTest::newRow("name") << QByteArray(R"({"huge": {"name": "%"}})") << u"huge"_s << x;
    QTest::newRow("developer") << QByteArray(R"({"huge": {"name": "H", "developer": "%"}})") << u"huge"_s
                               << x;
    QTest::newRow("in a list") << QByteArray(R"({"huge": {"name": "H", "bundle_id_osx": ["a", "%"]}})")
                               << u"huge"_s << x;
    QTest::newRow("deep in a tree")
        << QByteArray(R"({"huge": {"name": "H", "developer_status": {"osx": {"macos14": {"note": "%"}}}}})")
        << u"huge"_s << x;
    // The limit applies to every string, including members nobody reads and tree keys.
    QTest::newRow("in a field nobody reads")
        << QByteArray(R"({"huge": {"name": "H", "extra": "%"}})") << u"huge"_s << x;
    QTest::newRow("tree key") << QByteArray(R"({"huge": {"name": "H", "statuses": {"%": {}}}})") << u"huge"_s
                              << x;
    // An oversized member name is reported by its first 80 characters rather than in full.
    QTest::newRow("member name, reported cut short")
        << QByteArray(R"({"%": {"name": "x"}})") << QString(80, u'x') << x;
    // Written longer than it reads: the length that counts is the decoded one.
    QTest::newRow("escaped characters")
        << QByteArray(R"({"huge": {"name": "%"}})") << u"huge"_s << QByteArray(R"(\u0078)");
    // An escaped quote takes two written bytes per decoded character. At the limit the written
    // text is twice maxTextBytes, yet the record is still kept.
    QTest::newRow("escaped quotes") << QByteArray(R"({"huge": {"name": "%"}})") << u"huge"_s
                                    << QByteArray(R"(\")");
}

void tst_CatalogDecoder::refusesRecordsWithOversizedTexts()
{
    QFETCH(QByteArray, oversized);
    QFETCH(QString, reportedKey);
    QFETCH(QByteArray, character);

    // The good record comes first and last, so that a refusal neither stops nor spoils the rest.
    QByteArray document = oversized;
    // Each repeated piece decodes to one ASCII character, so the text decodes to maxTextBytes + 1
    // bytes.
    document.replace('%', character.repeated(CatalogLimits::maxTextBytes + 1));
    // mid drops the row's outer braces, so its single member sits between first and last inside
    // one object.
    document = R"({"first": {"name": "First"}, )" + document.mid(1, document.size() - 2) +
               R"(, "last": {"name": "Last"}})";
    const DecodedCatalog decoded = decodeCatalogReporting(document);
    // Only first and last remain, and the refused member is reported by its key exactly once.
    QCOMPARE(decoded.apps.keys().size(), 2);
    QVERIFY(decoded.apps.contains(u"first"_s) && decoded.apps.contains(u"last"_s));
    QCOMPARE(decoded.refusedKeys, QStringList{reportedKey});

    // At the limit a text is still a text.
    QByteArray atLimit = oversized;
    // The same record with exactly maxTextBytes decoded bytes decodes on its own, with nothing
    // refused.
    atLimit.replace('%', character.repeated(CatalogLimits::maxTextBytes));
    const DecodedCatalog kept = decodeCatalogReporting(atLimit);
    QCOMPARE(kept.apps.size(), 1);
    QVERIFY(kept.refusedKeys.isEmpty());
}

void tst_CatalogDecoder::reportsSkippedStatusEntries()
{
    // two loses two entries and one loses its null release, for three in all. clean loses nothing,
    // since a negative count is fine, and unnamed is not a record.
    const DecodedCatalog decoded = decodeCatalogReporting(R"({
        "two": {"name": "Two", "statuses": {"osx": {"macos14": {"1": {"total": 0.5}}, "macos15": {"1": {"result": 3}}}}},
        "one": {"name": "One", "statuses": {"osx": {"macos14": null, "macos15": {"1": {"Works fine": 1}}}}},
        "clean": {"name": "Clean", "statuses": {"osx": {"macos14": {"1": {"Works fine": -1}}}}},
        "unnamed": {"statuses": {"osx": {"macos14": {"1": {"total": "x"}}}}}})"_ba);
    QCOMPARE(decoded.apps.size(), 3);
    // The unnamed member is no record, and what it held counts for nothing.
    QCOMPARE(decoded.skippedStatusEntries, 3);
    // Sorted so that the check does not depend on the order in which records are reported.
    QStringList records = decoded.recordsWithSkippedEntries;
    records.sort();
    QCOMPARE(records, (QStringList{u"one"_s, u"two"_s}));
}

void tst_CatalogDecoder::decodesWhereverTheBytesLie_data()
{
    QTest::addColumn<QByteArray>("prefix");
    QTest::addColumn<bool>("fromFile");

    // A cache file as read leaves the parser room to read past the end, and is parsed where it
    // lies; any other array is copied first. Either way every byte up to the end counts.
    QTest::newRow("a cache file as read") << QByteArray() << true;
    QTest::newRow("a cache file with a byte order mark") << QByteArray("\xEF\xBB\xBF") << true;
    QTest::newRow("an array of its exact size") << QByteArray() << false;
    QTest::newRow("an array with a byte order mark") << QByteArray("\xEF\xBB\xBF") << false;
}

void tst_CatalogDecoder::decodesWhereverTheBytesLie()
{
    QFETCH(QByteArray, prefix);
    QFETCH(bool, fromFile);

    // The last record ends at the last byte, where a parser reading too little would cut it.
    const QByteArray document =
        prefix + R"({"a": {"name": "A"}, "b": {"name": "B", "bundle_id_osx": ["com.b"]}})";
    QByteArray bytes;
    if (fromFile) {
        // The temporary folder is removed when this branch ends, after the bytes have been read.
        QTemporaryDir folder;
        const QString path = folder.filePath(u"catalog.json"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(document) == document.size());
        file.close();
        bytes = CacheFile::read(path);
    } else {
        // The pointer-and-size constructor copies into an array exactly as long as the document.
        bytes = QByteArray(document.constData(), document.size());
    }
    // Both paths must hold exactly the document's bytes, so any difference in decoding comes only
    // from where the bytes lie.
    QCOMPARE(bytes, document);
    const CatalogApps apps = decodeCatalog(bytes);
    QCOMPARE(apps.size(), 2);
    // b's bundle list sits just before the closing braces, so seeing it proves the final bytes
    // were read.
    QCOMPARE(apps.value(u"b"_s).bundleIdOsx, QStringList{u"com.b"_s});
}

void tst_CatalogDecoder::largeCatalogDecodesAsOneWhole_data()
{
    QTest::addColumn<int>("members");
    QTest::addColumn<bool>("tooManyItemsAtTheEnd");
    QTest::addColumn<int>("threads");

    // Large catalogs may be decoded in stretches on several threads; what comes out, and in what
    // order it is reported, must not tell.
    QTest::newRow("a few thousand members") << 3000 << false << 4;
    // The same 30001 members decoded on one thread and on four must agree.
    QTest::newRow("tens of thousands of members, one thread") << 30001 << false << 1;
    QTest::newRow("tens of thousands of members, four threads") << 30001 << false << 4;
    // Only the last member exceeds the item limit, yet the whole decode must still throw tooLarge.
    QTest::newRow("too many items in the last member") << 30001 << true << 4;
}

void tst_CatalogDecoder::largeCatalogDecodesAsOneWhole()
{
    QFETCH(int, members);
    QFETCH(bool, tooManyItemsAtTheEnd);
    QFETCH(int, threads);

    // One byte past the limit, so a name made of it gets its member refused.
    const QByteArray oversized = QByteArray(CatalogLimits::maxTextBytes + 1, 'x');
    QByteArray document = "{";
    QStringList refused;
    QStringList skipped;
    QStringList kept;
    for (int i = 0; i < members; ++i) {
        const QByteArray key = "app-" + QByteArray::number(i);
        if (i > 0)
            document += ',';
        document += '"' + key + "\":";
        // The residue tests scatter three irregular shapes. The first oversized name is at 5, the
        // first nameless member at 7 and the first fractional total at 11. With 3000 members that
        // gives oversized names at 5, 1002, 1999 and 2996. A member matching more than one test
        // gets only the first shape.
        if (i % 997 == 5) {
            document += "{\"name\": \"" + oversized + "\"}";
            refused.append(QString::fromLatin1(key));
        } else if (i % 1009 == 7) {
            document += "{\"statuses\": {}}"; // no name: no record
        } else if (i % 1013 == 11) {
            // A fractional total skips one entry but keeps the record, so its key is both skipped
            // and kept.
            document += "{\"name\": \"N" + QByteArray::number(i) +
                        "\", \"statuses\": {\"osx\": {\"macos14\": {\"1\": {\"total\": 0.5}}}}}";
            skipped.append(QString::fromLatin1(key));
            kept.append(QString::fromLatin1(key));
        } else {
            // Every other member is a full record whose name and bundle identifier carry its
            // index.
            document += "{\"name\": \"N" + QByteArray::number(i) + "\", \"bundle_id_osx\": [\"com.example." +
                        QByteArray::number(i) + "\"], \"statuses\": {\"osx\": {\"macos14\": {\"1,0\": " +
                        "{\"Works fine\": " + QByteArray::number(i % 7) + "}}}}}";
            kept.append(QString::fromLatin1(key));
        }
    }
    if (tooManyItemsAtTheEnd) {
        // Appended after all the regular members, this list alone holds maxItems + 1 empty
        // strings.
        document += R"(,"last": {"name": "Last", "bundle_id_osx": [)" +
                    QByteArray("\"\",").repeated(CatalogLimits::maxItems) + "\"\"]}";
    }
    document += '}';

    // No partial result is looked at: the call must throw catalog.tooLarge.
    if (tooManyItemsAtTheEnd) {
        try {
            decodeCatalogReporting(document, size_t(threads));
            QFAIL("the document was accepted");
        } catch (const CatalogDecodeError &error) {
            QCOMPARE(error.code(), u"catalog.tooLarge"_s);
        }
        return;
    }
    const DecodedCatalog decoded = decodeCatalogReporting(document, size_t(threads));
    // Nameless members are neither kept nor refused, so the app count equals the kept list alone.
    QCOMPARE(decoded.apps.size(), kept.size());
    // refused and skipped were filled in document order, so these equalities require reports in
    // that order whatever the thread count.
    QCOMPARE(decoded.refusedKeys, refused);
    QCOMPARE(decoded.recordsWithSkippedEntries, skipped);
    // Each skipped member holds one bad entry, so the count equals the number of members listed.
    QCOMPARE(decoded.skippedStatusEntries, skipped.size());
    for (const QString &key : kept) {
        const CatalogApp &app = decoded.apps.value(key);
        // No member gives a slug, so each slug must equal its key. mid(4) strips "app-" to recover
        // the index in the name.
        QCOMPARE(app.slug, key);
        QCOMPARE(app.name, u"N"_s + key.mid(4));
    }
    // The last kept member lies at the end of the document, so its bundle list shows that nothing
    // at the end was lost.
    const CatalogApp &last = decoded.apps.value(kept.constLast());
    QCOMPARE(last.bundleIdOsx, QStringList{u"com.example."_s + kept.constLast().mid(4)});
}

// Runs the slots with a core application only, since nothing here needs a GUI.
QTEST_GUILESS_MAIN(tst_CatalogDecoder)
#include "tst_CatalogDecoder.moc"
