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
    try {
        const HttpResponse response = co_await http->get(std::move(feedURL), std::move(options));
        QList<AppcastItem> items = AppcastXMLParser::parse(response.body);
        if (items.isEmpty())
            AppLogger::inventory().error(QStringLiteral("feed %1 unreadable: no update item in its %2 bytes")
                                             .arg(feedName)
                                             .arg(response.body.size()));
        co_return items;
    } catch (const NetworkError &error) {
        if (error.code() == HttpClient::tooLargeError().code())
            AppLogger::inventory().error(
                QStringLiteral("feed %1 unreadable: %2").arg(feedName, QString::fromUtf8(error.what())));
        throw;
    }
}

} // namespace Quillmarten
