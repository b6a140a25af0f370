/*
 * Tests the JSON encoding and decoding of the model types and of their cache files. The json
 * helper turns text snippets into QJsonValue, utc builds UTC timestamps, and decodeAndEncode picks
 * a decoder by type name so data rows can name the type under test. Encoding rows compare against
 * exact JSON and then decode the result back. Decoding rows feed inputs shaped by other writers
 * and compare the re-encoded form. Rejection rows expect a JsonDecodingError with a given code,
 * and cache-file rows expect any damaged file to read as an empty map.
 */
#include "Models/AppInfo.h"
#include "Models/AppInfoCacheEntry.h"
#include "Models/JsonDecodingError.h"
#include "Models/UpdateInfo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(Quillmarten::AppInfo)
Q_DECLARE_METATYPE(Quillmarten::UpdateInfo)

namespace {

// The text is wrapped in brackets because QJsonDocument only accepts an object or array at top
// level; this way a bare value such as 12 or an array also parses.
QJsonValue json(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson("[" + text + "]", &error);
    // Bad test data aborts the whole run through qFatal instead of failing just one row.
    if (error.error != QJsonParseError::NoError)
        qFatal("bad JSON in test: %s", text.constData());
    return document.array().first();
}

// The ISO strings carry no zone, so after parsing, setTimeSpec marks the same clock fields as UTC.
QDateTime utc(const char *iso)
{
    QDateTime date = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
    date.setTimeSpec(Qt::UTC);
    return date;
}

// Decodes with the decoder of the named type and encodes the result again.
QJsonObject decodeAndEncode(const QString &type, const QJsonValue &value)
{
    // Each branch runs decode and then encode; a decode failure escapes as the JsonDecodingError
    // that rejectsMalformedValues catches.
    if (type == u"AppInfo")
        return AppInfo::decode(value).encode();
    if (type == u"UpdateInfo")
        return UpdateInfo::decode(value).encode();
    if (type == u"UpdateSource")
        return UpdateSource::decode(value).encode();
    if (type == u"StorageBreakdown")
        return StorageBreakdown::decode(value).encode();
    if (type == u"AppInfoCacheEntry")
        return AppInfoCacheEntry::decode(value).encode();
    // qFatal does not return, so no value follows it.
    qFatal("unknown type in test");
}

} // namespace

class TestAppModelJson : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void encodesAppInfo_data();
    void encodesAppInfo();
    void encodesUpdateInfo_data();
    void encodesUpdateInfo();
    void decodesWhatOtherWritersProduce_data();
    void decodesWhatOtherWritersProduce();
    void rejectsMalformedValues_data();
    void rejectsMalformedValues();
    void readsCacheFiles_data();
    void readsCacheFiles();
    void writesCacheFilesThatReadBack();
};

