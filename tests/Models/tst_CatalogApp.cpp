/*
 * Checks how one catalog record is read from JSON by CatalogApp::decode and written back by
 * toJson, and how compatibility texts map to CompatibilityStatus. decode_data holds the table of
 * inputs and the records they must yield. An empty optional there means the bytes are refused as a
 * whole. toJsonDecodesToTheSameRecord reuses that table and requires that every accepted record
 * survive a toJson and decode round trip. statusEntry and developerStatus place single entries in
 * a minimal document to show which shapes are kept, and the last two slots tie the status texts to
 * the count keys of a status entry.
 */
#include "CatalogPrinters.h"
#include "Models/CatalogApp.h"
#include "Models/CompatibilityStatus.h"

#include <QJsonDocument>
#include <QTest>

#include <algorithm>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

// Lets QTest data columns and QFETCH carry an optional status, as compatibilityStatus_data and
// compatibilityStatus need.
Q_DECLARE_METATYPE(std::optional<Quillmarten::CompatibilityStatus>)

namespace {

// Builds a status tree with a single "osx" platform holding one release with one version, the
// shape many rows below expect.
StatusTree oneEntry(const QString &release, const QString &version, const RawStatusEntry &entry)
{
    return StatusTree{{u"osx"_s, StatusReleases{{release, StatusVersions{{version, entry}}}}}};
}

} // namespace

class tst_CatalogApp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decode_data();
    void decode();
    void toJsonDecodesToTheSameRecord_data();
    void toJsonDecodesToTheSameRecord();
    void statusEntry_data();
    void statusEntry();
    void developerStatus_data();
    void developerStatus();
    void compatibilityStatus_data();
    void compatibilityStatus();
    void rawValueRoundTrip();
};

