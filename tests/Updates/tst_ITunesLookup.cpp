/*
 * Tests the store lookup in three parts: the parser applied to raw answer bodies, the live
 * client's address building and locale-to-country mapping, and whole lookups against a local
 * backend process that serves canned answers. initTestCase starts the backend once with a table of
 * answers keyed by application identifier and, optionally, country. Before each test, init posts a
 * reset to the backend's control endpoints, so a failure rule set by one test does not reach the
 * next. lookUp runs the coroutine lookup to its end and turns a thrown error into its code, so
 * tests compare a result and an error code side by side.
 */
#include "LocalBackendProcess.h"
#include "Models/JsonDecodingError.h"
#include "Platform/HttpClient.h"
#include "UpdatePrinters.h"
#include "Updates/ITunesLookupParser.h"
#include "Updates/LiveITunesLookupClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

using LookupResult = std::optional<ITunesLookupResult>;

class ITunesLookupTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LocalBackendProcess> m_backend;

    // The lookup's outcome: its result, or the code of the error it failed with.
    struct Outcome
    {
        // Left empty when no release was found and also when the lookup threw; errorCode tells the
        // two apart.
        LookupResult result;
        // Empty when the lookup returned normally.
        QString errorCode;
    };

    // Builds a fresh client for each call, aimed at the backend's base address, so nothing carries
    // over between lookups. waitFor blocks until the coroutine finishes, and a default-constructed
    // token is passed when the test gives none.
    Outcome lookUp(const QString &bundleId, const QString &country, CancellationToken cancellation = {})
    {
        LiveITunesLookupClient client(country, m_backend->baseUrl(), std::make_shared<NetworkHttpClient>());
        Outcome outcome;
        QCoro::waitFor([&]() -> QCoro::Task<void> {
            try {
                outcome.result = co_await client.lookup(bundleId, cancellation);
            } catch (const Error &error) {
                outcome.errorCode = error.code();
            }
        }());
        return outcome;
    }

    // Posts the body as JSON to the backend's test-control path under the given name and expects
    // status 200.
    void control(const QString &name, const QJsonObject &body)
    {
        const auto reply = m_backend->send("POST", u"/_test/"_s + name, QJsonDocument(body).toJson());
        QCOMPARE(reply.status, 200);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Each answer's results as the service sends them, naming the application they are for.
        const auto answer = [](const QString &bundleId, const QJsonObject &result,
                               const QString &country = QString()) {
            // The identifier is added only when the result does not already name one. That lets
            // the hostile entry be served for com.hostile.store.other while its result names
            // com.other.app.
            QJsonObject named = result;
            if (!named.contains(u"bundleId"_s))
                named.insert(u"bundleId"_s, bundleId);
            QJsonObject entry{{u"bundleId"_s, bundleId}, {u"results"_s, QJsonArray{named}}};
            // An entry without a country is the one served for countries that have no entry of
            // their own, as the "any country" row shows.
            if (!country.isEmpty())
                entry.insert(u"country"_s, country);
            return entry;
        };
        const QJsonArray lookups{
            answer(u"com.example.editor"_s,
                   QJsonObject{{u"kind"_s, u"mac-software"_s},
                               {u"version"_s, u"3.1"_s},
                               {u"trackViewUrl"_s, u"https://apps.example/app/id1"_s}}),
            answer(u"com.example.editor"_s,
                   QJsonObject{{u"kind"_s, u"mac-software"_s}, {u"version"_s, u"3.2"_s}}, u"de"_s),
            answer(u"com.example.a+b c&d=é"_s,
                   QJsonObject{{u"kind"_s, u"mac-software"_s}, {u"version"_s, u"1"_s}}),
            answer(u"com.example.phone"_s, QJsonObject{{u"kind"_s, u"software"_s}, {u"version"_s, u"9"_s}}),
            answer(u"com.hostile.store.other"_s, QJsonObject{{u"kind"_s, u"mac-software"_s},
                                                             {u"version"_s, u"99.0"_s},
                                                             {u"bundleId"_s, u"com.other.app"_s}}),
        };
        m_backend = std::make_unique<LocalBackendProcess>(
            LocalBackendProcess::Options{QJsonObject{{u"lookup"_s, lookups}}, QString(), 0});
        // Stops the whole test case if the backend did not start, printing its error.
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
    }

    // Clears any failure rule and request counts left by the test before.
    void init() { control(u"reset"_s, {}); }

    void cleanupTestCase() { m_backend.reset(); }

    void parsesTheAnswer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<LookupResult>("expected");
        QTest::addColumn<QString>("errorCode"); // empty: no failure

        // Every row looks up "com.example.a".
        const QUrl page(u"https://apps.example/app/id42?mt=12"_s);
        // Slashes are escaped as the service does it.
        QTest::newRow("the usual answer")
            << QByteArray(R"({"resultCount":1,"results":[{"kind":"mac-software","version":"2.4.1",
                "trackViewUrl":"https:\/\/apps.example/app/id42?mt=12","bundleId":"com.example.a","price":0}]})")
            << LookupResult(ITunesLookupResult{u"2.4.1"_s, page}) << QString();
        // An empty result list is no failure: it yields no result and no error.
        QTest::newRow("no results") << QByteArray(R"({"resultCount":0,"results":[]})") << LookupResult()
                                    << QString();
        // The result of kind software and the one without a kind are skipped. Of the two Mac
        // results, the first, version 2, is used; it has no store page, so the page is empty.
        QTest::newRow("the first Mac result after another kind")
            << QByteArray(R"({"results":[{"kind":"software","version":"9","bundleId":"com.example.a"},
                {"version":"8","bundleId":"com.example.a"},
                {"kind":"mac-software","version":"2","bundleId":"com.example.a"},
                {"kind":"mac-software","version":"3","bundleId":"com.example.a"}]})")
            << LookupResult(ITunesLookupResult{u"2"_s, std::nullopt}) << QString();
        // Kind must match in letter case, so Mac-Software is not taken as a Mac result.
        QTest::newRow("kind is compared with case")
            << QByteArray(R"({"results":[{"kind":"Mac-Software","version":"9","bundleId":"com.example.a"}]})")
            << LookupResult() << QString();
        // A first Mac result with a null version yields nothing, rather than falling through to
        // version 3.
        QTest::newRow("the first Mac result has no version")
            << QByteArray(R"({"results":[{"kind":"mac-software","version":null,"bundleId":"com.example.a"},
                {"kind":"mac-software","version":"3","bundleId":"com.example.a"}]})")
            << LookupResult() << QString();
        QTest::newRow("a result for another application")
            << QByteArray(
                   R"({"results":[{"kind":"mac-software","version":"99.0","bundleId":"com.other.app"}]})")
            << LookupResult() << QString();
        // A result naming another application is skipped even when it comes first and reads newer.
        QTest::newRow("another application's result before this one's")
            << QByteArray(R"({"results":[{"kind":"mac-software","version":"99.0","bundleId":"com.other.app"},
                {"kind":"mac-software","version":"2","bundleId":"com.example.a"}]})")
            << LookupResult(ITunesLookupResult{u"2"_s, std::nullopt}) << QString();
        // The identifier is compared without regard to letter case.
        QTest::newRow("identifier in other letter case")
            << QByteArray(R"({"results":[{"kind":"mac-software","version":"2","bundleId":"Com.Example.A"}]})")
            << LookupResult(ITunesLookupResult{u"2"_s, std::nullopt}) << QString();
        // A result that names no application is not accepted.
        QTest::newRow("a result that names no application")
            << QByteArray(R"({"results":[{"kind":"mac-software","version":"2"}]})") << LookupResult()
            << QString();
        // A store page that is null, not a valid URL or empty is dropped while the version is
        // kept.
        QTest::newRow("store page null")
            << QByteArray(R"({"results":[{"kind":"mac-software","version":"2","trackViewUrl":null,
                "bundleId":"com.example.a"}]})")
            << LookupResult(ITunesLookupResult{u"2"_s, std::nullopt}) << QString();
        QTest::newRow("store page that is no URL")
            << QByteArray(R"({"results":[{"kind":"mac-software","version":"2",
                "trackViewUrl":"http:\/\/exa mple/ x","bundleId":"com.example.a"}]})")
            << LookupResult(ITunesLookupResult{u"2"_s, std::nullopt}) << QString();
        QTest::newRow("store page empty")
            << QByteArray(R"({"results":[{"kind":"mac-software","version":"2","trackViewUrl":"",
                "bundleId":"com.example.a"}]})")
            << LookupResult(ITunesLookupResult{u"2"_s, std::nullopt}) << QString();

        // Wrong JSON types throw typeMismatch rather than being skipped.
        QTest::newRow("version as a number")
            << QByteArray(R"({"results":[{"kind":"mac-software","version":2.1,"bundleId":"com.example.a"}]})")
            << LookupResult() << u"typeMismatch"_s;
        QTest::newRow("kind as a number")
            << QByteArray(R"({"results":[{"kind":7}]})") << LookupResult() << u"typeMismatch"_s;
        QTest::newRow("identifier as a number")
            << QByteArray(R"({"results":[{"kind":"mac-software","version":"2","bundleId":7}]})")
            << LookupResult() << u"typeMismatch"_s;
        // A malformed entry after the one that would be used still fails the parse, so the whole
        // list is decoded.
        QTest::newRow("a broken result after the used one")
            << QByteArray(R"({"results":[{"kind":"mac-software","version":"2","bundleId":"com.example.a"},
                {"trackViewUrl":["x"]}]})")
            << LookupResult() << u"typeMismatch"_s;
        QTest::newRow("a result that is no object")
            << QByteArray(R"({"results":["mac-software"]})") << LookupResult() << u"typeMismatch"_s;
        // Missing, null, wrong-typed and unparsable bodies are told apart by keyNotFound,
        // valueNotFound, typeMismatch and dataCorrupted.
        QTest::newRow("results missing")
            << QByteArray(R"({"resultCount":0})") << LookupResult() << u"keyNotFound"_s;
        QTest::newRow("results null")
            << QByteArray(R"({"results":null})") << LookupResult() << u"valueNotFound"_s;
        QTest::newRow("results not a list")
            << QByteArray(R"({"results":{}})") << LookupResult() << u"typeMismatch"_s;
        QTest::newRow("root not an object") << QByteArray("[]") << LookupResult() << u"typeMismatch"_s;
        QTest::newRow("an HTML page") << QByteArray("<html><body>Service unavailable</body></html>")
                                      << LookupResult() << u"dataCorrupted"_s;
        QTest::newRow("empty body") << QByteArray() << LookupResult() << u"dataCorrupted"_s;
    }

    void parsesTheAnswer()
    {
        QFETCH(QByteArray, body);
        QFETCH(LookupResult, expected);
        QFETCH(QString, errorCode);

        try {
            // The identifier com.example.a is passed for every row, matching the bundleId fields
            // in the bodies.
            const LookupResult result = ITunesLookupParser::parse(body, u"com.example.a"_s);
            // Reaching here means parse returned, which is right only for rows that expect no
            // error code.
            QVERIFY2(errorCode.isEmpty(), "the answer was accepted");
            QCOMPARE(result, expected);
        } catch (const JsonDecodingError &error) {
            QCOMPARE(error.code(), errorCode);
        }
    }

    void buildsTheLookupAddress_data()
    {
        QTest::addColumn<QUrl>("service");
        QTest::addColumn<QString>("bundleId");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QByteArray>("expected"); // empty: no address

        const QUrl service(u"https://lookup.example"_s);
        QTest::newRow("plain") << service << u"com.example.app"_s << u"us"_s
                               << QByteArray(
                                      "https://lookup.example/lookup?bundleId=com.example.app&country=us");
        // Each reserved character in the identifier is percent-encoded, and é becomes its UTF-8
        // bytes, so the identifier cannot split into extra query fields.
        QTest::newRow("characters that need encoding")
            << service << u"a+b c&d=é#?"_s << u"de"_s
            << QByteArray("https://lookup.example/lookup?bundleId=a%2Bb%20c%26d%3D%C3%A9%23%3F&country=de");
        // An empty identifier still gives an address, with an empty bundleId field.
        QTest::newRow("empty identifier") << service << QString() << u"us"_s
                                          << QByteArray("https://lookup.example/lookup?bundleId=&country=us");
        // A path on the service address is kept, and lookup is appended after its trailing slash.
        QTest::newRow("service behind a path")
            << QUrl(u"http://127.0.0.1:8765/store/"_s) << u"x"_s << u"fr"_s
            << QByteArray("http://127.0.0.1:8765/store/lookup?bundleId=x&country=fr");
        // No address is built from an empty service URL or from one without a host, such as a file
        // URL.
        QTest::newRow("no service address") << QUrl() << u"x"_s << u"us"_s << QByteArray();
        QTest::newRow("service without host")
            << QUrl(u"file:///tmp/x"_s) << u"x"_s << u"us"_s << QByteArray();
    }

    void buildsTheLookupAddress()
    {
        QFETCH(QUrl, service);
        QFETCH(QString, bundleId);
        QFETCH(QString, country);
        QFETCH(QByteArray, expected);

        const LiveITunesLookupClient client(country, service, std::make_shared<NetworkHttpClient>());
        const std::optional<QUrl> url = client.lookupURL(bundleId);
        // An empty expected column stands for no address at all.
        QCOMPARE(url.has_value(), !expected.isEmpty());
        if (url)
            QCOMPARE(url->toEncoded(), expected);
    }

    void storeCountryFollowsTheLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("country");

        // The country is the locale's region in lowercase letters, whatever its language; the C
        // locale, which has no region, falls back to us.
        QTest::newRow("Germany") << QLocale(QLocale::German, QLocale::Germany) << u"de"_s;
        QTest::newRow("Canada in French") << QLocale(QLocale::French, QLocale::Canada) << u"ca"_s;
        QTest::newRow("no region") << QLocale::c() << u"us"_s;
    }

    void storeCountryFollowsTheLocale()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, country);
        QCOMPARE(LiveITunesLookupClient::countryCode(locale), country);
    }

    void looksUpAtTheService_data()
    {
        QTest::addColumn<QString>("bundleId");
        QTest::addColumn<QString>("country");
        QTest::addColumn<LookupResult>("expected");

        // The us request is served by the entry without a country: version 3.1 with its store
        // page.
        QTest::newRow("any country") << u"com.example.editor"_s << u"us"_s
                                     << LookupResult(ITunesLookupResult{
                                            u"3.1"_s, QUrl(u"https://apps.example/app/id1"_s)});
        // de has its own entry, version 3.2 with no store page.
        QTest::newRow("the asked country")
            << u"com.example.editor"_s << u"de"_s << LookupResult(ITunesLookupResult{u"3.2"_s, std::nullopt});
        // The identifier reaches the backend intact only if the client encoded it, and is matched
        // against the entry with the same characters.
        QTest::newRow("an identifier that needs encoding")
            << u"com.example.a+b c&d=é"_s << u"us"_s
            << LookupResult(ITunesLookupResult{u"1"_s, std::nullopt});
        // An entry of kind software is not a Mac application, so it yields no result.
        QTest::newRow("not a Mac application") << u"com.example.phone"_s << u"us"_s << LookupResult();
        // The answer names com.other.app rather than the identifier asked for, so it is discarded.
        QTest::newRow("an answer for another application")
            << u"com.hostile.store.other"_s << u"us"_s << LookupResult();
        // The backend has no entry for this identifier, and the lookup yields no result and no
        // error.
        QTest::newRow("unknown to the store") << u"com.example.unknown"_s << u"us"_s << LookupResult();
    }

    void looksUpAtTheService()
    {
        QFETCH(QString, bundleId);
        QFETCH(QString, country);
        QFETCH(LookupResult, expected);

        const Outcome outcome = lookUp(bundleId, country);
        QCOMPARE(outcome.errorCode, QString());
        QCOMPARE(outcome.result, expected);
    }

    void failedAnswersAreFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QString>("errorCode");

        // An error status is a failure even with the service's usual JSON: it must not read as
        // "no update" and erase an earlier result.
        QTest::newRow("error status with JSON") << 503 << u"{\"resultCount\":0,\"results\":[]}"_s
                                                << u"application/json"_s << u"network.httpStatus"_s;
        QTest::newRow("error status with HTML")
            << 500 << u"<html>busy</html>"_s << u"text/html"_s << u"network.httpStatus"_s;
        // A success status with a body that is not JSON fails as corrupted data.
        QTest::newRow("success with HTML")
            << 200 << u"<html>maintenance</html>"_s << u"text/html"_s << u"dataCorrupted"_s;

        const QString empty = u"{\"resultCount\":0,\"results\":[]}"_s;
        // The empty answer is padded with spaces up to maxAnswerBytes characters; as every
        // character is ASCII, that is exactly the byte limit. One more space in the next row puts
        // it over.
        const QString padded = empty + QString(LiveITunesLookupClient::maxAnswerBytes - empty.size(), u' ');
        // At the limit the answer is accepted; its list is empty, so there is neither a result nor
        // an error.
        QTest::newRow("an answer at the size limit") << 200 << padded << u"application/json"_s << QString();
        QTest::newRow("an answer over the size limit")
            << 200 << padded + u' ' << u"application/json"_s << u"network.tooLarge"_s;
    }

    void failedAnswersAreFailures()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, contentType);
        QFETCH(QString, errorCode);

        // The failure rule replaces the backend's answers on /lookup until the next init resets
        // it.
        control(u"fail"_s, QJsonObject{{u"path"_s, u"/lookup"_s},
                                       {u"status"_s, status},
                                       {u"body"_s, body},
                                       {u"contentType"_s, contentType}});
        const Outcome outcome = lookUp(u"com.example.editor"_s, u"us"_s);
        QCOMPARE(outcome.errorCode, errorCode);
        // A failed lookup leaves the result empty.
        QCOMPARE(outcome.result, LookupResult());
    }

    void cancelledLookupFails()
    {
        CancellationToken cancellation;
        // The token is cancelled before the lookup starts.
        cancellation.cancel();
        const Outcome outcome = lookUp(u"com.example.editor"_s, u"us"_s, cancellation);
        // The lookup fails with network.cancelled, and the backend's statistics show no request on
        // /lookup, so nothing was sent.
        QCOMPARE(outcome.errorCode, u"network.cancelled"_s);
        const auto stats = m_backend->get(u"/_test/stats?prefix=/lookup"_s).json().toObject();
        QCOMPARE(stats.value(u"requests"_s).toInt(), 0);
    }
};

// Runs the tests under a QCoreApplication, whose event loop waitFor and the network client use.
QTEST_GUILESS_MAIN(ITunesLookupTest)
#include "tst_ITunesLookup.moc"