void TestAppModelJson::encodesAppInfo_data()
{
    QTest::addColumn<AppInfo>("info");
    QTest::addColumn<QByteArray>("expected");

    // Absent optional members are left out entirely, so an empty AppInfo encodes as {}.
    QTest::newRow("all absent") << AppInfo{} << QByteArray("{}");
    // 123456789012 needs more than 32 bits, and the framework is written as its raw value, not its
    // display name.
    QTest::newRow("size and framework")
        << AppInfo{123456789012LL, AppFramework::dotNet, std::nullopt, std::nullopt}
        << QByteArray(R"({"sizeBytes":123456789012,"framework":"dotNet"})");
    // An update source is an object with one key naming its kind; the sparkle kind carries feedURL
    // with the query string intact.
    QTest::newRow("appcast feed")
        << AppInfo{std::nullopt, std::nullopt,
                   UpdateSource::sparkle(QUrl(u"https://example.com/app/appcast.xml?channel=beta"_s)),
                   std::nullopt}
        << QByteArray(
               R"({"updateSource":{"sparkle":{"feedURL":"https://example.com/app/appcast.xml?channel=beta"}}})");
    QTest::newRow("app store") << AppInfo{std::nullopt, AppFramework::swiftUI, UpdateSource::macAppStore(),
                                          std::nullopt}
                               << QByteArray(R"({"framework":"swiftUI","updateSource":{"macAppStore":{}}})");
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the round trip must keep it as
    // an integer; zero and -1 are written rather than dropped.
    QTest::newRow("storage beyond double precision")
        << AppInfo{0, AppFramework::unknown, std::nullopt, StorageBreakdown{9007199254740993LL, 0, 7, -1}}
        << QByteArray(
               R"({"sizeBytes":0,"framework":"unknown","storage":)"
               R"({"appSupportBytes":9007199254740993,"cachesBytes":0,"containersBytes":7,"otherBytes":-1}})");
}

void TestAppModelJson::encodesAppInfo()
{
    QFETCH(AppInfo, info);
    QFETCH(QByteArray, expected);

    const QJsonObject encoded = info.encode();
    QCOMPARE(encoded, json(expected).toObject());
    // Integers must survive the text form exactly.
    QCOMPARE(QJsonDocument(encoded).toJson(QJsonDocument::Compact),
             QJsonDocument(json(expected).toObject()).toJson(QJsonDocument::Compact));
    // Decoding the encoded object must give back an equal AppInfo, so the two directions stay in
    // step.
    QCOMPARE(AppInfo::decode(encoded), info);
}

void TestAppModelJson::encodesUpdateInfo_data()
{
    QTest::addColumn<UpdateInfo>("info");
    QTest::addColumn<QByteArray>("expected");

    UpdateInfo bare;
    // checkedAt is written as seconds since 2001-01-01 00:00 UTC: one day plus half a second gives
    // 86400.5.
    bare.checkedAt = utc("2001-01-02T00:00:00.500");
    QTest::newRow("only checkedAt, seconds since 2001") << bare << QByteArray(R"({"checkedAt":86400.5})");

    UpdateInfo before2001;
    before2001.checkedAt = utc("2000-12-31T23:59:59.000");
    // One second before the reference date is written as -1.
    QTest::newRow("date before the reference") << before2001 << QByteArray(R"({"checkedAt":-1})");

    UpdateInfo feed;
    feed.latestVersion = u"2.1"_s;
    feed.latestBuild = u"2100"_s;
    feed.installedVersion = u"2.0"_s;
    feed.installedBuild = u"2000"_s;
    // 2024-06-01 is 8552 days after the reference date, so noon is 8552 × 86400 + 43200 =
    // 738936000, and the 250 ms add .25.
    feed.checkedAt = utc("2024-06-01T12:00:00.250");
    QTest::newRow("appcast result")
        << feed
        << QByteArray(R"({"latestVersion":"2.1","latestBuild":"2100","installedVersion":"2.0",)"
                      R"("installedBuild":"2000","checkedAt":738936000.25})");

    UpdateInfo store;
    store.latestVersion = u"5.0"_s;
    store.installedVersion = u"4.9"_s;
    // A whole second is written without a fraction, and storeURL is written only when it is set.
    store.checkedAt = utc("2024-06-01T12:00:00.000");
    store.storeURL = QUrl(u"https://apps.example.com/app/id123?mt=12"_s);
    QTest::newRow("app store result")
        << store
        << QByteArray(R"({"latestVersion":"5.0","installedVersion":"4.9","checkedAt":738936000,)"
                      R"("storeURL":"https://apps.example.com/app/id123?mt=12"})");
}

void TestAppModelJson::encodesUpdateInfo()
{
    QFETCH(UpdateInfo, info);
    QFETCH(QByteArray, expected);

    const QJsonObject encoded = info.encode();
    QCOMPARE(encoded, json(expected).toObject());
    QCOMPARE(UpdateInfo::decode(encoded), info);
}

void TestAppModelJson::decodesWhatOtherWritersProduce_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");

    // Escaped slashes in strings read the same as plain slashes.
    QTest::newRow("escaped slashes")
        << u"UpdateSource"_s << QByteArray(R"({"sparkle":{"feedURL":"https:\/\/example.com\/feed.xml"}})")
        << QByteArray(R"({"sparkle":{"feedURL":"https://example.com/feed.xml"}})");
    // Keys that name no update kind are ignored as long as exactly one kind key is present.
    QTest::newRow("app store and an unrelated key")
        << u"UpdateSource"_s << QByteArray(R"({"other":1,"macAppStore":{}})")
        << QByteArray(R"({"macAppStore":{}})");
    // The payload of macAppStore is not read, so it re-encodes as an empty object.
    QTest::newRow("app store payload ignored")
        << u"UpdateSource"_s << QByteArray(R"({"macAppStore":{"receipt":true}})")
        << QByteArray(R"({"macAppStore":{}})");
    QTest::newRow("feed payload extra keys ignored")
        << u"UpdateSource"_s << QByteArray(R"({"sparkle":{"x":null,"feedURL":"https://e.com/f"}})")
        << QByteArray(R"({"sparkle":{"feedURL":"https://e.com/f"}})");
    // Explicit nulls are read as absent members, so nothing is written back.
    QTest::newRow("nulls read as absent")
        << u"AppInfo"_s
        << QByteArray(R"({"sizeBytes":null,"framework":null,"updateSource":null,"storage":null})")
        << QByteArray("{}");
    // Member order and unknown keys do not matter to the StorageBreakdown decoder.
    QTest::newRow("any member order and unknown keys")
        << u"StorageBreakdown"_s
        << QByteArray(
               R"({"otherBytes":4,"extra":"x","containersBytes":3,"cachesBytes":2,"appSupportBytes":1})")
        << QByteArray(R"({"appSupportBytes":1,"cachesBytes":2,"containersBytes":3,"otherBytes":4})");
    // A number with a zero fraction is accepted as an integer and written back without the
    // fraction.
    QTest::newRow("integral number written with a fraction")
        << u"AppInfo"_s << QByteArray(R"({"sizeBytes":1024.0})") << QByteArray(R"({"sizeBytes":1024})");
    QTest::newRow("integer date") << u"UpdateInfo"_s << QByteArray(R"({"checkedAt":0,"latestVersion":null})")
                                  << QByteArray(R"({"checkedAt":0})");
    QTest::newRow("cache entry")
        << u"AppInfoCacheEntry"_s
        << QByteArray(R"({"info":{"framework":"electron"},"modifiedAt":12.5,"version":"1.2"})")
        << QByteArray(R"({"version":"1.2","modifiedAt":12.5,"info":{"framework":"electron"}})");
    // A cache entry needs only info; version and modifiedAt may both be missing.
    QTest::newRow("cache entry with only info")
        << u"AppInfoCacheEntry"_s << QByteArray(R"({"info":{}})") << QByteArray(R"({"info":{}})");
}

void TestAppModelJson::decodesWhatOtherWritersProduce()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);

    // Both sides are compared as QJsonObject values, which ignores member order.
    QCOMPARE(decodeAndEncode(type, json(input)), json(expected).toObject());
}

void TestAppModelJson::rejectsMalformedValues_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");

    // Only rows that give a message check error.message(); the others check just the code.
    const QString oneKey = u"Invalid number of keys found, expected one."_s;
    // Zero or more than one recognised kind key is a typeMismatch; an unrecognised key such as
    // squirrel does not count as a kind.
    QTest::newRow("both update kinds")
        << u"UpdateSource"_s << QByteArray(R"({"sparkle":{"feedURL":"https://e.com/f"},"macAppStore":{}})")
        << u"typeMismatch"_s << oneKey;
    QTest::newRow("no update kind") << u"UpdateSource"_s << QByteArray("{}") << u"typeMismatch"_s << oneKey;
    QTest::newRow("only unrelated keys")
        << u"UpdateSource"_s << QByteArray(R"({"squirrel":{}})") << u"typeMismatch"_s << oneKey;
    // The macAppStore value must be an object, and null does not count as one.
    QTest::newRow("app store not an object")
        << u"UpdateSource"_s << QByteArray(R"({"macAppStore":true})") << u"typeMismatch"_s << QString();
    QTest::newRow("app store null") << u"UpdateSource"_s << QByteArray(R"({"macAppStore":null})")
                                    << u"typeMismatch"_s << QString();
    // A missing feedURL is keyNotFound, a number there is typeMismatch, and an empty or unparsable
    // URL is dataCorrupted.
    QTest::newRow("feed without URL")
        << u"UpdateSource"_s << QByteArray(R"({"sparkle":{}})") << u"keyNotFound"_s << QString();
    QTest::newRow("feed URL a number")
        << u"UpdateSource"_s << QByteArray(R"({"sparkle":{"feedURL":5}})") << u"typeMismatch"_s << QString();
    QTest::newRow("feed URL empty") << u"UpdateSource"_s << QByteArray(R"({"sparkle":{"feedURL":""}})")
                                    << u"dataCorrupted"_s << QString();
    QTest::newRow("feed URL broken host")
        << u"UpdateSource"_s << QByteArray(R"({"sparkle":{"feedURL":"http://[::1/feed"}})")
        << u"dataCorrupted"_s << QString();
    // Framework names must be raw values, so display names are rejected as dataCorrupted.
    QTest::newRow("framework display name")
        << u"AppInfo"_s << QByteArray(R"({"framework":"AppKit"})") << u"dataCorrupted"_s << QString();
    QTest::newRow("framework .NET") << u"AppInfo"_s << QByteArray(R"({"framework":".NET"})")
                                    << u"dataCorrupted"_s << QString();
    // A size given as text is the wrong JSON type, while a fraction, 2^63 (one above the largest
    // qint64) or 1e300 are numbers that are not valid counts.
    QTest::newRow("size as text") << u"AppInfo"_s << QByteArray(R"({"sizeBytes":"12"})") << u"typeMismatch"_s
                                  << QString();
    QTest::newRow("size with fraction")
        << u"AppInfo"_s << QByteArray(R"({"sizeBytes":1.5})") << u"dataCorrupted"_s << QString();
    QTest::newRow("size beyond 64 bits") << u"AppInfo"_s << QByteArray(R"({"sizeBytes":9223372036854775808})")
                                         << u"dataCorrupted"_s << QString();
    QTest::newRow("size huge") << u"AppInfo"_s << QByteArray(R"({"sizeBytes":1e300})") << u"dataCorrupted"_s
                               << QString();
    QTest::newRow("info not an object") << u"AppInfo"_s << QByteArray("[]") << u"typeMismatch"_s << QString();
    // A missing key gives keyNotFound, while a key that is present but null gives valueNotFound.
    QTest::newRow("storage missing a count")
        << u"StorageBreakdown"_s << QByteArray(R"({"appSupportBytes":1,"cachesBytes":2,"containersBytes":3})")
        << u"keyNotFound"_s << QString();
    QTest::newRow("storage count null")
        << u"StorageBreakdown"_s
        << QByteArray(R"({"appSupportBytes":1,"cachesBytes":2,"containersBytes":3,"otherBytes":null})")
        << u"valueNotFound"_s << QString();
    // checkedAt is required, and it must be a number, not date text.
    QTest::newRow("no checkedAt") << u"UpdateInfo"_s << QByteArray(R"({"latestVersion":"1.0"})")
                                  << u"keyNotFound"_s << QString();
    QTest::newRow("checkedAt as date text")
        << u"UpdateInfo"_s << QByteArray(R"({"checkedAt":"2024-01-01T00:00:00Z"})") << u"typeMismatch"_s
        << QString();
    QTest::newRow("checkedAt huge") << u"UpdateInfo"_s << QByteArray(R"({"checkedAt":1e300})")
                                    << u"dataCorrupted"_s << QString();
    QTest::newRow("version as number")
        << u"UpdateInfo"_s << QByteArray(R"({"checkedAt":1,"latestVersion":2})") << u"typeMismatch"_s
        << QString();
    QTest::newRow("store URL not text") << u"UpdateInfo"_s << QByteArray(R"({"checkedAt":1,"storeURL":{}})")
                                        << u"typeMismatch"_s << QString();
    // info is required in a cache entry, and modifiedAt must be a number.
    QTest::newRow("cache entry without info")
        << u"AppInfoCacheEntry"_s << QByteArray(R"({"version":"1.0"})") << u"keyNotFound"_s << QString();
    QTest::newRow("cache entry date as text")
        << u"AppInfoCacheEntry"_s << QByteArray(R"({"info":{},"modifiedAt":"yesterday"})")
        << u"typeMismatch"_s << QString();
}

void TestAppModelJson::rejectsMalformedValues()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, input);
    QFETCH(QString, code);
    QFETCH(QString, message);

    // The test passes only by catching JsonDecodingError; falling out of the try block reaches
    // QFAIL.
    try {
        decodeAndEncode(type, json(input));
    } catch (const JsonDecodingError &error) {
        QCOMPARE(error.code(), code);
        if (!message.isEmpty())
            QCOMPARE(error.message(), message);
        return;
    }
    QFAIL("decoding succeeded");
}

void TestAppModelJson::readsCacheFiles_data()
{
    QTest::addColumn<QByteArray>("updates");
    QTest::addColumn<QByteArray>("appInfo");
    QTest::addColumn<QStringList>("expectedKeys");

    // Entry A's key uses escaped slashes, so both spellings must decode to the same path key.
    const QByteArray goodUpdates =
        R"({"\/Applications\/A.app":{"checkedAt":1},"/Applications/B.app":{"checkedAt":2}})";
    const QByteArray goodInfo =
        R"({"\/Applications\/A.app":{"info":{}},"/Applications/B.app":{"info":{"sizeBytes":5}}})";
    const QStringList both = {u"/Applications/A.app"_s, u"/Applications/B.app"_s};

    QTest::newRow("two entries") << goodUpdates << goodInfo << both;
    QTest::newRow("empty object") << QByteArray("{}") << QByteArray("{}") << QStringList();
    QTest::newRow("empty file") << QByteArray() << QByteArray() << QStringList();
    // Cutting the last three bytes leaves unclosed objects.
    QTest::newRow("truncated") << goodUpdates.left(goodUpdates.size() - 3)
                               << goodInfo.left(goodInfo.size() - 3) << QStringList();
    QTest::newRow("trailing garbage") << goodUpdates + "x" << goodInfo + "x" << QStringList();
    QTest::newRow("top level array") << QByteArray("[]") << QByteArray("[]") << QStringList();
    QTest::newRow("top level number") << QByteArray("12") << QByteArray("12") << QStringList();
    // One bad entry makes the whole file read as empty, not as a partial map.
    QTest::newRow("one bad entry spoils all")
        << QByteArray(R"({"/a.app":{"checkedAt":1},"/b.app":{"checkedAt":"soon"}})")
        << QByteArray(R"({"/a.app":{"info":{}},"/b.app":{"info":{"framework":"AppKit"}}})") << QStringList();
    QTest::newRow("entry not an object")
        << QByteArray(R"({"/a.app":{"checkedAt":1},"/b.app":7})")
        << QByteArray(R"({"/a.app":{"info":{}},"/b.app":7})") << QStringList();
    // 1e308 parses as JSON but is out of range for a date or a byte count, so the whole file is
    // dropped.
    QTest::newRow("huge numbers") << QByteArray(R"({"/a.app":{"checkedAt":1e308}})")
                                  << QByteArray(R"({"/a.app":{"info":{"sizeBytes":1e308}}})")
                                  << QStringList();
    // Thousands of unclosed brackets must yield an empty map rather than a parse result.
    QTest::newRow("deep nesting") << QByteArray(5000, '[') << QByteArray(5000, '{') << QStringList();
    // Both inputs contain bytes that are not valid UTF-8.
    QTest::newRow("not UTF-8") << QByteArray("{\"\xff\xfe\":{}}") << QByteArray("\xef\xbb\xbf\xff")
                               << QStringList();
}

void TestAppModelJson::readsCacheFiles()
{
    QFETCH(QByteArray, updates);
    QFETCH(QByteArray, appInfo);
    QFETCH(QStringList, expectedKeys);

    // QHash key order is unspecified, so the keys are sorted before comparing.
    QStringList updateKeys = UpdateInfo::decodeCacheFile(updates).keys();
    updateKeys.sort();
    QCOMPARE(updateKeys, expectedKeys);
    QStringList infoKeys = AppInfoCacheEntry::decodeCacheFile(appInfo).keys();
    infoKeys.sort();
    QCOMPARE(infoKeys, expectedKeys);
}

void TestAppModelJson::writesCacheFilesThatReadBack()
{
    UpdateInfo update;
    update.latestVersion = u"3.0"_s;
    update.installedVersion = u"2.9"_s;
    update.checkedAt = utc("2024-02-29T08:30:15.125");
    update.storeURL = QUrl(u"https://apps.example.com/app/id9"_s);
    // The key has non-ASCII characters and embedded quotes, so the writer's escaping must read
    // back exactly, along with the milliseconds in checkedAt.
    const QHash<QString, UpdateInfo> updates = {{u"/Applications/Ünïcödé \"Q\".app"_s, update}};
    QCOMPARE(UpdateInfo::decodeCacheFile(UpdateInfo::encodeCacheFile(updates)), updates);

    AppInfoCacheEntry entry;
    entry.version = u"1.0"_s;
    entry.modifiedAt = utc("2023-11-05T01:02:03.004");
    entry.info.sizeBytes = 42;
    entry.info.updateSource = UpdateSource::sparkle(QUrl(u"https://example.com/feed.xml"_s));
    // A default-constructed entry is included, so an entry with every member at its default must
    // also survive the round trip.
    const QHash<QString, AppInfoCacheEntry> infos = {
        {u"/Applications/A.app"_s, entry}, {u"/Users/me/Applications/B.app"_s, AppInfoCacheEntry{}}};
    QCOMPARE(AppInfoCacheEntry::decodeCacheFile(AppInfoCacheEntry::encodeCacheFile(infos)), infos);
}

QTEST_GUILESS_MAIN(TestAppModelJson)
#include "tst_AppModelJson.moc"
