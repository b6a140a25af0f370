#include "Updates/LiveSparkleAppcastClient.h"

#include "Logging/AppLogger.h"
#include "Platform/HttpClient.h"
#include "Updates/AppcastXMLParser.h"

namespace Quillmarten {

LiveSparkleAppcastClient::LiveSparkleAppcastClient(std::shared_ptr<HttpClient> http)
    : m_http(http ? std::move(http) : HttpClient::shared())
{}

QCoro::Task<QList<AppcastItem>> LiveSparkleAppcastClient::fetchItems(QUrl feedURL,
                                                                     CancellationToken cancellation)
{
    HttpOptions options;
    options.cancellation = std::move(cancellation);
    options.maxBodyBytes = maxFeedBytes;
    // The client is shared by every feed of a check; the copy keeps it alive across the wait.
    const std::shared_ptr<HttpClient> http = m_http;
    // Named without its query, user or fragment, which may hold a key of the vendor's.
    const QString feedName =
        feedURL.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toDisplayString();
    // A failed download is the caller's to log, once for all the bundles that name the feed.
    const HttpResponse response = co_await http->get(std::move(feedURL), std::move(options));
    QList<AppcastItem> items = AppcastXMLParser::parse(response.body);
    if (items.isEmpty())
        AppLogger::inventory().warning(QStringLiteral("feed %1 unreadable: no update item in its %2 bytes")
                                           .arg(feedName, QString::number(response.body.size())));
    co_return items;
}

} // namespace Quillmarten
