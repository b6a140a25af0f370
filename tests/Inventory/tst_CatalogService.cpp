#include "FakeClock.h"
#include "FakeHttpClient.h"
#include "FileSizeLimit.h"
#include "Inventory/CatalogService.h"
#include "LocalBackendProcess.h"
#include "Logging/RotatingLogFile.h"
#include "Models/CatalogDecoder.h"
#include "Platform/CacheFile.h"
#include "TaskResult.h"
#include "TestFiles.h"
#include "TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <vector>

using namespace Quillmarten;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// What the cache file holds before the operation runs.
enum class Cache
{
    none,
    catalog,     // two records
    undecodable, // not JSON
    unwritable,  // no file, and its folder is missing, so nothing can be written either
};

// How the server answers the catalog request.
enum class Server
{
    catalog, // three records and one member that is not a record
    emptyObject,
    nullBody,
    arrayBody,
    notJson,
    status500,
    status401WithObject,   // an error answer whose body is a JSON object
    errorObject,           // a 200 answer whose only member is an error text
    errorWithDetails,      // an error text beside an object of details
    errorWithNamedDetails, // an error text beside details that hold a name, as a record does
    permissionDenied,      // an error object with a name and a message, which reads as one record
    namesOnly,             // records that hold nothing but their names
    emptyRecords,          // objects, one empty, one an error: no name in either
    wrongTypes,            // ten records whose every member has the wrong type
    unreadableEntries,     // the catalog, two of whose status entries cannot be read
    trickle,               // a byte now and then, never silent long enough for the transfer timeout
    oversizedText,         // the catalog, with one more record whose name is far too long
    redirectElsewhere,     // a redirect to another host, which answers with a catalog
    truncated,
    bomb,      // a few kilobytes that unpack to far more than their size can explain
    oversized, // announces a body longer than any catalog may be
    refused,
};

const QByteArray serverCatalog =
    R"({"alpha-app": {"slug": "alpha-app", "name": "Alpha App", "bundle_id_osx": ["com.example.alpha"]},
 "beta-app": {"name": "Beta App"},
 "gamma": {"slug": "gamma-renamed", "name": "Gamma"},
 "broken": 7})"_ba;
const QStringList serverKeys{u"alpha-app"_s, u"beta-app"_s, u"gamma"_s};

// The server's catalog and one more record, whose name is longer than any text may be.
QByteArray withOversizedText()
{
    QByteArray body = serverCatalog;
    body.chop(1);
    return body + ", \"huge\": {\"name\": \"" + QByteArray(CatalogLimits::maxTextBytes + 1, 'x') + "\"}}";
}

// Ten members shaped like records, with every member of the wrong type.
QByteArray wrongTypes()
{
    QByteArray body = "{";
    for (int i = 0; i < 10; ++i) {
        body += (i ? ", " : "") + "\"app-"_ba + QByteArray::number(i) +
                R"(": {"slug": 1, "name": ["App"], "developer": 2, "platforms": 3, "bundle_id_osx": "com.x",
                        "macos_architecture": "64", "statuses": [], "developer_status": "supported"})";
    }
    return body + "}";
}

const QByteArray withUnreadableEntries =
    R"({"alpha-app": {"name": "Alpha App", "bundle_id_osx": ["com.example.alpha"], "statuses": {"osx": {
        "macos14": {"1": {"Works fine": 1.5}, "2": {"Works fine": 3}}, "macos15": {"1": {"Doesn't work": 1e308}}}}},
 "beta-app": {"name": "Beta App"},
 "gamma": {"slug": "gamma-renamed", "name": "Gamma"}})"_ba;

// Error replies that a server gave with status 200.
const QByteArray errorWithNamedDetails =
    R"({"error":"Service unavailable","details":{"name":"maintenance","retryAfter":300}})"_ba;
const QByteArray errorObjectWithName =
    R"({"error":{"name":"ServiceUnavailableError","message":"The service is down for maintenance."}})"_ba;
const QByteArray permissionDenied = R"({"error":{"name":"PERMISSION_DENIED","message":"Quota exceeded"}})"_ba;

// A record of few facts among others: a new entry may hold nothing yet but its name.
const QByteArray cachedCatalog =
    R"({"old-one": {"slug": "old-one", "name": "Old One", "platforms": ["osx"]}, "old-two": {"slug": "old-two", "name": "Old Two"}})"_ba;
const QStringList cachedKeys{u"old-one"_s, u"old-two"_s};

const QByteArray undecodable = "{\"old-one\": {\"slug\": "_ba;

constexpr qint64 hour = 3600;
constexpr qint64 interval = 21600;

QStringList sortedKeys(const CatalogIndex &index)
{
    QStringList keys = index.apps.keys();
    keys.sort();
    return keys;
}

// A local server, a cache file in a temporary folder, a clock that stands still and a log file
// of the test's own.
struct Harness
{
    QTemporaryDir folder;
    TestHttpServer server;
    TestHttpServer elsewhere; // must never be asked
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<RotatingLogFile> log = std::make_shared<RotatingLogFile>(folder.filePath(u"logs"_s));
    std::shared_ptr<NetworkHttpClient> http = std::make_shared<NetworkHttpClient>();
    QString cachePath = folder.filePath(u"catalog.json"_s);
    QUrl url = server.url(u"/v3/apps.json"_s);

