/*
 * Builds the App Store lookup address from a base URL and a country, fetches it through the HTTP
 * client with a size cap and a deadline, and hands the body to ITunesLookupParser. An unusable
 * base address yields none without any request being sent. countryCode derives the country from a
 * locale.
 */
#include "Updates/LiveITunesLookupClient.h"

#include "Platform/BackendConfig.h"
#include "Platform/HttpClient.h"
#include "Platform/UrlPath.h"
#include "Updates/ITunesLookupParser.h"

namespace Quillmarten {

// The defaults are resolved once, here: a null client becomes the shared client, and an absent
// address becomes the deployment setting.
LiveITunesLookupClient::LiveITunesLookupClient(QString country, std::optional<QUrl> serviceURL,
                                               std::shared_ptr<HttpClient> http)
    : m_country(std::move(country))
    , m_serviceURL(serviceURL ? std::move(*serviceURL) : BackendConfig::shared().appStoreLookupURL)
    , m_http(http ? std::move(http) : HttpClient::shared())
{}

std::optional<QUrl> LiveITunesLookupClient::lookupURL(const QString &bundleId) const
{
    // A base address without a host, such as a bare path, is rejected before any request is made.
    if (!m_serviceURL.isValid() || m_serviceURL.host().isEmpty())
        return std::nullopt;
    QUrl url = urlByAppendingPath(m_serviceURL, u"/lookup");
    // Encoded by hand: a query item would keep "+" as it is, which the service reads as a space.
    const QByteArray query =
        "bundleId=" + QUrl::toPercentEncoding(bundleId) + "&country=" + QUrl::toPercentEncoding(m_country);
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

QCoro::Task<std::optional<ITunesLookupResult>> LiveITunesLookupClient::lookup(QString bundleId,
                                                                              CancellationToken cancellation)
{
    const std::optional<QUrl> url = lookupURL(bundleId);
    if (!url)
        co_return std::nullopt;
    HttpOptions options;
    options.cancellation = std::move(cancellation);
    options.maxBodyBytes = maxAnswerBytes;
    options.deadline = lookupDeadline;
    const std::shared_ptr<HttpClient> http = m_http;
    // A failure, of the download or of the answer's shape, is the caller's to log.
    const HttpResponse response = co_await http->get(*url, std::move(options));
    co_return ITunesLookupParser::parse(response.body, bundleId);
}

QString LiveITunesLookupClient::countryCode(const QLocale &locale)
{
    if (locale.territory() == QLocale::AnyTerritory)
        return QStringLiteral("us");
    // The territory's two-letter code is lowered, so a locale for Germany gives "de".
    return QLocale::territoryToCode(locale.territory()).toLower();
}

} // namespace Quillmarten
