#include "Updates/LiveSparkleAppcastClient.h"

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
    const HttpResponse response = co_await http->get(std::move(feedURL), std::move(options));
    co_return AppcastXMLParser::parse(response.body);
}

} // namespace Quillmarten