    std::unique_ptr<CatalogService> service()
    {
        return std::make_unique<CatalogService>(url, CatalogService::defaultRefreshInterval,
                                                QUrl::fromLocalFile(cachePath), http, clock,
                                                AppLogger(LogCategory::catalog, log, clock));
    }

    // The cache file, last modified `ageSeconds` before the clock's now.
    bool writeCache(const QByteArray &bytes, qint64 ageSeconds)
    {
        if (!writeFile(cachePath, bytes))
            return false;
        QFile file(cachePath);
        return file.open(QIODevice::ReadWrite) &&
               file.setFileTime(clock->now().addSecs(-ageSeconds), QFileDevice::FileModificationTime);
    }

    bool prepare(Cache cache, qint64 ageSeconds)
    {
        switch (cache) {
        case Cache::none:
            return true;
        case Cache::catalog:
            return writeCache(cachedCatalog, ageSeconds);
        case Cache::undecodable:
            return writeCache(undecodable, ageSeconds);
        case Cache::unwritable:
            cachePath = folder.filePath(u"missing/catalog.json"_s);
            return true;
        }
        return false;
    }

    void serve(Server answer)
    {
        const QByteArray path = "/v3/apps.json"_ba;
        const auto json = [](QByteArray body) {
            return TestHttpServer::Reply{200, {{"Content-Type"_ba, "application/json"_ba}}, std::move(body)};
        };
        switch (answer) {
        case Server::catalog:
            server.setReply(path, json(serverCatalog));
            break;
        case Server::emptyObject:
            server.setReply(path, json("{}"_ba));
            break;
        case Server::nullBody:
            server.setReply(path, json("null"_ba));
            break;
        case Server::arrayBody:
            server.setReply(path, json("[{\"slug\": \"alpha-app\"}]"_ba));
            break;
        case Server::notJson:
            server.setReply(path, json("<html>maintenance</html>"_ba));
            break;
        case Server::status500:
            server.setReply(path, {500, {{"Content-Type"_ba, "text/html"_ba}}, "<h1>Internal error</h1>"_ba});
            break;
        case Server::status401WithObject:
            server.setReply(path, {401, {}, "{\"error\": \"Permission denied\"}"_ba});
            break;
        case Server::errorObject:
            server.setReply(path, json("{\"error\": \"Permission denied\"}"_ba));
            break;
        case Server::errorWithDetails:
            server.setReply(
                path, json(R"({"error": "Service unavailable", "details": {"reason": "maintenance"}})"_ba));
            break;
        case Server::errorWithNamedDetails:
            server.setReply(path, json(errorWithNamedDetails));
            break;
        case Server::permissionDenied:
            server.setReply(path, json(permissionDenied));
            break;
        case Server::namesOnly:
            server.setReply(
                path, json(R"({"a": {"slug": "a", "name": "A", "developer": 7}, "b": {"name": "B"}})"_ba));
            break;
        case Server::emptyRecords:
            server.setReply(path, json(R"({"a": {}, "b": {"error": "Permission denied"}})"_ba));
            break;
        case Server::wrongTypes:
            server.setReply(path, json(wrongTypes()));
            break;
        case Server::unreadableEntries:
            server.setReply(path, json(withUnreadableEntries));
            break;
        case Server::trickle: {
            TestHttpServer::Reply reply = json(serverCatalog);
            reply.trickleEvery = 50ms;
            server.setReply(path, reply);
            http->setDeadlineLimit(TestHttpServer::shortDeadline);
            break;
        }
        case Server::oversizedText:
            server.setReply(path, json(withOversizedText()));
            break;
        case Server::redirectElsewhere:
            elsewhere.setDefaultReply(json(serverCatalog));
            server.setReply(path, TestHttpServer::Reply::redirectTo(elsewhere.url(u"/v3/apps.json"_s), 302));
            break;
        case Server::truncated: {
            TestHttpServer::Reply reply = json(serverCatalog);
            reply.truncateAfter = 20;
            server.setReply(path, reply);
            break;
        }
        case Server::bomb:
            server.setReply(path, TestHttpServer::Reply::deflated(QByteArray(16 << 20, ' ')));
            break;
        case Server::oversized: {
            TestHttpServer::Reply reply = json("{}"_ba);
            reply.announceLength = false;
            // The rest never comes, so only the announced length can end the request.
            reply.keepOpen = true;
            reply.headers.append(
                {"Content-Length"_ba, QByteArray::number(CatalogService::maxCatalogBytes + 1)});
            server.setReply(path, reply);
            break;
        }
        case Server::refused:
            server.close();
            break;
        }
    }

    // The log file's lines without their time stamps.
    QStringList logLines() const
    {
        QStringList lines;
        for (const QString &line : log->readAll().split(u'\n', Qt::SkipEmptyParts))
            lines.append(line.section(u' ', 1));
        return lines;
    }
};

QString info(const QString &message)
{
    return u"[INFO] [catalog] "_s + message;
}

QString warning(const QString &message)
{
    return u"[WARNING] [catalog] "_s + message;
}

QString error(const QString &message)
{
    return u"[ERROR] [catalog] "_s + message;
}