// An empty expected optional means decode refuses the bytes outright. A record, even a default
// one, means the JSON was an object and each unreadable field was only left out.
void tst_CatalogApp::decode_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<CatalogApp>>("expected");

    QTest::newRow("complete record")
        << QByteArray(R"({
        "slug": "sketchy", "name": "Sketchy", "developer": "Pencil Works",
        "platforms": ["osx"], "bundle_id_osx": ["com.pencil.Sketchy", "com.pencil.sketchy-setapp"],
        "macos_architecture": 64,
        "statuses": {"osx": {"macos14": {"2,1": {"Works fine": 3, "Some problems": 1, "Doesn't work": 0,
                                                   "result": "Works fine", "total": 4,
                                                   "updated_at": "2024-10-01T10:00:00Z"}}}},
        "developer_status": {"osx": {"macos14": {"status": "supported", "appVersion": "2.1",
                                                 "reference": "https://example.com/notes", "macosBinary": "universal",
                                                 "updated_by": "dev", "updated_at": "2024-09-01"}}}
    })")
        << std::optional(CatalogApp{
               .slug = u"sketchy"_s,
               .name = u"Sketchy"_s,
               .developer = u"Pencil Works"_s,
               .platforms = QStringList{u"osx"_s},
               .bundleIdOsx = QStringList{u"com.pencil.Sketchy"_s, u"com.pencil.sketchy-setapp"_s},
               .macosArchitecture = 64,
               .statuses = oneEntry(u"macos14"_s, u"2,1"_s,
                                    {.worksFine = 3,
                                     .someProblems = 1,
                                     .doesntWork = 0,
                                     .result = u"Works fine"_s,
                                     .total = 4,
                                     .updatedAt = u"2024-10-01T10:00:00Z"_s}),
               .developerStatus = DeveloperStatusTree{{u"osx"_s,
                                                       {{u"macos14"_s,
                                                         {.status = u"supported"_s,
                                                          .appVersion = u"2.1"_s,
                                                          .reference = u"https://example.com/notes"_s,
                                                          .macosBinary = u"universal"_s,
                                                          .updatedBy = u"dev"_s,
                                                          .updatedAt = u"2024-09-01"_s}}}}},
           });

    // Only a top-level object is a record. Arrays, strings and null give no record, and neither
    // does text that is not JSON at all, including no bytes.
    QTest::newRow("array is not a record") << QByteArray(R"([{"slug": "a"}])") << std::optional<CatalogApp>();
    QTest::newRow("string is not a record") << QByteArray(R"("a")") << std::optional<CatalogApp>();
    QTest::newRow("null is not a record") << QByteArray("null") << std::optional<CatalogApp>();
    QTest::newRow("not JSON") << QByteArray(R"({"slug": )") << std::optional<CatalogApp>();
    QTest::newRow("empty text") << QByteArray() << std::optional<CatalogApp>();
    // An object with no known members still decodes, to a record whose fields are all absent.
    QTest::newRow("empty object") << QByteArray("{}") << std::optional(CatalogApp{});

    // A member of the wrong type is left out on its own: the numeric slug vanishes while the name
    // is kept.
    QTest::newRow("numeric slug, string name")
        << QByteArray(R"({"slug": 5, "name": "Five"})") << std::optional(CatalogApp{.name = u"Five"_s});
    // null counts as absent for every member, so this row equals the empty object.
    QTest::newRow("null members") << QByteArray(R"({"slug": null, "name": null, "developer": null,
        "platforms": null, "bundle_id_osx": null, "macos_architecture": null, "statuses": null,
        "developer_status": null})")
                                  << std::optional(CatalogApp{});
    QTest::newRow("escapes and non-ASCII text")
        << QByteArray(R"({"name": "Caf\u00e9 \"Noir\" \ud83d\ude00", "developer": "Åsa Øst"})")
        << std::optional(CatalogApp{.name = u"Café \"Noir\" \U0001F600"_s, .developer = u"Åsa Øst"_s});

    // platforms accepts a lone string as a one-item list. A list holding anything but strings, or
    // an object, drops the whole field rather than only the bad items.
    QTest::newRow("platforms as a single string")
        << QByteArray(R"({"platforms": "osx"})")
        << std::optional(CatalogApp{.platforms = QStringList{u"osx"_s}});
    QTest::newRow("platforms with a number inside")
        << QByteArray(R"({"platforms": ["osx", 1]})") << std::optional(CatalogApp{});
    QTest::newRow("platforms as an object")
        << QByteArray(R"({"platforms": {"osx": 1}})") << std::optional(CatalogApp{});
    // An empty list is kept, and it is distinct from an absent one.
    QTest::newRow("empty platforms") << QByteArray(R"({"platforms": []})")
                                     << std::optional(CatalogApp{.platforms = QStringList{}});
    // Unlike platforms, bundle_id_osx takes no lone string, and one null item drops the whole
    // list.
    QTest::newRow("bundle identifier as a single string")
        << QByteArray(R"({"bundle_id_osx": "com.a.b"})") << std::optional(CatalogApp{});
    QTest::newRow("bundle identifiers with a null inside")
        << QByteArray(R"({"bundle_id_osx": ["com.a.b", null]})") << std::optional(CatalogApp{});

    // The architecture is read as a whole number whatever its notation: 64.0, 1E2 as 100 and -0.0
    // as 0 all pass, while text, a fraction and a boolean are left out.
    QTest::newRow("architecture 64.0") << QByteArray(R"({"macos_architecture": 64.0})")
                                       << std::optional(CatalogApp{.macosArchitecture = 64});
    QTest::newRow("architecture 1E2") << QByteArray(R"({"macos_architecture": 1E2})")
                                      << std::optional(CatalogApp{.macosArchitecture = 100});
    QTest::newRow("architecture -0.0")
        << QByteArray(R"({"macos_architecture": -0.0})") << std::optional(CatalogApp{.macosArchitecture = 0});
    QTest::newRow("architecture as text")
        << QByteArray(R"({"macos_architecture": "64"})") << std::optional(CatalogApp{});
    QTest::newRow("architecture 64.5")
        << QByteArray(R"({"macos_architecture": 64.5})") << std::optional(CatalogApp{});
    QTest::newRow("architecture true")
        << QByteArray(R"({"macos_architecture": true})") << std::optional(CatalogApp{});
    // Whole numbers must fit a signed 64-bit value. Both ends of that range are kept exactly,
    // while 2^63, one past the top, is left out whether written as an integer or with a fraction.
    QTest::newRow("largest signed 64-bit")
        << QByteArray(R"({"macos_architecture": 9223372036854775807})")
        << std::optional(CatalogApp{.macosArchitecture = std::numeric_limits<qint64>::max()});
    QTest::newRow("smallest signed 64-bit")
        << QByteArray(R"({"macos_architecture": -9223372036854775808})")
        << std::optional(CatalogApp{.macosArchitecture = std::numeric_limits<qint64>::min()});
    QTest::newRow("2^63 as an integer")
        << QByteArray(R"({"macos_architecture": 9223372036854775808})") << std::optional(CatalogApp{});
    QTest::newRow("2^63 as a fraction")
        << QByteArray(R"({"macos_architecture": 9223372036854775808.0})") << std::optional(CatalogApp{});
    // A number too large for 64 bits, or for a double as with 1e400, drops only its own member,
    // and the rest of the record still decodes.
    QTest::newRow("integer beyond 64 bits, other keys intact")
        << QByteArray(R"({"macos_architecture": 123456789012345678901234567890, "name": "Big"})")
        << std::optional(CatalogApp{.name = u"Big"_s});
    QTest::newRow("negative integer beyond 64 bits")
        << QByteArray(R"({"macos_architecture": -9223372036854775809, "name": "Big"})")
        << std::optional(CatalogApp{.name = u"Big"_s});
    QTest::newRow("number beyond the double range")
        << QByteArray(R"({"macos_architecture": 1e400, "name": "Huge"})")
        << std::optional(CatalogApp{.name = u"Huge"_s});
    // A leading zero is invalid JSON, so unlike an oversized number it refuses the whole text.
    QTest::newRow("malformed number is not JSON")
        << QByteArray(R"({"macos_architecture": 012, "name": "Zero"})") << std::optional<CatalogApp>();

    // Members shared by the status rows below, so each of those rows shows that a bad status part
    // leaves the name, bundle list and developer statements untouched.
    const QByteArray intactRest = R"("name": "Kept", "bundle_id_osx": ["com.kept"],
        "developer_status": {"osx": {"ventura": {"status": "supported"}}})";
    const CatalogApp keptRest{
        .name = u"Kept"_s,
        .bundleIdOsx = QStringList{u"com.kept"_s},
        .developerStatus = DeveloperStatusTree{{u"osx"_s, {{u"ventura"_s, {.status = u"supported"_s}}}}},
    };
    // What cannot be read in the counts is left out by itself; the other entries and releases stay.
    const auto keptRestWith = [&](StatusTree statuses) {
        // Each row starts from a fresh copy of keptRest, so rows never share the statuses set
        // here.
        CatalogApp app = keptRest;
        app.statuses = std::move(statuses);
        return std::optional(app);
    };
    // The text count spoils only the macos14 entry. macos14 stays as an empty release, while
    // ventura keeps its entry.
    QTest::newRow("count as text leaves out its entry")
        << QByteArray("{" + intactRest + R"(, "statuses": {"osx": {"macos14": {"1,0": {"Works fine": "3"}},
                                                                   "ventura": {"1,0": {"Works fine": 3}}}}})")
        << keptRestWith(
               StatusTree{{u"osx"_s, {{u"macos14"_s, {}}, {u"ventura"_s, {{u"1,0"_s, {.worksFine = 3}}}}}}});
    // The null platform is left out but the empty ios map is kept, so the tree holds only ios.
    QTest::newRow("platform mapped to null is left out")
        << QByteArray("{" + intactRest + R"(, "statuses": {"osx": null, "ios": {}}})")
        << keptRestWith(StatusTree{{u"ios"_s, {}}});
    // macos14 maps to a number and vanishes as a release, while macos15 keeps its entry.
    QTest::newRow("release that is not an object is left out")
        << QByteArray("{" + intactRest +
                      R"(, "statuses": {"osx": {"macos14": 5, "macos15": {"2": {"Some problems": 1}}}}})")
        << keptRestWith(StatusTree{{u"osx"_s, {{u"macos15"_s, {{u"2"_s, {.someProblems = 1}}}}}}});
    // A null or array entry is dropped, but the release it sat in stays as an empty map.
    QTest::newRow("entry that is null is left out")
        << QByteArray("{" + intactRest + R"(, "statuses": {"osx": {"macos14": {"1,0": null}}}})")
        << keptRestWith(StatusTree{{u"osx"_s, {{u"macos14"_s, {}}}}});
    QTest::newRow("entry that is an array is left out")
        << QByteArray("{" + intactRest + R"(, "statuses": {"osx": {"macos14": {"1,0": [1]}}}})")
        << keptRestWith(StatusTree{{u"osx"_s, {{u"macos14"_s, {}}}}});
    // Negative counts are whole numbers: they are read and summed as they come.
    QTest::newRow("fractional and oversized counts in two releases leave the rest")
        << QByteArray("{" + intactRest + R"(, "statuses": {"osx": {
               "macos14": {"1": {"Works fine": -2}, "2": {"Doesn't work": 1.5}},
               "macos15": {"1": {"Some problems": 1e308}, "2": {"Some problems": 4}},
               "sonoma": {"1": {"Works fine": 7}}}}})")
        << keptRestWith(StatusTree{{u"osx"_s,
                                    {{u"macos14"_s, {{u"1"_s, {.worksFine = -2}}}},
                                     {u"macos15"_s, {{u"2"_s, {.someProblems = 4}}}},
                                     {u"sonoma"_s, {{u"1"_s, {.worksFine = 7}}}}}}});
    // A statuses value that is not an object leaves the field absent, which gives exactly
    // keptRest.
    QTest::newRow("statuses as an array")
        << QByteArray("{" + intactRest + R"(, "statuses": []})") << std::optional(keptRest);

    // An empty statuses object is kept as an empty tree, unlike the array in the row above.
    QTest::newRow("empty statuses object")
        << QByteArray(R"({"statuses": {}})") << std::optional(CatalogApp{.statuses = StatusTree{}});
    // Empty platform and release maps are kept. The expected list puts ios before osx because keys
    // come out sorted, not in document order.
    QTest::newRow("empty platform and release maps")
        << QByteArray(R"({"statuses": {"osx": {"macos14": {}}, "ios": {}}})")
        << std::optional(
               CatalogApp{.statuses = StatusTree{{u"ios"_s, {}}, {u"osx"_s, {{u"macos14"_s, {}}}}}});
    // Keys are sorted as text, so "10" precedes "2" and "big-sur" precedes "ventura". A key given
    // twice appears once with its last value in both trees: total 3 for "2" and status "new" for
    // sierra.
    QTest::newRow("map keys in key order, a repeated key keeps its later value")
        << QByteArray(
               R"({"statuses": {"osx": {"ventura": {"2": {"total": 2}, "10": {"total": 10}, "2": {"total": 3}},
                                               "big-sur": {"1": {}}}},
                      "developer_status": {"osx": {"sierra": {"status": "old"}, "lion": {"status": "x"},
                                                   "sierra": {"status": "new"}}}})")
        << std::optional(CatalogApp{
               .statuses = StatusTree{{u"osx"_s,
                                       {{u"big-sur"_s, {{u"1"_s, {}}}},
                                        {u"ventura"_s, {{u"10"_s, {.total = 10}}, {u"2"_s, {.total = 3}}}}}}},
               .developerStatus =
                   DeveloperStatusTree{
                       {u"osx"_s, {{u"lion"_s, {.status = u"x"_s}}, {u"sierra"_s, {.status = u"new"_s}}}}},
           });
    // The expected order puts the emoji, stored as a UTF-16 surrogate pair, before U+FFFD. That is
    // UTF-16 order, although the UTF-8 bytes of U+FFFD would sort first.
    QTest::newRow("keys whose byte order is not their text order")
        << QByteArray(
               R"({"statuses": {"osx": {"macos14": {"\ufffd": {"total": 1}, "\ud83d\ude00": {"total": 2}}}}})")
        << std::optional(CatalogApp{
               .statuses = StatusTree{
                   {u"osx"_s,
                    {{u"macos14"_s, {{u"\U0001F600"_s, {.total = 2}}, {u"\uFFFD"_s, {.total = 1}}}}}}}});
    // The NUL is part of the key, so "a" and "a" with a trailing NUL stay two keys, the shorter
    // one first.
    QTest::newRow("keys that differ only by a trailing NUL")
        << QByteArray(R"({"statuses": {"osx": {"macos14": {"a\u0000": {"total": 2}, "a": {"total": 1}}}}})")
        << std::optional(CatalogApp{
               .statuses = StatusTree{
                   {u"osx"_s,
                    {{u"macos14"_s, {{u"a"_s, {.total = 1}}, {QString(u"a\0"_s), {.total = 2}}}}}}}});
    {
        // Long enough to be sorted another way than short lists are.
        QByteArray versions;
        // expected starts in document order, from 24 down to 0. It is then sorted with the same
        // text comparison, so "10" to "19" fall between "1" and "2".
        StatusVersions expected;
        for (int i = 24; i >= 0; --i) {
            versions += QByteArray(versions.isEmpty() ? "" : ", ") + R"(")" + QByteArray::number(i) +
                        R"(": {"total": )" + QByteArray::number(i) + "}";
            expected.append({QString::number(i), {.total = i}});
        }
        // A second "7" after the loop makes 26 members. Its total of 700 must replace the first,
        // so the sorted list still has 25 entries.
        versions += R"(, "7": {"total": 700})";
        std::sort(expected.begin(), expected.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        // Patches the single "7" entry in the sorted list to the later value. find_if finds it,
        // since 7 lies within 0 to 24.
        std::find_if(expected.begin(), expected.end(), [](const auto &item) {
            return item.first == u"7"_s;
        })->second.total = 700;
        QTest::newRow("long list out of order with a repeated key")
            << QByteArray(R"({"statuses": {"osx": {"macos14": {)" + versions + "}}}}")
            << std::optional(CatalogApp{.statuses = StatusTree{{u"osx"_s, {{u"macos14"_s, expected}}}}});
    }
    // updated_at is kept as the text given, without parsing: a long offset form, free text and the
    // empty string all come back unchanged.
    QTest::newRow("timestamps of any length and script")
        << QByteArray(
               R"({"statuses": {"osx": {"macos14": {"1": {"updated_at": "2024-10-01T10:00:00.123456789+02:00"},
               "2": {"updated_at": "1 oct. 2024 \u00e0 10 h"}, "3": {"updated_at": ""}}}}})")
        << std::optional(CatalogApp{
               .statuses = StatusTree{{u"osx"_s,
                                       {{u"macos14"_s,
                                         {{u"1"_s, {.updatedAt = u"2024-10-01T10:00:00.123456789+02:00"_s}},
                                          {u"2"_s, {.updatedAt = u"1 oct. 2024 \u00e0 10 h"_s}},
                                          {u"3"_s, {.updatedAt = u""_s}}}}}}}});
    // A null count is absent rather than zero, and it does not hide the total beside it.
    QTest::newRow("null count next to a total")
        << QByteArray(R"({"statuses": {"osx": {"sierra": {"1,0": {"Works fine": null, "total": 7}}}}})")
        << std::optional(CatalogApp{.statuses = oneEntry(u"sierra"_s, u"1,0"_s, {.total = 7})});
    // Counts accept integral fractions such as 2.0 and 2e0, as the architecture does.
    QTest::newRow("integral counts written as fractions")
        << QByteArray(R"({"statuses": {"osx": {"sierra": {"1,0": {"Works fine": 2.0, "total": 2e0}}}}})")
        << std::optional(
               CatalogApp{.statuses = oneEntry(u"sierra"_s, u"1,0"_s, {.worksFine = 2, .total = 2})});

    // The kept statuses show that dropping developer statements touches nothing else in the
    // record.
    const QByteArray intactStatuses =
        R"("name": "Kept", "statuses": {"osx": {"macos15": {"3": {"Works fine": 1}}}})";
    const CatalogApp keptStatuses{
        .name = u"Kept"_s,
        .statuses = oneEntry(u"macos15"_s, u"3"_s, {.worksFine = 1}),
    };
    // Unlike statuses, developer_status is all or nothing. One statement without a status, here
    // sonoma, also drops ventura's good one and leaves the field absent.
    QTest::newRow("statement without status drops all statements")
        << QByteArray("{" + intactStatuses + R"(, "developer_status": {"osx": {
               "ventura": {"status": "supported"}, "sonoma": {"appVersion": "2.0"}}}})")
        << std::optional(keptStatuses);
    QTest::newRow("statement mapped to null drops all statements")
        << QByteArray("{" + intactStatuses + R"(, "developer_status": {"osx": {"ventura": null}}})")
        << std::optional(keptStatuses);
    // A platform that is not a map, or an optional member of the wrong type, fails the whole tree
    // in the same way.
    QTest::newRow("platform as a string drops all statements")
        << QByteArray("{" + intactStatuses + R"(, "developer_status": {"osx": "supported"}})")
        << std::optional(keptStatuses);
    QTest::newRow("numeric appVersion drops all statements")
        << QByteArray("{" + intactStatuses + R"(, "developer_status": {"osx": {"ventura": {"status": "ok",
               "appVersion": 2}}}})")
        << std::optional(keptStatuses);

    // Unknown members are skipped in the record, in status entries and in statements, whatever
    // their type.
    QTest::newRow("members not in the format are ignored at every level")
        << QByteArray(R"({
        "slug": "x", "extra": [1, {"deep": null}], "votes": 3.5,
        "statuses": {"osx": {"macos14": {"1": {"Works fine": 1, "comment": 7, "who": ["a"]}}}},
        "developer_status": {"osx": {"macos14": {"status": "ok", "note": 12}}}})")
        << std::optional(CatalogApp{
               .slug = u"x"_s,
               .statuses = oneEntry(u"macos14"_s, u"1"_s, {.worksFine = 1}),
               .developerStatus = DeveloperStatusTree{{u"osx"_s, {{u"macos14"_s, {.status = u"ok"_s}}}}},
           });
}

