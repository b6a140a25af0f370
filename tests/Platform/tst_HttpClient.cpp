/*
 * Tests NetworkHttpClient against a local TestHttpServer, with a fresh server and client built in
 * init and torn down in cleanup. Each request is a coroutine that run drives to completion,
 * catching NetworkError into an Outcome so a check can read either the response or the error's
 * code, message and HTTP status. The cases cover methods and headers, the status rule, time-outs
 * and deadlines, redirects across origins, failed decoding, body-size limits, cancellation and
 * invalid addresses. A few cases repeat a rule through FakeHttpClient to show it holds whatever
 * transport answers.
 */
#include "FakeHttpClient.h"
#include "Platform/HttpClient.h"
#include "TestHttpServer.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

using namespace Quillmarten;
using namespace std::chrono_literals;

namespace {

// Runs the request to its end on a nested event loop; the outcome is either the answer or the
// error it failed with.
struct Outcome
{
    // After run, response is set when the task completed and error when it threw NetworkError; any
    // other exception is not caught here and leaves run.
    std::optional<HttpResponse> response;
    std::optional<NetworkError> error;
};

// The task is taken by value and moved into the wrapping coroutine; waitFor spins a nested event
// loop until that coroutine ends, so the by-reference captures of outcome and task stay valid for
// the whole wait.
Outcome run(QCoro::Task<HttpResponse> task)
{
    Outcome outcome;
    QCoro::waitFor([&]() -> QCoro::Task<void> {
        try {
            outcome.response = co_await std::move(task);
        } catch (const NetworkError &error) {
            outcome.error = error;
        }
    }());
    return outcome;
}

} // namespace

// Lets Reply serve as a column type in failuresNameTheirReason_data, since QTest::addColumn and
// QFETCH need a registered metatype.
Q_DECLARE_METATYPE(Quillmarten::TestHttpServer::Reply)

class HttpClientTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHttpServer> m_server;
    // Both are rebuilt for every test, so replies, recorded requests and time-out settings changed
    // by one test never reach the next.
    std::unique_ptr<NetworkHttpClient> m_client;

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<TestHttpServer>();
        QVERIFY(m_server->isListening());
        m_client = std::make_unique<NetworkHttpClient>();
    }

    void cleanup()
    {
        // Reset in reverse order of creation: the client goes before the server it may still hold
        // a connection to.
        m_client.reset();
        m_server.reset();
    }

    void methodsCarryTheirBodyAndHeaders_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("body");

        // The GET row has an empty body, and the test expects the server to receive exactly that,
        // so GET sends no body.
        QTest::newRow("GET") << QByteArrayLiteral("GET") << QByteArray();
        QTest::newRow("POST") << QByteArrayLiteral("POST") << QByteArrayLiteral("{\"a\":1}");
        QTest::newRow("PATCH") << QByteArrayLiteral("PATCH") << QByteArrayLiteral("{\"users/x\":null}");
    }

    void methodsCarryTheirBodyAndHeaders()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);

        // The reply's ETag is read back below as "etag", so the test expects header lookup on
        // HttpResponse to ignore case.
        m_server->setReply(
            "/v3/apps.json",
            {200, {{"ETag", "\"abc\""}, {"Content-Type", "application/json"}}, "{\"ok\":true}"});
        HttpOptions options;
        options.headers = {{"Content-Type", "application/json"}, {"X-Trace", "42"}};
        // The query string, auth=token included, must arrive unchanged in the request target the
        // server records.
        const QUrl url = m_server->url(QStringLiteral("/v3/apps.json?auth=token"));

        Outcome outcome;
        if (method == "GET")
            outcome = run(m_client->get(url, options));
        else if (method == "POST")
            outcome = run(m_client->post(url, body, options));
        else
            outcome = run(m_client->patch(url, body, options));

        // The failure text is the error's own message when there is one, and empty otherwise.
        QVERIFY2(!outcome.error, outcome.error ? qPrintable(outcome.error->message()) : "");
        QCOMPARE(outcome.response->status, 200);
        QCOMPARE(outcome.response->body, QByteArrayLiteral("{\"ok\":true}"));
        QCOMPARE(outcome.response->header("etag"), QByteArrayLiteral("\"abc\""));

        // Exactly one request: the client neither retries nor sends anything extra for a single
        // call.
        QCOMPARE(m_server->requests().size(), 1);
        const TestHttpServer::Request &received = m_server->requests().constFirst();
        QCOMPARE(received.method, method);
        QCOMPARE(received.target, QByteArrayLiteral("/v3/apps.json?auth=token"));
        QCOMPARE(received.body, body);
        QCOMPARE(received.header("x-trace"), QByteArrayLiteral("42"));
    }

    void statusDecidesSuccess_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("acceptAnyStatus");
        QTest::addColumn<bool>("fails");

        // The rows mark 200 to 299 as success and 300 upward as failure, unless acceptAnyStatus is
        // set, in which case 404 and 500 come back as ordinary responses.
        QTest::newRow("200") << 200 << false << false;
        QTest::newRow("201") << 201 << false << false;
        QTest::newRow("204") << 204 << false << false;
        QTest::newRow("299") << 299 << false << false;
        QTest::newRow("300") << 300 << false << true;
        QTest::newRow("400") << 400 << false << true;
        QTest::newRow("401") << 401 << false << true;
        QTest::newRow("403") << 403 << false << true;
        QTest::newRow("404") << 404 << false << true;
        QTest::newRow("500") << 500 << false << true;
        QTest::newRow("404 asked raw") << 404 << true << false;
        QTest::newRow("500 asked raw") << 500 << true << false;
    }

    void statusDecidesSuccess()
    {
        QFETCH(int, status);
        QFETCH(bool, acceptAnyStatus);
        QFETCH(bool, fails);

        // The 204 row carries no body, matching a status that has none; every other row sends a
        // small JSON error body.
        const QByteArray body = status == 204 ? QByteArray() : QByteArrayLiteral("{\"error\":\"x\"}");
        m_server->setReply("/path", {status, {}, body});
        HttpOptions options;
        options.acceptAnyStatus = acceptAnyStatus;
        const Outcome outcome = run(m_client->get(m_server->url(QStringLiteral("/path")), options));

        if (fails) {
            QVERIFY(outcome.error);
            // A status failure keeps its code, the status itself, and a message that names the
            // number, as 404 in the message for the 404 row.
            QCOMPARE(outcome.error->code(), QStringLiteral("network.httpStatus"));
            QCOMPARE(outcome.error->httpStatus(), status);
            QVERIFY(outcome.error->message().contains(QString::number(status)));
        } else {
            QVERIFY2(!outcome.error, outcome.error ? qPrintable(outcome.error->message()) : "");
            QCOMPARE(outcome.response->status, status);
            QCOMPARE(outcome.response->body, body);
        }
    }

    void silentServerTimesOut()
    {
        // The stock default is checked before the test shortens it.
        QCOMPARE(m_client->defaultTimeout(), 60'000ms);
        // The fourth Reply field set to true gives /slow the silent answer this test is named for.
        m_server->setReply("/slow", {200, {}, {}, true});

        // Once through the client's default, once through the request's own time-out.
        m_client->setDefaultTimeout(150ms);
        QElapsedTimer elapsed;
        elapsed.start();
        Outcome outcome = run(m_client->get(m_server->url(QStringLiteral("/slow"))));
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->code(), QStringLiteral("network.timeout"));
        QCOMPARE(outcome.error->httpStatus(), 0);
        QVERIFY(outcome.error->message().endsWith(u'.'));
        // The 10-second bound is loose on purpose: it only shows that the 150 ms time-out, not the
        // 60-second one, ended the request.
        QVERIFY(elapsed.elapsed() < 10'000);

        // The default goes back to 60 seconds so that only options.timeout can end the second
        // request in time.
        m_client->setDefaultTimeout(60'000ms);
        HttpOptions options;
        options.timeout = 150ms;
        elapsed.restart();
        outcome = run(m_client->get(m_server->url(QStringLiteral("/slow")), options));
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->code(), QStringLiteral("network.timeout"));
        QVERIFY(elapsed.elapsed() < 10'000);
    }

    void trickledAnswerEndsAtTheDeadline_data()
    {
        QTest::addColumn<bool>("throughLimit"); // the client's limit instead of the request's own

        QTest::newRow("request's deadline") << false;
        QTest::newRow("client's limit") << true;
    }

    void trickledAnswerEndsAtTheDeadline()
    {
        QFETCH(bool, throughLimit);

        // A byte every 50 ms: never silent long enough for the transfer timeout.
        m_server->setReply("/trickle", TestHttpServer::Reply::trickling(QByteArray(10'000, 'x'), 50ms));
        HttpOptions options;
        // With throughLimit the request asks for 60 seconds but the client's limit is
        // shortDeadline; the test expects the shorter of the two to end the request.
        if (throughLimit) {
            options.deadline = 60'000ms;
            m_client->setDeadlineLimit(TestHttpServer::shortDeadline);
        } else {
            options.deadline = TestHttpServer::shortDeadline;
        }

        QElapsedTimer elapsed;
        elapsed.start();
        const Outcome outcome = run(m_client->get(m_server->url(QStringLiteral("/trickle")), options));
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->code(), QStringLiteral("network.timeout"));
        // A trickled answer cut at the deadline reports the same code and message as a plain
        // time-out.
        QCOMPARE(outcome.error->message(),
                 QStringLiteral("The server took too long to respond. Check your connection and try again."));
        QVERIFY2(elapsed.elapsed() < 10'000, "the trickle held the request");
    }

    void deadlineLeavesAPromptAnswerAlone()
    {
        m_server->setReply("/quick", {200, {}, QByteArrayLiteral("ok")});
        HttpOptions options;
        options.deadline = 150ms;
        const Outcome outcome = run(m_client->get(m_server->url(QStringLiteral("/quick")), options));
        // The response is checked before the wait, so the later comparison shows the same outcome
        // survived the deadline's timer.
        QVERIFY(outcome.response);
        // The deadline's timer outlives the answer; firing later must not disturb anything.
        QTest::qWait(300);
        QCOMPARE(outcome.response->body, QByteArrayLiteral("ok"));
    }

    void redirectsStayOnTheirOrigin_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");

        // Each row pairs a method with a redirect code, so refusal is checked for codes that
        // resend the body (307, 308) and ones that may not (301, 302).
        QTest::newRow("POST 307") << QByteArrayLiteral("POST") << 307;
        QTest::newRow("POST 308") << QByteArrayLiteral("POST") << 308;
        QTest::newRow("POST 302") << QByteArrayLiteral("POST") << 302;
        QTest::newRow("GET 301") << QByteArrayLiteral("GET") << 301;
        QTest::newRow("PATCH 307") << QByteArrayLiteral("PATCH") << 307;
    }

    void redirectsStayOnTheirOrigin()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, status);

        // Another port is another origin, as another host is.
        TestHttpServer elsewhere;
        // The other server answers any path with success, so a followed redirect would end in a
        // response instead of the redirectRefused error expected below.
        elsewhere.setDefaultReply({200, {}, QByteArrayLiteral("{\"idToken\":\"stolen\"}")});
        m_server->setReply("/signin", TestHttpServer::Reply::redirectTo(
                                          elsewhere.url(QStringLiteral("/catch?auth=x")), status));
        m_server->setReply("/moved",
                           TestHttpServer::Reply::redirectTo(QUrl(QStringLiteral("/here")), status));
        m_server->setReply("/here", {200, {}, QByteArrayLiteral("same origin")});

        // A credentials-shaped body sent with POST and PATCH; the check below shows it never
        // reaches the other server.
        const QByteArray secret = QByteArrayLiteral("{\"email\":\"a@b.example\",\"password\":\"hunter2\"}");
        HttpRequest request;
        request.method = method;
        request.url = m_server->url(QStringLiteral("/signin?auth=token"));
        request.body = method == "GET" ? QByteArray() : secret;
        Outcome outcome = run(m_client->send(request, true));
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->code(), QStringLiteral("network.redirectRefused"));
        // The pause gives a late request to the other server time to arrive before its log is
        // read.
        QTest::qWait(100);
        QVERIFY2(elsewhere.requests().isEmpty(), "the other host received the request");

        // On the same origin a redirect is still followed.
        request.url = m_server->url(QStringLiteral("/moved"));
        outcome = run(m_client->send(request, true));
        QVERIFY2(outcome.response, outcome.error ? qPrintable(outcome.error->message()) : "");
        QCOMPARE(outcome.response->body, QByteArrayLiteral("same origin"));
    }

    void refusedConnectionIsExplained()
    {
        // The URL is taken before close, so it names a port with nothing listening any more.
        const QUrl url = m_server->url(QStringLiteral("/x"));
        m_server->close();
        const Outcome outcome = run(m_client->get(url));
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->code(), QStringLiteral("network.unreachable"));
        QCOMPARE(outcome.error->message(),
                 QStringLiteral("Couldn't reach the server. Check your connection."));
        QCOMPARE(outcome.error->httpStatus(), 0);
    }

    // Without options, each helper awaited right where it is called, as callers do.
    void helpersAwaitedInACoroutine()
    {
        m_server->setReply("/plain", {200, {}, QByteArrayLiteral("ok")});
        const QUrl url = m_server->url(QStringLiteral("/plain"));
        NetworkHttpClient *client = m_client.get();
        QByteArray bodies;
        QCoro::waitFor([&]() -> QCoro::Task<void> {
            // Each co_await yields the HttpResponse directly; a NetworkError from any of them
            // would leave waitFor and fail the test.
            bodies += (co_await client->get(url)).body;
            bodies += (co_await client->post(url, QByteArrayLiteral("a"))).body;
            bodies += (co_await client->patch(url, QByteArrayLiteral("b"))).body;
        }());
        QCOMPARE(bodies, QByteArrayLiteral("okokok"));
        QCOMPARE(m_server->requests().size(), 3);
    }

    void bodyCutShortIsAFailure()
    {
        // The server promises the whole body, sends part of it and hangs up.
        m_server->setReply("/cut", {200, {}, QByteArray(1000, 'x'), false, 10});
        // The server had sent 200, yet the error reports status 0: the test expects a cut-off body
        // not to count as an HTTP status failure.
        const Outcome outcome = run(m_client->get(m_server->url(QStringLiteral("/cut"))));
        QVERIFY2(outcome.error, "a truncated body was reported as success");
        QCOMPARE(outcome.error->httpStatus(), 0);
        QCOMPARE(outcome.error->code(), QStringLiteral("network.incomplete"));
        QCOMPARE(outcome.error->message(), QStringLiteral("The server's answer was cut off."));
    }

    void failuresNameTheirReason_data()
    {
        QTest::addColumn<TestHttpServer::Reply>("reply");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");

        const QString undecodable = QStringLiteral("network.undecodable");
        const QString unpacking = QStringLiteral("The server's answer is damaged or too large to unpack.");
        // /answer redirects to itself, so the client keeps following it until it gives up with
        // tooManyRedirects.
        QTest::newRow("redirect loop") << TestHttpServer::Reply::redirectTo(QUrl(QStringLiteral("/answer")))
                                       << QStringLiteral("network.tooManyRedirects")
                                       << QStringLiteral("The server sent the request on too many times.");
        // A gzip header on plain JSON cannot be unpacked; it gets the same code and message as the
        // bomb row.
        QTest::newRow("false Content-Encoding")
            << TestHttpServer::Reply{200, {{"Content-Encoding", "gzip"}}, QByteArrayLiteral("{\"a\": 1}")}
            << undecodable << unpacking;
        // A few kilobytes that unpack to 16 MiB: far more than any ratio of real data.
        QTest::newRow("decompression bomb")
            << TestHttpServer::Reply::deflated(QByteArray(16 << 20, ' ')) << undecodable << unpacking;
    }

    void failuresNameTheirReason()
    {
        QFETCH(TestHttpServer::Reply, reply);
        QFETCH(QString, code);
        QFETCH(QString, message);

        m_server->setReply("/answer", reply);
        const Outcome outcome = run(m_client->get(m_server->url(QStringLiteral("/answer"))));
        QVERIFY2(outcome.error, "the answer was taken");
        QCOMPARE(outcome.error->code(), code);
        QCOMPARE(outcome.error->message(), message);
    }

    void packedAnswersAreUnpacked()
    {
        const QByteArray document(100'000, 'x');
        m_server->setReply("/packed", TestHttpServer::Reply::deflated(document));
        HttpOptions options;
        // The limit equals the unpacked length, so the test expects a body exactly at the limit to
        // be accepted after unpacking.
        options.maxBodyBytes = document.size();
        const Outcome outcome = run(m_client->get(m_server->url(QStringLiteral("/packed")), options));
        QVERIFY2(outcome.response, outcome.error ? qPrintable(outcome.error->message()) : "");
        QCOMPARE(outcome.response->body, document);
    }

    void oversizedBodiesAreRefused_data()
    {
        QTest::addColumn<qsizetype>("bodySize");
        QTest::addColumn<bool>("announceLength");
        QTest::addColumn<bool>("refused");

        // 4096 bytes equals the limit and passes either way; 4097 is refused when announced, and 1
        // MiB is refused while unannounced.
        QTest::newRow("at the limit") << qsizetype(4096) << true << false;
        QTest::newRow("over, announced") << qsizetype(4097) << true << true;
        QTest::newRow("at the limit, unannounced") << qsizetype(4096) << false << false;
        QTest::newRow("far over, unannounced") << qsizetype(1 << 20) << false << true;
    }

    void oversizedBodiesAreRefused()
    {
        QFETCH(qsizetype, bodySize);
        QFETCH(bool, announceLength);
        QFETCH(bool, refused);

        TestHttpServer::Reply reply{200, {}, QByteArray(bodySize, 'x')};
        reply.announceLength = announceLength;
        m_server->setReply("/big", reply);
        HttpOptions options;
        options.maxBodyBytes = 4096;
        const Outcome outcome = run(m_client->get(m_server->url(QStringLiteral("/big")), options));
        QCOMPARE(bool(outcome.error), refused);
        if (refused)
            QCOMPARE(outcome.error->code(), QStringLiteral("network.tooLarge"));
        else
            QCOMPARE(outcome.response->body.size(), bodySize);

        // A transport that cannot stop early is held to the same limit.
        FakeHttpClient fake;
        // The fake hands back the whole body at once, and the test expects the same refusal as
        // from the streaming client.
        fake.handler = [&](const HttpRequest &) { return HttpResponse{200, {}, QByteArray(bodySize, 'x')}; };
        // The URL is never contacted; the fake's handler answers every request it is given.
        const Outcome faked = run(fake.get(QUrl(QStringLiteral("https://feeds.example.org/a.xml")), options));
        QCOMPARE(bool(faked.error), refused);
    }

    void stalledOversizedAnswersEndAtOnce_data()
    {
        QTest::addColumn<QByteArray>("contentLength"); // empty: none announced
        QTest::addColumn<qsizetype>("bytesSent");

        QTest::newRow("announced over the limit") << QByteArrayLiteral("1048576") << qsizetype(100);
        QTest::newRow("unannounced, sent over the limit") << QByteArray() << qsizetype(8192);
    }

    void stalledOversizedAnswersEndAtOnce()
    {
        QFETCH(QByteArray, contentLength);
        QFETCH(qsizetype, bytesSent);

        // The server sends what it has and keeps the connection open: only the limit can end
        // the request before the time-out, and the answer must not be buffered meanwhile.
        TestHttpServer::Reply reply{200, {}, QByteArray(bytesSent, 'x')};
        // announceLength is off so the Reply adds no length of its own; the row's Content-Length,
        // if any, is appended by hand instead.
        reply.announceLength = false;
        if (!contentLength.isEmpty())
            reply.headers.append({QByteArrayLiteral("Content-Length"), contentLength});
        reply.keepOpen = true;
        m_server->setReply("/stalled", reply);
        // A 20-second time-out, twice the 10-second bound, so passing shows that the size limit
        // ended the request.
        m_client->setDefaultTimeout(20'000ms);
        HttpOptions options;
        options.maxBodyBytes = 4096;

        QElapsedTimer elapsed;
        elapsed.start();
        const Outcome outcome = run(m_client->get(m_server->url(QStringLiteral("/stalled")), options));
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->code(), QStringLiteral("network.tooLarge"));
        QVERIFY2(elapsed.elapsed() < 10'000, "the request waited for its time-out");
    }

    void cancellationEndsTheRequest()
    {
        m_server->setReply("/slow", {200, {}, {}, true});
        HttpOptions options;
        // The token is copied into the timer's lambda; cancelling that copy after 50 ms is
        // expected to end the request, so copies share their cancelled state.
        QTimer::singleShot(50ms, [token = options.cancellation] { token.cancel(); });
        QElapsedTimer elapsed;
        elapsed.start();
        const Outcome outcome = run(m_client->get(m_server->url(QStringLiteral("/slow")), options));
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->code(), QStringLiteral("network.cancelled"));
        QVERIFY(elapsed.elapsed() < 10'000);
    }

    void cancelledBeforeStartSendsNothing()
    {
        HttpOptions options;
        // Cancelled before get is called; the client is expected to fail at once without
        // connecting.
        options.cancellation.cancel();
        const Outcome outcome = run(m_client->get(m_server->url(QStringLiteral("/x")), options));
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->code(), QStringLiteral("network.cancelled"));
        // The pause lets any request sent anyway reach the server before its log is checked.
        QTest::qWait(50);
        QVERIFY(m_server->requests().isEmpty());
    }

    void invalidAddressesAreRefused_data()
    {
        QTest::addColumn<QUrl>("url");
        // An empty URL, a non-HTTP scheme and a missing scheme are each expected to be refused
        // before anything is sent.
        QTest::newRow("empty") << QUrl();
        QTest::newRow("file scheme") << QUrl(QStringLiteral("file:///etc/passwd"));
        QTest::newRow("no scheme") << QUrl(QStringLiteral("example.org/x"));
    }

    void invalidAddressesAreRefused()
    {
        QFETCH(QUrl, url);
        const Outcome outcome = run(m_client->get(url));
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->code(), QStringLiteral("network.invalidAddress"));
    }
    void statusRuleHoldsForAnyTransport()
    {
        FakeHttpClient fake;
        // A 503 from the fake fails exactly as one from the network would, and the fake still
        // records the PATCH it was given.
        fake.handler = [](const HttpRequest &) { return HttpResponse{503, {{"Retry-After", "5"}}, "busy"}; };
        Outcome outcome = run(fake.patch(QUrl(QStringLiteral("https://db.example.org/.json")), "{}"));
        QVERIFY(outcome.error);
        QCOMPARE(outcome.error->httpStatus(), 503);
        QCOMPARE(fake.requests.size(), 1);
        QCOMPARE(fake.requests.constFirst().method, QByteArrayLiteral("PATCH"));

        // With acceptAnyStatus the same kind of answer comes back as a response, and its
        // Retry-After header is readable in lowercase.
        HttpOptions raw;
        raw.acceptAnyStatus = true;
        outcome = run(fake.get(QUrl(QStringLiteral("https://db.example.org/x.json")), raw));
        QVERIFY(outcome.response);
        QCOMPARE(outcome.response->header("retry-after"), QByteArrayLiteral("5"));
    }
};

// Runs the tests under a QCoreApplication without a GUI; the moc include is needed because the
// Q_OBJECT class is defined in this file.
QTEST_GUILESS_MAIN(HttpClientTest)
#include "tst_HttpClient.moc"