// A catalog of `count` records whose keys start with `prefix`.
QByteArray catalogOf(const QString &prefix, int count)
{
    QJsonObject document;
    for (int index = 0; index < count; ++index) {
        const QString key = prefix + QString::number(index);
        QJsonObject record;
        record.insert(u"slug"_s, key);
        record.insert(u"name"_s, QString(u"App "_s + key));
        record.insert(u"bundle_id_osx"_s, QJsonArray{QString(u"com.example."_s + key)});
        document.insert(key, record);
    }
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

} // namespace

Q_DECLARE_METATYPE(Cache)
Q_DECLARE_METATYPE(Server)

class tst_CatalogService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void operations_data();
    void operations();
    void loadTakesTheCacheReadAhead_data();
    void loadTakesTheCacheReadAhead();
    void failedRefreshKeepsTheIndex();
    void failedSaveKeepsTheCache();
    void aFailingSaveIsToldOncePerRun();
    void aCatalogFarSmallerThanTheLastIsRefused_data();
    void aCatalogFarSmallerThanTheLastIsRefused();
    void anErrorReplyAtAFirstStartIsAskedAgain();
    void refreshesAskedForMeanwhileJoin_data();
    void refreshesAskedForMeanwhileJoin();
    void fetchAsksForItsDeadline();
    void serviceGoneWhileFetching();
    void againstTheLocalBackend();
    void defaultCacheLocation();
};