void tst_CatalogApp::decode()
{
    QFETCH(QByteArray, json);
    QFETCH(std::optional<CatalogApp>, expected);
    // Whole records are compared, so any field decoded where the row expects absence fails the
    // row.
    QCOMPARE(CatalogApp::decode(json), expected);
}

void tst_CatalogApp::toJsonDecodesToTheSameRecord_data()
{
    // Runs on the same rows as decode but reads only their expected column.
    decode_data();
}

// A record kept apart from its catalog (the remembered matches) must come back exactly as the
// catalog gives it, or the rows made from it would change once the catalog is in.
void tst_CatalogApp::toJsonDecodesToTheSameRecord()
{
    QFETCH(std::optional<CatalogApp>, expected);
    // Rows whose bytes give no record have nothing to encode.
    if (!expected)
        QSKIP("not a record");
    // Compact output is fed back through decode, so the check covers toJson and decode together
    // rather than the exact text toJson writes.
    const QByteArray json = QJsonDocument(expected->toJson()).toJson(QJsonDocument::Compact);
    QCOMPARE(CatalogApp::decode(json), expected);
}

void tst_CatalogApp::statusEntry_data()
{
    // decodes says whether version "1" survives. The surrounding document is always accepted.
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<bool>("decodes");

    QTest::newRow("all six members") << QByteArray(R"({"Works fine": 1, "Some problems": 2, "Doesn't work": 3,
        "result": "Doesn't work", "total": 6, "updated_at": "2024"})")
                                     << true;
    QTest::newRow("no members") << QByteArray("{}") << true;
    QTest::newRow("all members null") << QByteArray(R"({"Works fine": null, "Some problems": null,
        "Doesn't work": null, "result": null, "total": null, "updated_at": null})")
                                      << true;
    // A negative count is still a whole number, so the entry decodes.
    QTest::newRow("negative count") << QByteArray(R"({"Doesn't work": -2})") << true;
    // Any member of the wrong type drops the entry: a text or boolean count, a fractional total,
    // or a numeric result or timestamp.
    QTest::newRow("count as text") << QByteArray(R"({"Some problems": "2"})") << false;
    QTest::newRow("count true") << QByteArray(R"({"Works fine": true})") << false;
    QTest::newRow("total as a fraction") << QByteArray(R"({"total": 0.5})") << false;
    QTest::newRow("result as a number") << QByteArray(R"({"result": 1})") << false;
    QTest::newRow("updated_at as a number") << QByteArray(R"({"updated_at": 1700000000})") << false;
    // Count keys match exactly, so "works fine" is an unknown member and its text value does no
    // harm.
    QTest::newRow("count keys are case-sensitive") << QByteArray(R"({"works fine": "many"})") << true;
    QTest::newRow("not an object") << QByteArray("3") << false;
}

