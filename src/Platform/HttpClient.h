#pragma once

#include "Platform/CancellationToken.h"
#include "Platform/Error.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QUrl>

#include <chrono>
#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace Quillmarten {

using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

// The first header of that name, compared without regard to case; empty when absent.
QByteArray headerValue(const HttpHeaders &headers, QByteArrayView name);

struct HttpResponse
{
    int status = 0;
    HttpHeaders headers;
    QByteArray body;

    QByteArray header(QByteArrayView name) const { return headerValue(headers, name); }
    bool isSuccess() const { return status >= 200 && status <= 299; }

    bool operator==(const HttpResponse &) const = default;
};

struct HttpRequest
{
    QByteArray method = QByteArrayLiteral("GET");
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    // None: the client's default transfer timeout. It counts silence only, so an answer that
    // trickles in never reaches it.
    std::optional<std::chrono::milliseconds> timeout;
    // The longest the whole exchange may take, however steadily the answer arrives; past it the
    // request fails with "network.timeout". None: the client's default deadline.
    std::optional<std::chrono::milliseconds> deadline;
    // Setting it aborts the request; the request then fails with "network.cancelled".
    CancellationToken cancellation;
    // A longer answer is abandoned as soon as it shows and fails with "network.tooLarge".
    std::optional<qint64> maxBodyBytes;
};

struct HttpOptions
{
    HttpHeaders headers;
    std::optional<std::chrono::milliseconds> timeout;
    std::optional<std::chrono::milliseconds> deadline;
    // Hand back any HTTP answer instead of failing on a status outside 200 to 299.
    bool acceptAnyStatus = false;
    CancellationToken cancellation;
    std::optional<qint64> maxBodyBytes;
};

// URL loading. Redirects are followed only within the request's origin (scheme, host and port),
// so a body or a credential never reaches another host; a redirect elsewhere fails with
// "network.redirectRefused". The helpers fail with a NetworkError when no answer arrives (the message is a
// sentence for the user) and, unless asked for the raw answer, when the status is not 2xx.
// Subclasses provide the transport; tests substitute their own.
class HttpClient
{
public:
    virtual ~HttpClient();

    // Overloads instead of defaulted options: GCC 12 destroys a temporary that is created inside a
    // co_await expression twice (a default argument such as `HttpOptions options = {}`, a braced
    // `HttpOptions{}`, or a lambda whose captures have destructors), which released the
    // cancellation token's state twice. Awaitable functions therefore take no defaulted class-type
    // parameters, and callers name such objects in a variable before the co_await.
    QCoro::Task<HttpResponse> get(QUrl url);
    QCoro::Task<HttpResponse> get(QUrl url, HttpOptions options);
    QCoro::Task<HttpResponse> post(QUrl url, QByteArray body);
    QCoro::Task<HttpResponse> post(QUrl url, QByteArray body, HttpOptions options);
    QCoro::Task<HttpResponse> patch(QUrl url, QByteArray body);
    QCoro::Task<HttpResponse> patch(QUrl url, QByteArray body, HttpOptions options);
    QCoro::Task<HttpResponse> send(HttpRequest request, bool acceptAnyStatus = false);

    // One exchange: the answer whatever its status, or a NetworkError when none arrived.
    virtual QCoro::Task<HttpResponse> perform(HttpRequest request) = 0;

    // The process-wide client over the shared network access manager.
    static std::shared_ptr<HttpClient> shared();

    // The failure for an answer whose status is not 2xx.
    static NetworkError statusError(int status);
    // The failure for an answer longer than the request allowed.
    static NetworkError tooLargeError();
};

// The live transport: one QNetworkAccessManager for every request.
class NetworkHttpClient : public HttpClient
{
public:
    static constexpr std::chrono::milliseconds defaultTransferTimeout{60'000};
    static constexpr std::chrono::milliseconds defaultDeadline{120'000};

    // Uses the shared manager when given none; the manager must outlive the client.
    explicit NetworkHttpClient(QNetworkAccessManager *manager = nullptr);

    std::chrono::milliseconds defaultTimeout() const { return m_defaultTimeout; }
    void setDefaultTimeout(std::chrono::milliseconds timeout) { m_defaultTimeout = timeout; }
    // No request runs longer than this, whatever deadline it asks for; tests shorten it to
    // reach the deadlines of the clients built on this one without waiting for them.
    std::optional<std::chrono::milliseconds> deadlineLimit() const { return m_deadlineLimit; }
    void setDeadlineLimit(std::optional<std::chrono::milliseconds> limit) { m_deadlineLimit = limit; }

    QCoro::Task<HttpResponse> perform(HttpRequest request) override;

    // Lives on the thread that first asks for it: the main thread.
    static QNetworkAccessManager &sharedManager();

private:
    QNetworkAccessManager *m_manager;
    std::chrono::milliseconds m_defaultTimeout = defaultTransferTimeout;
    std::optional<std::chrono::milliseconds> m_deadlineLimit;
};

} // namespace Quillmarten