void tst_CatalogService::operations_data()
{
    QTest::addColumn<bool>("refresh"); // else load
    QTest::addColumn<Cache>("cache");
    QTest::addColumn<qint64>("ageSeconds");
    QTest::addColumn<Server>("server");
    QTest::addColumn<QStringList>("expectedKeys");
    QTest::addColumn<QString>("expectedError"); // its code; empty when the operation succeeds
    QTest::addColumn<int>("expectedRequests");
    QTest::addColumn<QByteArray>("cacheAfter"); // empty: no file
    QTest::addColumn<QStringList>("expectedLog");

    const QStringList none;
    const QStringList refreshed{info(u"catalog refreshed: 3 apps"_s)};
    // Every failed fetch says why, before what was served instead.
    const auto failed = [](const QString &reason) { return warning(u"catalog fetch failed: "_s + reason); };
    const QString unreachable = u"network.unreachable: Couldn't reach the server. Check your connection."_s;
    const QString http500 = u"network.httpStatus: The server couldn't complete the request (HTTP 500)."_s;
    const QString notObject =
        u"catalog.notObject: The catalog could not be read because it has an unexpected form."_s;
    const QString invalidJSON =
        u"catalog.invalidJSON: The catalog could not be read because it is not valid JSON."_s;
    const QString noRecords =
        u"catalog.noRecords: The catalog could not be read because it holds no records."_s;
    const QString notRecords =
        u"catalog.notRecords: The catalog could not be read because most of it is not app records."_s;
    const QString namesOnly =
        u"catalog.namesOnly: The catalog could not be read because its records hold nothing but names."_s;
    const auto served = [&](const QString &reason) {
        return QStringList{failed(reason), error(u"catalog fetch failed; served 2 apps from cache"_s)};
    };
    const auto unavailable = [&](const QString &reason) {
        return QStringList{failed(reason), error(u"catalog fetch failed and no cache available"_s)};
    };

    // The cache is served without a request while it is at most six hours old.
    QTest::newRow("load: cache just written") << false << Cache::catalog << qint64(0) << Server::catalog
                                              << cachedKeys << QString() << 0 << cachedCatalog << none;
    QTest::newRow("load: cache 21599 s old") << false << Cache::catalog << interval - 1 << Server::catalog
                                             << cachedKeys << QString() << 0 << cachedCatalog << none;
    QTest::newRow("load: cache exactly 21600 s old") << false << Cache::catalog << interval << Server::catalog
                                                     << cachedKeys << QString() << 0 << cachedCatalog << none;
    QTest::newRow("load: cache dated in the future") << false << Cache::catalog << -hour << Server::catalog
                                                     << cachedKeys << QString() << 0 << cachedCatalog << none;
    QTest::newRow("load: cache 21601 s old is fetched anew")
        << false << Cache::catalog << interval + 1 << Server::catalog << serverKeys << QString() << 1
        << serverCatalog << refreshed;
    QTest::newRow("load: no cache") << false << Cache::none << qint64(0) << Server::catalog << serverKeys
                                    << QString() << 1 << serverCatalog << refreshed;
    QTest::newRow("load: fresh cache that does not decode is fetched anew")
        << false << Cache::undecodable << qint64(0) << Server::catalog << serverKeys << QString() << 1
        << serverCatalog << refreshed;
    QTest::newRow("load: fresh cache that does not decode, no connection")
        << false << Cache::undecodable << qint64(0) << Server::refused << none << u"network.unreachable"_s
        << 0 << undecodable << unavailable(unreachable);
    QTest::newRow("load: old cache, fetch fails")
        << false << Cache::catalog << 30 * 24 * hour << Server::status500 << cachedKeys << QString() << 1
        << cachedCatalog << served(http500);

    // A refresh always asks the server first.
    QTest::newRow("refresh: fresh cache is replaced")
        << true << Cache::catalog << qint64(0) << Server::catalog << serverKeys << QString() << 1
        << serverCatalog << refreshed;
    QTest::newRow("refresh: a record with an oversized text is left out")
        << true << Cache::catalog << qint64(0) << Server::oversizedText << serverKeys << QString() << 1
        << withOversizedText()
        << QStringList{error(u"catalog: refused 1 records holding a text longer than 65536 bytes: huge"_s),
                       info(u"catalog refreshed: 3 apps"_s)};
    QTest::newRow("refresh: unreadable status entries are left out and counted")
        << true << Cache::catalog << qint64(0) << Server::unreadableEntries << serverKeys << QString() << 1
        << withUnreadableEntries
        << QStringList{warning(u"catalog: skipped 2 unreadable status entries in 1 records: alpha-app"_s),
                       info(u"catalog refreshed: 3 apps"_s)};
    // The fetched catalog is still used; the log says once why it was not kept.
    QTest::newRow("refresh: cache folder missing")
        << true << Cache::unwritable << qint64(0) << Server::catalog << serverKeys << QString() << 1
        << QByteArray()
        << QStringList{warning(u"failed to save catalog.json: No such file or directory"_s),
                       info(u"catalog refreshed: 3 apps"_s)};

    // A failed fetch serves the cache whatever its age and leaves the file alone.
    QTest::newRow("refresh: no connection, old cache")
        << true << Cache::catalog << 30 * 24 * hour << Server::refused << cachedKeys << QString() << 0
        << cachedCatalog << served(unreachable);
    QTest::newRow("refresh: cut-off answer")
        << true << Cache::catalog << qint64(0) << Server::truncated << cachedKeys << QString() << 1
        << cachedCatalog << served(u"network.incomplete: The server's answer was cut off."_s);
    QTest::newRow("refresh: decompression bomb")
        << true << Cache::catalog << qint64(0) << Server::bomb << cachedKeys << QString() << 1
        << cachedCatalog
        << served(u"network.undecodable: The server's answer is damaged or too large to unpack."_s);
    QTest::newRow("refresh: null body") << true << Cache::catalog << qint64(0) << Server::nullBody
                                        << cachedKeys << QString() << 1 << cachedCatalog << served(notObject);
    QTest::newRow("refresh: array body")
        << true << Cache::catalog << qint64(0) << Server::arrayBody << cachedKeys << QString() << 1
        << cachedCatalog << served(notObject);
    QTest::newRow("refresh: body not JSON")
        << true << Cache::catalog << qint64(0) << Server::notJson << cachedKeys << QString() << 1
        << cachedCatalog << served(invalidJSON);
    QTest::newRow("refresh: error status")
        << true << Cache::catalog << qint64(0) << Server::status500 << cachedKeys << QString() << 1
        << cachedCatalog << served(http500);
    QTest::newRow("refresh: error status with an object body")
        << true << Cache::catalog << qint64(0) << Server::status401WithObject << cachedKeys << QString() << 1
        << cachedCatalog
        << served(u"network.httpStatus: The server couldn't complete the request (HTTP 401)."_s);
    // A document none of whose members is a record is an answer from something else.
    QTest::newRow("refresh: empty object")
        << true << Cache::catalog << qint64(0) << Server::emptyObject << cachedKeys << QString() << 1
        << cachedCatalog << served(noRecords);
    QTest::newRow("refresh: error object with status 200")
        << true << Cache::catalog << qint64(0) << Server::errorObject << cachedKeys << QString() << 1
        << cachedCatalog << served(noRecords);
    QTest::newRow("refresh: error text with details")
        << true << Cache::catalog << qint64(0) << Server::errorWithDetails << cachedKeys << QString() << 1
        << cachedCatalog << served(noRecords);
    // As many members that are not records as records: an error reply whatever else it holds.
    QTest::newRow("refresh: error text beside named details")
        << true << Cache::catalog << qint64(0) << Server::errorWithNamedDetails << cachedKeys << QString()
        << 1 << cachedCatalog << served(notRecords);
    QTest::newRow("refresh: error text beside named details, no cache")
        << true << Cache::none << qint64(0) << Server::errorWithNamedDetails << none
        << u"catalog.notRecords"_s << 1 << QByteArray() << unavailable(notRecords);
    QTest::newRow("refresh: objects without a name")
        << true << Cache::catalog << qint64(0) << Server::emptyRecords << cachedKeys << QString() << 1
        << cachedCatalog << served(noRecords);
    QTest::newRow("refresh: every member of the wrong type")
        << true << Cache::catalog << qint64(0) << Server::wrongTypes << cachedKeys << QString() << 1
        << cachedCatalog << served(noRecords);
    // However few its members: an error reply is told by holding nothing a catalog is for.
    QTest::newRow("refresh: named error object")
        << true << Cache::catalog << qint64(0) << Server::permissionDenied << cachedKeys << QString() << 1
        << cachedCatalog << served(namesOnly);
    QTest::newRow("refresh: records of names only")
        << true << Cache::catalog << qint64(0) << Server::namesOnly << cachedKeys << QString() << 1
        << cachedCatalog << served(namesOnly);
    QTest::newRow("load: named error object at a first start")
        << false << Cache::none << qint64(0) << Server::permissionDenied << none << u"catalog.namesOnly"_s
        << 1 << QByteArray() << unavailable(namesOnly);
    QTest::newRow("refresh: error object, no cache")
        << true << Cache::none << qint64(0) << Server::errorObject << none << u"catalog.noRecords"_s << 1
        << QByteArray() << unavailable(noRecords);
    QTest::newRow("refresh: redirected to another host")
        << true << Cache::catalog << qint64(0) << Server::redirectElsewhere << cachedKeys << QString() << 1
        << cachedCatalog
        << served(u"network.redirectRefused: The server sent the request on to another address."_s);
    QTest::newRow("refresh: trickle past the deadline")
        << true << Cache::catalog << qint64(0) << Server::trickle << cachedKeys << QString() << 1
        << cachedCatalog
        << served(
               u"network.timeout: The server took too long to respond. Check your connection and try again."_s);

    // Without a usable cache the fetch's own failure is thrown, never the cache's.
    QTest::newRow("refresh: no connection, no cache")
        << true << Cache::none << qint64(0) << Server::refused << none << u"network.unreachable"_s << 0
        << QByteArray() << unavailable(unreachable);
    QTest::newRow("refresh: no connection, cache does not decode")
        << true << Cache::undecodable << qint64(0) << Server::refused << none << u"network.unreachable"_s << 0
        << undecodable << unavailable(unreachable);
    QTest::newRow("refresh: null body, no cache")
        << true << Cache::none << qint64(0) << Server::nullBody << none << u"catalog.notObject"_s << 1
        << QByteArray() << unavailable(notObject);
    QTest::newRow("refresh: answer too large, no cache")
        << true << Cache::none << qint64(0) << Server::oversized << none << u"network.tooLarge"_s << 1
        << QByteArray() << unavailable(u"network.tooLarge: The server's answer is too large."_s);
    QTest::newRow("refresh: error status, no cache")
        << true << Cache::none << qint64(0) << Server::status500 << none << u"network.httpStatus"_s << 1
        << QByteArray() << unavailable(http500);
}