void tst_CatalogApp::statusEntry()
{
    // One entry beside a good one: it is kept exactly when it decodes, and the good one always.
    QFETCH(QByteArray, entry);
    QFETCH(bool, decodes);
    // Version "1" holds the entry under test, and version "2" holds a good one in the same
    // release.
    const std::optional<CatalogApp> app = CatalogApp::decode(R"({"statuses": {"osx": {"macos14": {"1": )" +
                                                             entry + R"(, "2": {"total": 1}}}}})");
    QVERIFY(app);
    QVERIFY(app->statuses);
    // The document has one platform and one release, so the first items reach the versions of
    // macos14. A dropped "1" leaves the release in place, so this stays valid.
    const StatusVersions versions = app->statuses->constFirst().second.constFirst().second;
    QCOMPARE(bool(findValue(versions, u"1")), decodes);
    QVERIFY(findValue(versions, u"2"));
}

void tst_CatalogApp::developerStatus_data()
{
    QTest::addColumn<QByteArray>("statement");
    QTest::addColumn<bool>("decodes");

    // Only status is required, and an empty text still counts as one.
    QTest::newRow("only status") << QByteArray(R"({"status": "supported"})") << true;
    QTest::newRow("empty status text") << QByteArray(R"({"status": ""})") << true;
    QTest::newRow("optional members null") << QByteArray(R"({"status": "x", "appVersion": null,
        "reference": null, "macosBinary": null, "updated_by": null, "updated_at": null})")
                                           << true;
    // A status that is missing, null or not a text fails the statement.
    QTest::newRow("missing status") << QByteArray(R"({"appVersion": "1"})") << false;
    QTest::newRow("null status") << QByteArray(R"({"status": null})") << false;
    QTest::newRow("numeric status") << QByteArray(R"({"status": 1})") << false;
    // Optional members must be text or null. An object or a number fails the statement.
    QTest::newRow("reference as an object") << QByteArray(R"({"status": "x", "reference": {}})") << false;
    // Member names are exact: app_version and updatedBy are unknown and ignored, even though their
    // values are numbers.
    QTest::newRow("snake-case appVersion is another member")
        << QByteArray(R"({"status": "x", "app_version": 3})") << true;
    QTest::newRow("camel-case updatedBy is another member")
        << QByteArray(R"({"status": "x", "updatedBy": 3})") << true;
    QTest::newRow("updated_by as a number") << QByteArray(R"({"status": "x", "updated_by": 3})") << false;
}

