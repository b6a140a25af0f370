#include "CapturedLog.h"
#include "FakeHttpClient.h"
#include "Updates/LiveITunesLookupClient.h"
#include "Updates/LiveSparkleAppcastClient.h"

#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

const QByteArray goodFeed =
    R"(<rss><channel><item><enclosure sparkle:version="2.0" url="https://x.example/a.zip"/></item></channel></rss>)"_ba;
const QByteArray goodLookup =
    R"({"resultCount": 1, "results": [{"kind": "mac-software", "version": "3.1", "bundleId": "com.example.editor"}]})"_ba;

} // namespace

class LiveUpdateClientsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A feed that arrives but holds no update leaves one line in the log, naming the feed without
    // its query. Failures are the update check's to log, once for every bundle that shares the
    // feed, so the clients leave no line of their own.
    void unreadableAnswersAreLogged_data()
    {
        QTest::addColumn<bool>("feed"); // else a store lookup
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("logged"); // empty: nothing

        // A "%2F" and a "%1" (written "%251") in the address are text in the line.
        const QString feedName = u"https://vendor.example/a%2Fx/%251/appcast.xml"_s;
        QTest::newRow("feed too large")
            << true << 200 << QByteArray(LiveSparkleAppcastClient::maxFeedBytes + 1, ' ') << QString();
        QTest::newRow("feed not XML")
            << true << 200 << "<html>{oops"_ba
            << u"feed "_s + feedName + u" unreadable: no update item in its 11 bytes"_s;
        QTest::newRow("feed readable") << true << 200 << goodFeed << QString();
        QTest::newRow("feed missing") << true << 404 << "not found"_ba << QString();
        QTest::newRow("lookup too large")
            << false << 200 << QByteArray(LiveITunesLookupClient::maxAnswerBytes + 1, ' ') << QString();
        QTest::newRow("lookup readable") << false << 200 << goodLookup << QString();
        QTest::newRow("lookup missing") << false << 503 << "busy"_ba << QString();
    }

    void unreadableAnswersAreLogged()
    {
        QFETCH(bool, feed);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, logged);

        auto http = std::make_shared<FakeHttpClient>();
        http->handler = [&](const HttpRequest &) { return HttpResponse{status, {}, body}; };
        CapturedLog log("quillmarten.inventory");
        QCoro::waitFor([&]() -> QCoro::Task<void> {
            try {
                if (feed) {
                    LiveSparkleAppcastClient client(http);
                    const QUrl url(u"https://user:pw@vendor.example/a%2Fx/%251/appcast.xml?key=secret#top"_s);
                    co_await client.fetchItems(url, CancellationToken());
                } else {
                    LiveITunesLookupClient client(u"us"_s, QUrl(u"https://store.example"_s), http);
                    co_await client.lookup(u"com.example.editor"_s, CancellationToken());
                }
            } catch (const Error &) {
            }
        }());

        QCOMPARE(log.messages, logged.isEmpty() ? QStringList() : QStringList{logged});
        QCOMPARE(http->requests.size(), 1);
        if (!feed)
            QCOMPARE(http->requests.constFirst().deadline,
                     std::optional<std::chrono::milliseconds>(LiveITunesLookupClient::lookupDeadline));
    }
};

QTEST_GUILESS_MAIN(LiveUpdateClientsTest)
#include "tst_LiveUpdateClients.moc"