void tst_CatalogService::operations()
{
    QFETCH(bool, refresh);
    QFETCH(Cache, cache);
    QFETCH(qint64, ageSeconds);
    QFETCH(Server, server);
    QFETCH(QStringList, expectedKeys);
    QFETCH(QString, expectedError);
    QFETCH(int, expectedRequests);
    QFETCH(QByteArray, cacheAfter);
    QFETCH(QStringList, expectedLog);

    Harness harness;
    QVERIFY(harness.server.isListening());
    QVERIFY(harness.prepare(cache, ageSeconds));
    harness.serve(server);
    const std::unique_ptr<CatalogService> service = harness.service();

    const TaskResult<CatalogIndex> result = runTask(refresh ? service->refresh() : service->load());

    if (expectedError.isEmpty()) {
        QVERIFY2(result.succeeded(), qPrintable(result.errorMessage()));
        QCOMPARE(sortedKeys(*result.value), expectedKeys);
        QVERIFY(service->index() == result.value);
    } else {
        QVERIFY(!result.succeeded());
        QCOMPARE(result.errorCode(), expectedError);
        QVERIFY(!result.errorMessage().isEmpty());
        QVERIFY(!service->index());
    }
    QCOMPARE(harness.server.requests().size(), expectedRequests);
    QVERIFY(harness.elsewhere.requests().isEmpty());
    QCOMPARE(readFile(harness.cachePath), cacheAfter);
    QCOMPARE(harness.logLines(), expectedLog);
    // The catalog in use is in the cache file exactly when the file holds its document.
    QCOMPARE(service->indexStamp(), result.succeeded() && !cacheAfter.isEmpty()
                                        ? CacheFile::stamp(harness.cachePath)
                                        : std::nullopt);

    if (result.succeeded() && expectedKeys == serverKeys) {
        // Records keep their own slug; one without takes its key.
        QCOMPARE(result.value->apps.value(u"gamma"_s).slug, u"gamma-renamed"_s);
        QCOMPARE(result.value->apps.value(u"beta-app"_s).slug, u"beta-app"_s);
        QCOMPARE(result.value->byBundleId.value(u"com.example.alpha"_s), u"alpha-app"_s);
    }
}

void tst_CatalogService::loadTakesTheCacheReadAhead_data()
{
    QTest::addColumn<Cache>("cache");
    QTest::addColumn<qint64>("ageSeconds");
    QTest::addColumn<QStringList>("expectedKeys");
    QTest::addColumn<int>("expectedRequests");

    QTest::newRow("fresh cache") << Cache::catalog << qint64(0) << cachedKeys << 0;
    QTest::newRow("stale cache: nothing read ahead") << Cache::catalog << interval + 1 << serverKeys << 1;
    QTest::newRow("fresh cache that does not decode") << Cache::undecodable << qint64(0) << serverKeys << 1;
    QTest::newRow("no cache") << Cache::none << qint64(0) << serverKeys << 1;
}