void tst_CatalogApp::developerStatus()
{
    QFETCH(QByteArray, statement);
    QFETCH(bool, decodes);
    const std::optional<CatalogApp> app =
        CatalogApp::decode(R"({"developer_status": {"osx": {"macos14": )" + statement + "}}}");
    QVERIFY(app);
    // With a single statement in the document, the tree is present exactly when that statement
    // decodes.
    QCOMPARE(app->developerStatus.has_value(), decodes);
}

void tst_CatalogApp::compatibilityStatus_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<CompatibilityStatus>>("expected");

    // Matching is exact and case-sensitive. A lower-case word, a typographic apostrophe, a
    // trailing blank or empty text maps to no status.
    QTest::newRow("Works fine") << u"Works fine"_s << std::optional(CompatibilityStatus::worksFine);
    QTest::newRow("Some problems") << u"Some problems"_s << std::optional(CompatibilityStatus::someProblems);
    QTest::newRow("Doesn't work") << u"Doesn't work"_s << std::optional(CompatibilityStatus::doesntWork);
    QTest::newRow("lower case") << u"works fine"_s << std::optional<CompatibilityStatus>();
    QTest::newRow("typographic apostrophe") << u"Doesn’t work"_s << std::optional<CompatibilityStatus>();
    QTest::newRow("trailing blank") << u"Works fine "_s << std::optional<CompatibilityStatus>();
    QTest::newRow("empty") << QString() << std::optional<CompatibilityStatus>();
}

void tst_CatalogApp::compatibilityStatus()
{
    QFETCH(QString, text);
    QFETCH(std::optional<CompatibilityStatus>, expected);
    QCOMPARE(compatibilityStatusFromRawValue(text), expected);
}

void tst_CatalogApp::rawValueRoundTrip()
{
    // The raw values are also the count keys of a status entry.
    QStringList keys;
    // Each status must parse back from its own raw value. Collecting those values in the order of
    // allCompatibilityStatuses must give the first three coding keys of a status entry, in the
    // same order.
    for (CompatibilityStatus status : allCompatibilityStatuses) {
        QCOMPARE(compatibilityStatusFromRawValue(rawValue(status)), std::optional(status));
        keys.append(rawValue(status));
    }
    // Reordering either the status list or codingKeys makes this comparison fail.
    QCOMPARE(keys, (QStringList{RawStatusEntry::codingKeys[0], RawStatusEntry::codingKeys[1],
                                RawStatusEntry::codingKeys[2]}));
}

// Runs the slots with a core application only, since nothing here needs a GUI.
QTEST_GUILESS_MAIN(tst_CatalogApp)
#include "tst_CatalogApp.moc"
