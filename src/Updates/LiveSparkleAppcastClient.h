#pragma once

#include "Updates/SparkleAppcastClient.h"

#include <memory>

namespace Quillmarten {

class HttpClient;

class LiveSparkleAppcastClient : public SparkleAppcastClient
{
public:
    // Feeds are small documents; anything longer is refused rather than held in memory.
    static constexpr qint64 maxFeedBytes = 8 * 1024 * 1024;

    explicit LiveSparkleAppcastClient(std::shared_ptr<HttpClient> http = nullptr);

    // Fails with a NetworkError also when the answer's status is not 2xx (an error page is no
    // feed) or the body is longer than maxFeedBytes.
    QCoro::Task<QList<AppcastItem>> fetchItems(QUrl feedURL, CancellationToken cancellation) override;

private:
    std::shared_ptr<HttpClient> m_http;
};

} // namespace Quillmarten