void tst_CatalogService::loadTakesTheCacheReadAhead()
{
    QFETCH(Cache, cache);
    QFETCH(qint64, ageSeconds);
    QFETCH(QStringList, expectedKeys);
    QFETCH(int, expectedRequests);

    Harness harness;
    QVERIFY(harness.prepare(cache, ageSeconds));
    harness.serve(Server::catalog);
    const std::unique_ptr<CatalogService> service = harness.service();
    // The file a load will read, while it is fresh, whatever it holds.
    QCOMPARE(service->freshCacheStamp(),
             ageSeconds <= interval ? CacheFile::stamp(harness.cachePath) : std::nullopt);
    service->startLoadingCache();

    const TaskResult<CatalogIndex> loaded = runTask(service->load());
    QVERIFY2(loaded.succeeded(), qPrintable(loaded.errorMessage()));
    QCOMPARE(sortedKeys(*loaded.value), expectedKeys);
    QCOMPARE(harness.server.requests().size(), expectedRequests);

    // The read ahead serves one load; a later one reads the file as it is then.
    QVERIFY(harness.writeCache(catalogOf(u"later-"_s, 4), 0));
    const TaskResult<CatalogIndex> reloaded = runTask(service->load());
    QVERIFY2(reloaded.succeeded(), qPrintable(reloaded.errorMessage()));
    QCOMPARE(reloaded.value->apps.size(), 4);
}

void tst_CatalogService::failedRefreshKeepsTheIndex()
{
    Harness harness;
    QVERIFY(harness.writeCache(cachedCatalog, 0));
    harness.serve(Server::refused);
    const std::unique_ptr<CatalogService> service = harness.service();

    const TaskResult<CatalogIndex> loaded = runTask(service->load());
    QVERIFY(loaded.succeeded());
    QVERIFY(QFile::remove(harness.cachePath));

    const TaskResult<CatalogIndex> refreshed = runTask(service->refresh());
    QCOMPARE(refreshed.errorCode(), u"network.unreachable"_s);
    QVERIFY(service->index() == loaded.value);
}

// On a full disk the fetched catalog is used but not kept; the last good file stays whole, so a
// later start without a connection still has every verdict.
void tst_CatalogService::failedSaveKeepsTheCache()
{
    Harness harness;
    const QByteArray before = catalogOf(u"old-"_s, 20);
    QVERIFY(harness.writeCache(before, 2 * interval));
    harness.server.setReply("/v3/apps.json"_ba,
                            {200, {{"Content-Type"_ba, "application/json"_ba}}, catalogOf(u"new-"_s, 60)});
    {
        // Room for the log's few lines, not for the new catalog.
        const FileSizeLimit full(rlim_t(before.size()));
        QVERIFY(full.isActive());
        const std::unique_ptr<CatalogService> service = harness.service();
        const TaskResult<CatalogIndex> refreshed = runTask(service->refresh());
        QVERIFY2(refreshed.succeeded(), qPrintable(refreshed.errorMessage()));
        QCOMPARE(refreshed.value->apps.size(), 60);
        // The file still holds the old catalog, so nothing made from the new one may claim it.
        QCOMPARE(service->indexStamp(), std::nullopt);
    }
    QCOMPARE(readFile(harness.cachePath), before);
    const QStringList lines = harness.logLines();
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.constFirst().startsWith(warning(u"failed to save catalog.json: File too large"_s)),
             qPrintable(lines.constFirst()));
    QCOMPARE(lines.constLast(), info(u"catalog refreshed: 60 apps"_s));

    harness.serve(Server::refused);
    const TaskResult<CatalogIndex> restarted = runTask(harness.service()->load());
    QVERIFY2(restarted.succeeded(), qPrintable(restarted.errorMessage()));
    QCOMPARE(restarted.value->apps.size(), 20);
}

// A disk that stays full is told of once, not at every refresh; a save that succeeds ends the
// run, and the next failure is told again.
void tst_CatalogService::aFailingSaveIsToldOncePerRun()
{
    Harness harness;
    QVERIFY(harness.prepare(Cache::unwritable, 0));
    harness.serve(Server::catalog);
    const std::unique_ptr<CatalogService> service = harness.service();
    const auto refresh = [&] {
        const TaskResult<CatalogIndex> refreshed = runTask(service->refresh());
        QVERIFY2(refreshed.succeeded(), qPrintable(refreshed.errorMessage()));
    };
    const QString failed = warning(u"failed to save catalog.json: No such file or directory"_s);
    const QString refreshed = info(u"catalog refreshed: 3 apps"_s);

    for (int run = 0; run < 3; ++run)
        refresh();
    QCOMPARE(harness.logLines(), (QStringList{failed, refreshed, refreshed, refreshed}));

    const QString folder = QFileInfo(harness.cachePath).path();
    QVERIFY(QDir().mkpath(folder));
    refresh();
    QCOMPARE(readFile(harness.cachePath), serverCatalog);
    QVERIFY(QDir(folder).removeRecursively());
    refresh();
    refresh();
    QCOMPARE(harness.logLines(),
             (QStringList{failed, refreshed, refreshed, refreshed, refreshed, failed, refreshed, refreshed}));
}

