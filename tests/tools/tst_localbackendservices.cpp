/*
 * Exercises the local backend's services beyond the database rules. These are a browser-form
 * upload under /icons/, a lookup at /lookup, static files from a temporary folder, generated HTML
 * pages, refusal of malformed requests, and test controls under /_test/ for statistics, delays,
 * failures and the last upload. initTestCase fills the static folder once, including a symbolic
 * link to a file in a second folder. init starts a fresh backend over that folder for each row and
 * cleanup stops it. Requests go through LocalBackendProcess get and send, through a raw socket in
 * rawStatus, or through QNetworkAccessManager when several must run at once.
 */
#include "LocalBackendProcess.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Quillmarten;

namespace {

// formBody uses this boundary, and upload_data uses it in the multipart content type.
const QByteArray boundary = "Boundary-6F1C2A4E-0B7D-4E55-9A3B-2C1D0E9F8A7B";
// Sent as the form's key field, and also the path under /icons/ where a stored file is served
// back.
const QString iconKey = QStringLiteral("assets/icons/some-app-0a1b2c3d.png");

// Every byte value, and sequences a careless multipart reader would stop at (the uploader's
// boundary is random, so the real one never occurs in the bytes).
QByteArray iconBytes()
{
    // The PNG signature, blank-line sequences, the closing delimiter of another boundary, and "--"
    // followed by the first 20 characters of the real boundary. A reader therefore has to match
    // the whole delimiter before it stops.
    QByteArray bytes = QByteArray("\x89PNG\r\n\x1a\n\r\n\r\n--Boundary-other--\r\n--") + boundary.left(20);
    // Adds all 256 byte values, including NUL, CR and LF.
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    return bytes;
}

using Fields = QList<QPair<QByteArray, QByteArray>>;

// The order matters: upload_data replaces index 7, the signature, and places the file before index
// 8. The 64 'a' characters equal the signature that init's seed expects.
Fields policyFields()
{
    return {{"key", iconKey.toUtf8()},
            {"acl", "public-read"},
            {"Content-Type", "image/png"},
            {"policy", "eyJleHBpcmF0aW9uIjoiMjAzMC0wMS0wMVQwMDowMDowMFoifQ=="},
            {"x-amz-algorithm", "AWS4-HMAC-SHA256"},
            {"x-amz-credential", "AKIAEXAMPLEEXAMPLE00/20300101/us-east-1/s3/aws4_request"},
            {"x-amz-date", "20300101T000000Z"},
            {"x-amz-signature", QByteArray(64, 'a')},
            {"x-amz-meta-uuid", "3F2504E0-4F89-11D3-9A0C-0305E82C3301"}};
}

// The browser-form body as the program's uploader writes it. `filePosition` -1 puts the file
// last; another number puts it before that field; -2 leaves it out.
QByteArray formBody(const Fields &fields, int filePosition = -1)
{
    // Built on every call. It holds the file part's headers and bytes, ending in CRLF like every
    // other part.
    const QByteArray filePart = "--" + boundary +
                                "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"icon.png\"\r\n"
                                "Content-Type: image/png\r\n\r\n" +
                                iconBytes() + "\r\n";
    QByteArray body;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        // With the nine policy fields and position 8, the file lands just before x-amz-meta-uuid.
        // -2 matches no index and is not -1, so the file is left out.
        if (i == filePosition)
            body += filePart;
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + fields.at(i).first +
                "\"\r\n\r\n" + fields.at(i).second + "\r\n";
    }
    if (filePosition == -1)
        body += filePart;
    // Drops the final CRLF and adds it back in front of the closing delimiter, so the last part
    // ends just before "--boundary--".
    return body.chopped(2) + "\r\n--" + boundary + "--\r\n";
}

// One request written byte for byte, since QNetworkAccessManager tidies paths before sending.
int rawStatus(quint16 port, const QByteArray &request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // -1 means no connection within five seconds.
    if (!socket.waitForConnected(5000))
        return -1;
    socket.write(request);
    QByteArray answer;
    // Reads until the end of the headers, or until five seconds pass with no data.
    while (!answer.contains("\r\n\r\n") && socket.waitForReadyRead(5000))
        answer += socket.readAll();
    answer += socket.readAll();
    // "HTTP/1.1 400 Bad Request" splits to "400", which gives 400. An empty or headless answer
    // gives a single item and so returns 0.
    const QList<QByteArray> statusLine = answer.left(answer.indexOf("\r\n")).split(' ');
    return statusLine.size() >= 2 ? statusLine.at(1).toInt() : 0;
}

} // namespace