void tst_CatalogService::aCatalogFarSmallerThanTheLastIsRefused_data()
{
    QTest::addColumn<bool>("inUse"); // the last catalog is the one in use; else the cache file's
    QTest::addColumn<int>("lastRecords");
    QTest::addColumn<QByteArray>("fetched");
    QTest::addColumn<QString>("refusal"); // empty: the fetched catalog is taken

    const QByteArray three = catalogOf(u"new-"_s, 3);
    const auto shrunk = [](int last) {
        return u"catalog.shrunk: The catalog was refused because it holds 3 apps where the last one held %1."_s
            .arg(last);
    };
    const QString namesOnly =
        u"catalog.namesOnly: The catalog could not be read because its records hold nothing but names."_s;
    QTest::newRow("more than a tenth of the cached catalog") << false << 29 << three << QString();
    QTest::newRow("a tenth of the cached catalog") << false << 30 << three << shrunk(30);
    QTest::newRow("a tenth of the catalog in use") << true << 30 << three << shrunk(30);
    // Told by its shape whatever the size of the last catalog.
    QTest::newRow("a named error object after the cached catalog")
        << false << 10 << errorObjectWithName << namesOnly;
    QTest::newRow("a named error object after the catalog in use")
        << true << 10 << errorObjectWithName << namesOnly;
    QTest::newRow("a named error object after a cached catalog of few apps")
        << false << 9 << permissionDenied << namesOnly;
    QTest::newRow("a named error object after a catalog of few apps in use")
        << true << 9 << permissionDenied << namesOnly;
}

// An error reply that reads as a catalog of one or two records must not take the place of the
// catalog in use, nor of the one in the cache file.
void tst_CatalogService::aCatalogFarSmallerThanTheLastIsRefused()
{
    QFETCH(bool, inUse);
    QFETCH(int, lastRecords);
    QFETCH(QByteArray, fetched);
    QFETCH(QString, refusal);

    Harness harness;
    const QByteArray last = catalogOf(u"old-"_s, lastRecords);
    QVERIFY(harness.writeCache(last, 0));
    const std::unique_ptr<CatalogService> service = harness.service();
    if (inUse) {
        // Loaded from the file, which then goes: only the catalog in use is left to compare with.
        QVERIFY(runTask(service->load()).succeeded());
        QVERIFY(QFile::remove(harness.cachePath));
    }
    harness.server.setReply("/v3/apps.json"_ba, {200, {{"Content-Type"_ba, "application/json"_ba}}, fetched});

    const TaskResult<CatalogIndex> refreshed = runTask(service->refresh());

    if (refusal.isEmpty()) {
        const qsizetype fetchedRecords = decodeCatalog(fetched).size();
        QVERIFY2(refreshed.succeeded(), qPrintable(refreshed.errorMessage()));
        QCOMPARE(refreshed.value->apps.size(), fetchedRecords);
        QCOMPARE(readFile(harness.cachePath), fetched);
        QCOMPARE(harness.logLines(), QStringList{info(u"catalog refreshed: %1 apps"_s.arg(fetchedRecords))});
    } else if (inUse) {
        // Nothing to serve instead: the refresh fails, and the catalog in use stays.
        QCOMPARE(refreshed.errorCode(), refusal.section(u':', 0, 0));
        QCOMPARE(service->index()->apps.size(), lastRecords);
        QVERIFY(!QFile::exists(harness.cachePath));
        QCOMPARE(harness.logLines(), (QStringList{warning(u"catalog fetch failed: "_s + refusal),
                                                  error(u"catalog fetch failed and no cache available"_s)}));
    } else {
        QVERIFY2(refreshed.succeeded(), qPrintable(refreshed.errorMessage()));
        QCOMPARE(refreshed.value->apps.size(), lastRecords);
        QCOMPARE(readFile(harness.cachePath), last);
        QCOMPARE(harness.logLines(),
                 (QStringList{warning(u"catalog fetch failed: "_s + refusal),
                              error(u"catalog fetch failed; served %1 apps from cache"_s.arg(lastRecords))}));
    }
}

// An error reply at a first start leaves nothing behind: the next start asks again.
void tst_CatalogService::anErrorReplyAtAFirstStartIsAskedAgain()
{
    Harness harness;
    harness.serve(Server::permissionDenied);
    const TaskResult<CatalogIndex> first = runTask(harness.service()->load());
    QCOMPARE(first.errorMessage(),
             u"The catalog could not be read because its records hold nothing but names."_s);
    QVERIFY(!QFile::exists(harness.cachePath));

    harness.serve(Server::catalog);
    const TaskResult<CatalogIndex> next = runTask(harness.service()->load());
    QVERIFY2(next.succeeded(), qPrintable(next.errorMessage()));
    QCOMPARE(sortedKeys(*next.value), serverKeys);
    QCOMPARE(harness.server.requests().size(), 2);
    QCOMPARE(readFile(harness.cachePath), serverCatalog);
}

void tst_CatalogService::refreshesAskedForMeanwhileJoin_data()
{
    QTest::addColumn<bool>("laterByLoad"); // the later callers load an old cache instead
    QTest::addColumn<Server>("server");

    QTest::newRow("refreshes") << false << Server::catalog;
    QTest::newRow("loads of an old cache") << true << Server::catalog;
    QTest::newRow("refreshes that fail") << false << Server::status500;
}

void tst_CatalogService::refreshesAskedForMeanwhileJoin()
{
    QFETCH(bool, laterByLoad);
    QFETCH(Server, server);

    Harness harness;
    QVERIFY(harness.writeCache(cachedCatalog, 2 * interval));
    harness.serve(server);
    const std::unique_ptr<CatalogService> service = harness.service();

    // Four quick presses while the first download is on its way.
    std::vector<QCoro::Task<CatalogIndex>> operations;
    operations.push_back(service->refresh());
    for (int press = 0; press < 3; ++press)
        operations.push_back(laterByLoad ? service->load() : service->refresh());
    QList<TaskResult<CatalogIndex>> results;
    for (QCoro::Task<CatalogIndex> &operation : operations)
        results.append(runTask(std::move(operation)));

    QCOMPARE(harness.server.requests().size(), 1);
    for (const TaskResult<CatalogIndex> &result : std::as_const(results)) {
        QVERIFY2(result.succeeded(), qPrintable(result.errorMessage()));
        QCOMPARE(*result.value, *results.constFirst().value);
    }
    // One outcome, logged once.
    const QStringList lines = harness.logLines();
    QCOMPARE(lines.size(), server == Server::catalog ? 1 : 2);

    // Once it has ended, a refresh fetches anew.
    const TaskResult<CatalogIndex> later = runTask(service->refresh());
    QVERIFY(later.succeeded());
    QCOMPARE(harness.server.requests().size(), 2);
}

void tst_CatalogService::fetchAsksForItsDeadline()
{
    // Any transport: the deadline is the service's own, whatever the client's default.
    Harness harness;
    auto fake = std::make_shared<FakeHttpClient>();
    fake->handler = [](const HttpRequest &) { return HttpResponse{200, {}, serverCatalog}; };
    CatalogService service(harness.url, CatalogService::defaultRefreshInterval,
                           QUrl::fromLocalFile(harness.cachePath), fake, harness.clock,
                           AppLogger(LogCategory::catalog, harness.log, harness.clock));
    QVERIFY(runTask(service.refresh()).succeeded());
    QCOMPARE(fake->requests.size(), 1);
    QCOMPARE(fake->requests.constFirst().deadline, std::optional<std::chrono::milliseconds>(120s));
    QCOMPARE(fake->requests.constFirst().maxBodyBytes, std::optional<qint64>(64 * 1024 * 1024));
}

void tst_CatalogService::serviceGoneWhileFetching()
{
    // The store may go away while its catalog is still on its way; the operation must finish
    // without touching the service.
    Harness harness;
    harness.serve(Server::catalog);
    std::unique_ptr<CatalogService> service = harness.service();
    QCoro::Task<CatalogIndex> refresh = service->refresh();
    service.reset();

    const TaskResult<CatalogIndex> result = runTask(std::move(refresh));
    QVERIFY2(result.succeeded(), qPrintable(result.errorMessage()));
    QCOMPARE(sortedKeys(*result.value), serverKeys);
    QCOMPARE(readFile(harness.cachePath), serverCatalog);
}

void tst_CatalogService::againstTheLocalBackend()
{
    // The backend serves the database node as the hosted database does: lists come back as lists.
    const QJsonObject seed = json(R"({"database": {"v3": {"apps": {
        "alpha-app": {"slug": "alpha-app", "name": "Alpha App", "bundle_id_osx": ["com.example.Alpha", "com.example.alpha-setapp"]},
        "beta-app": {"name": "Beta App"}}}}})")
                                 .toObject();
    LocalBackendProcess backend({seed, {}, 0});
    QVERIFY2(backend.isRunning(), qPrintable(backend.errorString()));
    Harness harness;
    harness.url = backend.url(u"/v3/apps.json"_s);
    const std::unique_ptr<CatalogService> service = harness.service();

    const TaskResult<CatalogIndex> fetched = runTask(service->refresh());
    QVERIFY2(fetched.succeeded(), qPrintable(fetched.errorMessage()));
    QCOMPARE(sortedKeys(*fetched.value), (QStringList{u"alpha-app"_s, u"beta-app"_s}));
    QCOMPARE(fetched.value->byBundleId.value(u"com.example.alpha-setapp"_s), u"alpha-app"_s);
    const QByteArray cached = readFile(harness.cachePath);
    QVERIFY(QJsonDocument::fromJson(cached).isObject());

    QCOMPARE(
        backend.send("POST"_ba, u"/_test/fail"_s, R"({"path": "/v3/apps.json", "status": 503})"_ba).status,
        200);
    const TaskResult<CatalogIndex> fallback = runTask(service->refresh());
    QVERIFY2(fallback.succeeded(), qPrintable(fallback.errorMessage()));
    QCOMPARE(*fallback.value, *fetched.value);
    QCOMPARE(readFile(harness.cachePath), cached);
    QCOMPARE(
        harness.logLines(),
        (QStringList{
            info(u"catalog refreshed: 2 apps"_s),
            warning(u"catalog fetch failed: network.httpStatus: The server couldn't complete the request "
                    u"(HTTP 503)."_s),
            error(u"catalog fetch failed; served 2 apps from cache"_s)}));
}

void tst_CatalogService::defaultCacheLocation()
{
    QTemporaryDir home;
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.filePath(u"data"_s).toUtf8());
    const QUrl url = CatalogService::defaultCacheURL();
    if (previous.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", previous);

    QCOMPARE(url, QUrl::fromLocalFile(home.filePath(u"data/Quillmarten/catalog.json"_s)));
    QVERIFY(QDir(home.filePath(u"data/Quillmarten"_s)).exists());
}

QTEST_GUILESS_MAIN(tst_CatalogService)
#include "tst_CatalogService.moc"