class TestLocalBackendServices : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<LocalBackendProcess> m_backend;
    // The backend serves its static files from here.
    QTemporaryDir m_static;
    // Holds a file outside the static folder that is reachable only through the link in m_static.
    QTemporaryDir m_outside;

    // Request statistics for paths starting with prefix: requests, inFlight and maxInFlight.
    QJsonValue stats(const QString &prefix) const
    {
        return m_backend->get(QStringLiteral("/_test/stats?prefix=") + prefix).json();
    }

    // POSTs the JSON body to the named control and expects 200. A failed QCOMPARE returns from
    // this helper only.
    void control(const char *name, const QJsonObject &body) const
    {
        const auto reply =
            m_backend->send(QByteArrayLiteral("POST"), QStringLiteral("/_test/") + QLatin1String(name),
                            QJsonDocument(body).toJson());
        QCOMPARE(reply.status, 200);
    }

private Q_SLOTS:
    // Runs once, so the files written here serve every backend started by init.
    void initTestCase()
    {
        QVERIFY(m_static.isValid() && m_outside.isValid());
        // Creates any missing parent folders and reports whether every byte was written.
        const auto write = [](const QString &path, const QByteArray &content) {
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
        };
        QVERIFY(write(m_static.filePath(QStringLiteral("feeds/app.xml")), "<rss><channel/></rss>"));
        // staticFiles shows that a .json path is answered from the database, not from this file.
        QVERIFY(write(m_static.filePath(QStringLiteral("v3/apps.json")), R"({"from": "file"})"));
        QVERIFY(write(m_outside.filePath(QStringLiteral("secret.txt")), "secret"));
        // A link inside the served folder that points outside it. staticFiles expects 404 for it.
        QVERIFY(QFile::link(m_outside.filePath(QStringLiteral("secret.txt")),
                            m_static.filePath(QStringLiteral("link.txt"))));
    }

    // The seed has one catalog record, the expected signature, and two lookup answers for one
    // bundle: one without a country and one for "de".
    void init()
    {
        const QJsonObject seed = parseJsonValue(R"({
            "database": {"v3": {"apps": {"foo": {"name": "Foo"}}}},
            "storage": {"expectedFields": {"x-amz-signature": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}},
            "lookup": [
                {"bundleId": "com.example.app", "results": [{"kind": "mac-software", "version": "1.0"}]},
                {"bundleId": "com.example.app", "country": "de", "results": [{"kind": "mac-software", "version": "2.0"}]}
            ]
        })")
                                     .toObject();
        m_backend =
            std::make_unique<LocalBackendProcess>(LocalBackendProcess::Options{seed, m_static.path(), 0});
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
    }

    // Stops this row's backend so the next init starts from the seed.
    void cleanup() { m_backend.reset(); }

    void upload_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answerHolds");
        // answerHolds must appear in the reply body, and an empty value always matches. stored
        // tells whether the file can be fetched back afterwards.
        QTest::addColumn<bool>("stored");

        const QByteArray multipart = "multipart/form-data; boundary=" + boundary;
        // A copy of policyFields without the named field, to test each missing required field.
        const auto without = [](const QByteArray &name) {
            Fields fields = policyFields();
            fields.removeIf([&name](const auto &field) { return field.first == name; });
            return fields;
        };
        Fields created = policyFields();
        // Asking for status 201 should turn the empty 204 answer into a 201 with an XML body
        // naming the key.
        created.append(qMakePair(QByteArray("success_action_status"), QByteArray("201")));
        Fields otherSignature = policyFields();
        otherSignature[7].second = QByteArray(64, 'b');

        QTest::newRow("accepted") << formBody(policyFields()) << multipart << 204 << QByteArray() << true;
        QTest::newRow("accepted with 201")
            << formBody(created) << multipart << 201 << "<Key>" + iconKey.toUtf8() + "</Key>" << true;
        // A missing required field is refused with 400, and the answer names the field.
        QTest::newRow("no policy") << formBody(without("policy")) << multipart << 400
                                   << QByteArray("named 'policy'") << false;
        QTest::newRow("no metadata uuid") << formBody(without("x-amz-meta-uuid")) << multipart << 400
                                          << QByteArray("named 'x-amz-meta-uuid'") << false;
        QTest::newRow("no key") << formBody(without("key")) << multipart << 400 << QByteArray("named 'key'")
                                << false;
        // The file must be the last part.
        QTest::newRow("file not last")
            << formBody(policyFields(), 8) << multipart << 400 << QByteArray("InvalidArgument") << false;
        QTest::newRow("no file") << formBody(policyFields(), -2) << multipart << 400
                                 << QByteArray("InvalidArgument") << false;
        // Every field is present, but the signature differs from the expected one, which gives
        // 403.
        QTest::newRow("signature not the signed one")
            << formBody(otherSignature) << multipart << 403 << QByteArray("AccessDenied") << false;
        QTest::newRow("not a multipart form")
            << formBody(policyFields()) << QByteArray("application/octet-stream") << 400
            << QByteArray("MalformedPOSTRequest") << false;
        // Cutting 40 bytes removes the closing delimiter and part of the file.
        QTest::newRow("cut-off body") << formBody(policyFields()).chopped(40) << multipart << 400
                                      << QByteArray("MalformedPOSTRequest") << false;
    }

    void upload()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(int, status);
        QFETCH(QByteArray, answerHolds);
        QFETCH(bool, stored);

        // POSTs to /icons/ with the row's content type.
        const auto reply =
            m_backend->send(QByteArrayLiteral("POST"), QStringLiteral("/icons/"), body, contentType);
        QCOMPARE(reply.status, status);
        QVERIFY2(reply.body.contains(answerHolds), reply.body.constData());

        // The last upload is recorded raw, body and content type, even when it is refused.
        const auto last = m_backend->get(QStringLiteral("/_test/last-upload"));
        QCOMPARE(last.status, 200);
        QCOMPARE(last.body, body);
        QCOMPARE(last.header("X-Upload-Content-Type"), contentType);

        // init gives a fresh backend each row, so 404 shows that this row stored nothing.
        const auto servedBack = m_backend->get(QStringLiteral("/icons/") + iconKey);
        QCOMPARE(servedBack.status, stored ? 200 : 404);
        if (stored) {
            QCOMPARE(servedBack.body, iconBytes());
            // Served with the type from the form's Content-Type field.
            QCOMPARE(servedBack.header("Content-Type"), QByteArray("image/png"));
        }
    }

    void lookup_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("version"); // empty: no result

        // There is no entry for "us", so the entry without a country answers with 1.0.
        QTest::newRow("answer for any country") << "bundleId=com.example.app&country=us"
                                                << "1.0";
        // The "de" entry takes precedence over the entry without a country.
        QTest::newRow("the country's own answer wins") << "bundleId=com.example.app&country=de"
                                                       << "2.0";
        // Countries are compared without regard to case.
        QTest::newRow("country in capitals") << "bundleId=com.example.app&country=DE"
                                             << "2.0";
        // Still 200, but with zero results.
        QTest::newRow("unknown application") << "bundleId=com.example.other&country=us" << QString();
    }

    void lookup()
    {
        QFETCH(QString, query);
        QFETCH(QString, version);

        const auto reply = m_backend->get(QStringLiteral("/lookup?") + query);
        QCOMPARE(reply.status, 200);
        const QJsonValue answer = reply.json();
        const QJsonArray results = answer[QStringLiteral("results")].toArray();
        // resultCount must agree with the array, including zero.
        QCOMPARE(answer[QStringLiteral("resultCount")].toInt(), results.size());
        QCOMPARE(results.size(), version.isEmpty() ? 0 : 1);
        QCOMPARE(results.isEmpty() ? QString() : results.first()[QStringLiteral("version")].toString(),
                 version);
    }

    void staticFiles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body"); // empty: not compared

        QTest::newRow("feed") << "/feeds/app.xml" << 200 << QByteArray("<rss><channel/></rss>");
        QTest::newRow("missing file") << "/feeds/none.xml" << 404 << QByteArray();
        // A folder is not served.
        QTest::newRow("a folder") << "/feeds" << 404 << QByteArray();
        // The link's target exists, but it lies outside the served folder, so the answer is 404.
        QTest::newRow("link out of the folder") << "/link.txt" << 404 << QByteArray();
        // The database record comes back in compact JSON, and the file's {"from": "file"} is not
        // served.
        QTest::newRow("a .json path reads the database")
            << "/v3/apps.json" << 200 << QByteArray(R"({"foo":{"name":"Foo"}})");
    }

    void staticFiles()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);

        const auto reply = m_backend->get(path);
        QCOMPARE(reply.status, status);
        // An empty expected body means only the status is checked.
        if (!body.isEmpty())
            QCOMPARE(reply.body, body);
    }

    // The web site's pages the program links to, made from the seeded catalog; its texts stay text.
    void webSitePages_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("contains");
        QTest::addColumn<QStringList>("lacks");

        // Must never appear unescaped on any page.
        const QString markup = QStringLiteral("<img src=x onerror=alert(1)>");
        // The href encodes the record key "tool <b>" and the text shows the escaped name. No raw
        // <b> may appear anywhere.
        QTest::newRow("home page lists the catalog")
            << "/" << 200
            << QStringList{QStringLiteral("<a href=\"/app/tool%20%3Cb%3E\">Tool &lt;b&gt;</a>"),
                           QStringLiteral("<a href=\"/app/plain\">plain</a>")}
            << QStringList{QStringLiteral("<b>")};
        // For macOS 27, 5 Works fine and 1 Some problems give "Works fine" with the developer's
        // "supported (2.0)". For macOS 15, summing both versions gives 2 and 2, shown as "Mixed
        // reports". A system without reports gets no row.
        QTest::newRow("catalog page with verdicts")
            << "/app/tool <b>" << 200
            << QStringList{QStringLiteral("<title>Tool &lt;b&gt; \u2014 Quillmarten</title>"),
                           QStringLiteral("by &lt;img src=x onerror=alert(1)&gt;"),
                           QStringLiteral(
                               "<td>Golden Gate <span class=\"note\">macOS 27</span></td><td>Works "
                               "fine</td><td>5 \u00b7 1 \u00b7 0</td><td>supported (2.0)</td>"),
                           QStringLiteral("<td>Sequoia <span class=\"note\">macOS 15</span></td><td>Mixed "
                                          "reports</td><td>2 \u00b7 2 \u00b7 0</td><td></td>")}
            << QStringList{markup, QStringLiteral("Sonoma")};
        // Without statuses there is no table, only the "No reports yet." text.
        QTest::newRow("catalog page without reports")
            << "/app/plain" << 200
            << QStringList{QStringLiteral("<h1>plain</h1>"), QStringLiteral("No reports yet.")}
            << QStringList{QStringLiteral("<table>")};
        QTest::newRow("not in the catalog")
            << "/app/gone" << 404 << QStringList{QStringLiteral("has no application \u201cgone\u201d")}
            << QStringList();
        // Only systems with a developer status get a row, so macOS 15 is absent.
        QTest::newRow("a developer's statements")
            << "/statement/tool <b>" << 200
            << QStringList{QStringLiteral(
                               "<title>Developer statement: Tool &lt;b&gt; \u2014 Quillmarten</title>"),
                           QStringLiteral(
                               "What &lt;img src=x onerror=alert(1)&gt; says about Tool &lt;b&gt;"),
                           QStringLiteral(
                               "<td>Golden Gate <span class=\"note\">macOS 27</span></td>"
                               "<td>supported</td><td>2.0</td><td>Tool Co</td><td>2025-09-30</td>")}
            << QStringList{markup, QStringLiteral("Sequoia")};
        QTest::newRow("no statement")
            << "/statement/plain" << 404
            << QStringList{QStringLiteral("\u201cplain\u201d has made no statement")} << QStringList();
        QTest::newRow("statements of an application not in the catalog")
            << "/statement/gone" << 404 << QStringList{QStringLiteral("has no application \u201cgone\u201d")}
            << QStringList();
        // Built from the lookup answer in this test's seed, with every text escaped.
        QTest::newRow("store page of the lookup's answer")
            << "/store/com.example.tool" << 200
            << QStringList{QStringLiteral("<h1>Tool &lt;i&gt;</h1>"),
                           QStringLiteral("<p>by Seller &lt;u&gt;</p>"), QStringLiteral("<p>Version 2.1</p>")}
            << QStringList{QStringLiteral("<i>"), QStringLiteral("<u>")};
        QTest::newRow("not in the store")
            << "/store/com.example.gone" << 404
            << QStringList{QStringLiteral("knows no application \u201ccom.example.gone\u201d")}
            << QStringList();
        QTest::newRow("register") << "/register" << 200
                                  << QStringList{QStringLiteral("<h1>Create an account</h1>")}
                                  << QStringList();
        QTest::newRow("forgotten password")
            << "/forgot-password" << 200 << QStringList{QStringLiteral("<h1>Reset your password</h1>")}
            << QStringList();
        QTest::newRow("contact") << "/contact" << 200 << QStringList{QStringLiteral("<h1>Contact</h1>")}
                                 << QStringList();
        QTest::newRow("help") << "/help/mac-app" << 200 << QStringList{QStringLiteral("<h1>Help</h1>")}
                              << QStringList();
    }

    void webSitePages()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QStringList, contains);
        QFETCH(QStringList, lacks);

        // The record key contains a space and markup, to test both URL encoding and HTML escaping.
        const QJsonObject seed = parseJsonValue(R"({"database": {"v3": {"apps": {
            "tool <b>": {"name": "Tool <b>", "developer": "<img src=x onerror=alert(1)>",
                "statuses": {"osx": {
                    "macos27": {"2,0": {"Works fine": 5, "Some problems": 1}},
                    "macos15": {"1,0": {"Works fine": 1, "Some problems": 2}, "2,0": {"Works fine": 1}}}},
                "developer_status": {"osx": {"macos27": {"status": "supported", "appVersion": "2.0",
                    "updated_by": "Tool Co", "updated_at": "2025-09-30"}}}},
            "plain": {"slug": "plain"}}}},
            "lookup": [{"bundleId": "com.example.tool", "results": [{"kind": "mac-software",
                "trackName": "Tool <i>", "sellerName": "Seller <u>", "version": "2.1"}]}]})")
                                     .toObject();
        // A backend of its own with this seed and no static folder. It runs beside the one init
        // started.
        LocalBackendProcess backend(LocalBackendProcess::Options{seed, QString(), 0});
        QVERIFY2(backend.isRunning(), qPrintable(backend.errorString()));

        // Everything but "/" is percent-encoded, so "/app/tool <b>" is sent as
        // "/app/tool%20%3Cb%3E".
        const auto reply = backend.get(QString::fromUtf8(QUrl::toPercentEncoding(path, "/")));
        QCOMPARE(reply.status, status);
        // The same headers are expected on 404 pages too.
        QCOMPARE(reply.header("Content-Type"), QByteArray("text/html; charset=utf-8"));
        // This policy allows no scripts, images or other sources, and permits only inline styles.
        QCOMPARE(reply.header("Content-Security-Policy"),
                 QByteArray("default-src 'none'; style-src 'unsafe-inline'"));
        const QString html = QString::fromUtf8(reply.body);
        // On failure the message shows the missing or unwanted part followed by the whole page.
        for (const QString &part : contains)
            QVERIFY2(html.contains(part), qPrintable(part + u'\n' + html));
        for (const QString &part : lacks)
            QVERIFY2(!html.contains(part), qPrintable(part + u'\n' + html));
    }

    // Paths below or beside the site's pages get the JSON "Not found" error, not an HTML page.
    void pathsOutsideTheSiteAreNotFound_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("unknown page") << "/pricing";
        QTest::newRow("below a catalog page") << "/app/foo/reviews";
        QTest::newRow("catalog without an app") << "/app/";
        QTest::newRow("below a statement page") << "/statement/foo/older";
        QTest::newRow("store without an app") << "/store/";
    }

    void pathsOutsideTheSiteAreNotFound()
    {
        QFETCH(QString, path);
        const auto reply = m_backend->get(path);
        QCOMPARE(reply.status, 404);
        QCOMPARE(reply.json().toObject().value(QStringLiteral("error")).toString(),
                 QStringLiteral("Not found"));
    }

    void badRequestsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status"); // 0: any answer or none, as long as the backend lives on

        // The rest of the request line and a Host header, followed by the blank line that ends the
        // headers.
        const QByteArray end = " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        // Resolved, this path would lead to the link that points out of the folder.
        QTest::newRow("dot-dot segment") << "GET /feeds/../link.txt" + end << 400;
        QTest::newRow("encoded dot-dot") << "GET /feeds/%2e%2e/link.txt" + end << 400;
        QTest::newRow("encoded slash") << "GET /v3%2Fapps.json" + end << 400;
        QTest::newRow("encoded NUL") << "GET /v3/a%00b.json" + end << 400;
        QTest::newRow("backslash") << "GET /feeds\\app.xml" + end << 400;
        QTest::newRow("key with a dollar") << "GET /v3/apps/a$b.json" + end << 400;
        // Declares and actually sends the whole 16777300-byte body.
        QTest::newRow("body over the limit")
            << "PATCH /.json HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 16777300\r\n\r\n" +
                   QByteArray(16777300, '{')
            << 400;
        QTest::newRow("garbage") << QByteArray("\x01\x02 nonsense\r\n\r\n") << 0;
    }

    void badRequestsAreRefused()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);

        // Sent over a raw socket, because QNetworkAccessManager would tidy the paths first.
        const int answered = rawStatus(m_backend->port(), request);
        if (status != 0)
            QCOMPARE(answered, status);
        // Whatever the answer was, the backend must keep running and still serve the feed.
        QVERIFY(m_backend->isRunning());
        QCOMPARE(m_backend->get(QStringLiteral("/feeds/app.xml")).status, 200);
    }

    void concurrentRequestsAreCounted()
    {
        // Holds every /feeds/ answer for 300 ms, so the four requests are in flight at the same
        // time.
        control("delay", QJsonObject{{QStringLiteral("path"), QStringLiteral("/feeds/")},
                                     {QStringLiteral("ms"), 300}});

        QNetworkAccessManager manager;
        QList<QNetworkReply *> replies;
        // QNetworkAccessManager opens up to six connections per host, so all four requests can be
        // open at once.
        for (int i = 0; i < 4; ++i)
            replies.append(manager.get(QNetworkRequest(m_backend->url(QStringLiteral("/feeds/app.xml")))));
        for (QNetworkReply *reply : replies) {
            // QTRY keeps the event loop running while the replies arrive.
            QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
            delete reply;
        }

        const QJsonValue counted = stats(QStringLiteral("/feeds/"));
        QCOMPARE(counted[QStringLiteral("maxInFlight")].toInt(), 4);
        QCOMPARE(counted[QStringLiteral("inFlight")].toInt(), 0);
        QCOMPARE(counted[QStringLiteral("requests")].toInt(), 4);
        // Statistics are kept per prefix, so /lookup has seen no request.
        QCOMPARE(stats(QStringLiteral("/lookup"))[QStringLiteral("requests")].toInt(), 0);

        // Reset clears the statistics and also the recorded last upload, which then answers 404.
        control("reset", {});
        const QJsonValue reset = stats(QStringLiteral("/feeds/"));
        QCOMPARE(reset[QStringLiteral("maxInFlight")].toInt(), 0);
        QCOMPARE(reset[QStringLiteral("requests")].toInt(), 0);
        QCOMPARE(m_backend->get(QStringLiteral("/_test/last-upload")).status, 404);
    }

    void delayedAnswerToAGoneClient()
    {
        // Two seconds leaves time to see the request in flight and abort it before the answer is
        // sent.
        control("delay", QJsonObject{{QStringLiteral("path"), QStringLiteral("/feeds/")},
                                     {QStringLiteral("ms"), 2000}});
        QNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(
            manager.get(QNetworkRequest(m_backend->url(QStringLiteral("/feeds/app.xml")))));
        // Long enough to be seen in flight on a loaded machine, where one poll of the statistics
        // may take a good part of a second.
        QTRY_COMPARE_WITH_TIMEOUT(stats(QStringLiteral("/feeds/"))[QStringLiteral("inFlight")].toInt(), 1,
                                  5000);
        // The client goes away while the backend is still holding the answer.
        reply->abort();

        // The in-flight count must drop back to 0 after the delayed answer finds no client, and
        // the backend must survive.
        QTRY_COMPARE_WITH_TIMEOUT(stats(QStringLiteral("/feeds/"))[QStringLiteral("inFlight")].toInt(), 0,
                                  5000);
        QVERIFY(m_backend->isRunning());
    }

    void failureControl()
    {
        // From now on every /lookup request gets this status, body and content type.
        control("fail", QJsonObject{{QStringLiteral("path"), QStringLiteral("/lookup")},
                                    {QStringLiteral("status"), 503},
                                    {QStringLiteral("body"), QStringLiteral("<html>busy</html>")},
                                    {QStringLiteral("contentType"), QStringLiteral("text/html")}});
        const auto failed = m_backend->get(QStringLiteral("/lookup?bundleId=com.example.app&country=us"));
        QCOMPARE(failed.status, 503);
        QCOMPARE(failed.body, QByteArray("<html>busy</html>"));
        QCOMPARE(failed.header("Content-Type"), QByteArray("text/html"));

        // Status 0 switches the failure off, and the normal answer returns.
        control("fail", QJsonObject{{QStringLiteral("path"), QStringLiteral("/lookup")},
                                    {QStringLiteral("status"), 0}});
        QCOMPARE(m_backend->get(QStringLiteral("/lookup?bundleId=com.example.app&country=us")).status, 200);
    }
};

QTEST_GUILESS_MAIN(TestLocalBackendServices)
#include "tst_localbackendservices.moc"
