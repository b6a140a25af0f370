#include "Platform/HttpClient.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>

#include <memory>

namespace Quillmarten {

namespace {

struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

HttpRequest makeRequest(QByteArray method, QUrl url, QByteArray body, const HttpOptions &options)
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.headers = options.headers;
    request.body = std::move(body);
    request.timeout = options.timeout;
    request.deadline = options.deadline;
    request.cancellation = options.cancellation;
    request.maxBodyBytes = options.maxBodyBytes;
    return request;
}

NetworkError cancelledError()
{
    return NetworkError(QStringLiteral("network.cancelled"), QStringLiteral("The request was cancelled."));
}

NetworkError timeoutError()
{
    return NetworkError(
        QStringLiteral("network.timeout"),
        QStringLiteral("The server took too long to respond. Check your connection and try again."));
}

// What the network layer holds of an answer before the main thread has taken it.
constexpr qint64 readBufferBytes = 1 << 20;

// The connection ended before the whole answer came.
NetworkError cutOffError()
{
    return NetworkError(QStringLiteral("network.incomplete"),
                        QStringLiteral("The server's answer was cut off."));
}

NetworkError transportError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::OperationCanceledError: // what the transfer timeout reports
    case QNetworkReply::TimeoutError:
        return timeoutError();
    case QNetworkReply::InsecureRedirectError:
        return NetworkError(QStringLiteral("network.redirectRefused"),
                            QStringLiteral("The server sent the request on to another address."));
    case QNetworkReply::TooManyRedirectsError: // a loop, or a chain longer than the manager follows
        return NetworkError(QStringLiteral("network.tooManyRedirects"),
                            QStringLiteral("The server sent the request on too many times."));
    case QNetworkReply::SslHandshakeFailedError:
        return NetworkError(QStringLiteral("network.secureConnection"),
                            QStringLiteral("Couldn't make a secure connection to the server."));
    default:
        return NetworkError(QStringLiteral("network.unreachable"),
                            QStringLiteral("Couldn't reach the server. Check your connection."));
    }
}

bool brokeOff(QNetworkReply::NetworkError error)
{
    // Connection and proxy errors; the HTTP-level codes (a status outside 2xx) start at 201.
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
           error == QNetworkReply::ProtocolFailure;
}

// The manager reports a body it could not unpack (a false Content-Encoding, or one that unpacks
// to far more than its size can explain) as unknown content, which it also says of a status of
// 400 or above it has no name for. Below 400 the body is the reason.
bool unpackingFailed(QNetworkReply::NetworkError error, int status)
{
    return error == QNetworkReply::UnknownContentError && status < 400;
}

// Whether a body the manager took as complete is shorter than the length the answer announced.
// The manager drops the header when it unpacks the body, whose own length is not known then.
// Some answers carry the length of a body they do not send.
bool shorterThanAnnounced(const QNetworkReply &reply, int status, qsizetype received)
{
    const QVariant announced = reply.header(QNetworkRequest::ContentLengthHeader);
    return announced.isValid() && status != 204 && status != 304 && received < announced.toLongLong();
}

} // namespace

QByteArray headerValue(const HttpHeaders &headers, QByteArrayView name)
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

HttpClient::~HttpClient() = default;

QCoro::Task<HttpResponse> HttpClient::get(QUrl url)
{
    return get(std::move(url), HttpOptions());
}

QCoro::Task<HttpResponse> HttpClient::get(QUrl url, HttpOptions options)
{
    HttpRequest request = makeRequest(QByteArrayLiteral("GET"), std::move(url), QByteArray(), options);
    co_return co_await send(std::move(request), options.acceptAnyStatus);
}

QCoro::Task<HttpResponse> HttpClient::post(QUrl url, QByteArray body)
{
    return post(std::move(url), std::move(body), HttpOptions());
}

QCoro::Task<HttpResponse> HttpClient::post(QUrl url, QByteArray body, HttpOptions options)
{
    HttpRequest request = makeRequest(QByteArrayLiteral("POST"), std::move(url), std::move(body), options);
    co_return co_await send(std::move(request), options.acceptAnyStatus);
}

QCoro::Task<HttpResponse> HttpClient::patch(QUrl url, QByteArray body)
{
    return patch(std::move(url), std::move(body), HttpOptions());
}

QCoro::Task<HttpResponse> HttpClient::patch(QUrl url, QByteArray body, HttpOptions options)
{
    HttpRequest request = makeRequest(QByteArrayLiteral("PATCH"), std::move(url), std::move(body), options);
    co_return co_await send(std::move(request), options.acceptAnyStatus);
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request, bool acceptAnyStatus)
{
    const std::optional<qint64> maxBodyBytes = request.maxBodyBytes;
    HttpResponse response = co_await perform(std::move(request));
    // Transports that cannot stop early still must not hand on an oversized answer.
    if (maxBodyBytes && response.body.size() > *maxBodyBytes)
        throw tooLargeError();
    if (!acceptAnyStatus && !response.isSuccess())
        throw statusError(response.status);
    co_return response;
}

std::shared_ptr<HttpClient> HttpClient::shared()
{
    static const std::shared_ptr<HttpClient> client = std::make_shared<NetworkHttpClient>();
    return client;
}

NetworkError HttpClient::statusError(int status)
{
    return NetworkError(QStringLiteral("network.httpStatus"),
                        QStringLiteral("The server couldn't complete the request (HTTP %1).").arg(status),
                        status);
}

NetworkError HttpClient::tooLargeError()
{
    return NetworkError(QStringLiteral("network.tooLarge"),
                        QStringLiteral("The server's answer is too large."));
}

NetworkHttpClient::NetworkHttpClient(QNetworkAccessManager *manager)
    : m_manager(manager ? manager : &sharedManager())
{}

QNetworkAccessManager &NetworkHttpClient::sharedManager()
{
    static QNetworkAccessManager *manager = new QNetworkAccessManager;
    return *manager;
}

QCoro::Task<HttpResponse> NetworkHttpClient::perform(HttpRequest request)
{
    const QString scheme = request.url.scheme();
    if (!request.url.isValid() || (scheme != u"http" && scheme != u"https")) {
        throw NetworkError(QStringLiteral("network.invalidAddress"),
                           QStringLiteral("The address of the request is not valid."));
    }
    if (request.cancellation.isCancelled())
        throw cancelledError();

    QNetworkRequest networkRequest(request.url);
    networkRequest.setTransferTimeout(int(request.timeout.value_or(m_defaultTimeout).count()));
    // Another host must never receive the body (a password) or the credential in the address; a
    // redirect to another origin ends the request before anything is sent there.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::SameOriginRedirectPolicy);
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);

    std::unique_ptr<QNetworkReply, DeleteLater> reply(
        request.method == "GET" && request.body.isEmpty()
            ? m_manager->get(networkRequest)
            : m_manager->sendCustomRequest(networkRequest, request.method, request.body));

    auto cancelledByCaller = std::make_shared<bool>(false);
    request.cancellation.onCancelled(reply.get(), [replyPointer = reply.get(), cancelledByCaller] {
        *cancelledByCaller = true;
        replyPointer->abort();
    });

    // The transfer timeout counts silence only: a server sending a byte now and then would hold
    // the request for ever.
    std::chrono::milliseconds deadline = request.deadline.value_or(defaultDeadline);
    if (m_deadlineLimit)
        deadline = std::min(deadline, *m_deadlineLimit);
    auto deadlinePassed = std::make_shared<bool>(false);
    QTimer::singleShot(deadline, reply.get(), [replyPointer = reply.get(), deadlinePassed] {
        *deadlinePassed = true;
        replyPointer->abort();
    });

    // The body is taken as it arrives, so that a large answer (the catalog) is copied out of the
    // network buffer piece by piece instead of in one long step on the main thread at its end.
    auto body = std::make_shared<QByteArray>();
    auto tooLarge = std::make_shared<bool>(false);
    const std::optional<qint64> limit = request.maxBodyBytes;
    // The announced length ends it as soon as the headers are in; a missing or false one when the
    // bytes received pass the limit. Progress reports come too seldom for this: a fast server
    // would fill the memory between two of them, and a stalled one would keep an oversized
    // answer open until the time-out.
    const auto take = [replyPointer = reply.get(), body, tooLarge, limit] {
        if (*tooLarge)
            return;
        const QVariant announced = replyPointer->header(QNetworkRequest::ContentLengthHeader);
        if (limit && ((announced.isValid() && announced.toLongLong() > *limit) ||
                      body->size() + replyPointer->bytesAvailable() > *limit)) {
            *tooLarge = true;
            body->clear();
            replyPointer->abort();
            return;
        }
        // Room for the whole answer at once, when its length is announced and within the limit.
        if (limit && body->isEmpty() && announced.isValid() && announced.toLongLong() > 0)
            body->reserve(qsizetype(announced.toLongLong()));
        // Straight into the body: a copy through a buffer of its own would cost the main thread a
        // second pass, and fresh pages, over every byte.
        const qint64 available = replyPointer->bytesAvailable();
        if (available <= 0)
            return;
        const qsizetype start = body->size();
        body->resize(start + qsizetype(available));
        const qint64 read = replyPointer->read(body->data() + start, available);
        body->resize(start + qsizetype(std::max<qint64>(read, 0)));
    };
    // A bounded buffer hands the answer over in pieces: a large answer that arrives while the
    // main thread is busy would otherwise come as one piece whose copy blocks the window.
    reply->setReadBufferSize(readBufferBytes);
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(), take);
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), take);

    co_await reply.get();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (*cancelledByCaller)
        throw cancelledError();
    if (*tooLarge)
        throw tooLargeError();
    if (*deadlinePassed)
        throw timeoutError();
    // An answer whose transfer broke off (time-out, closed connection) is no answer: its body
    // would be cut short.
    if (!status.isValid() || brokeOff(reply->error())) {
        // Closed before the answer began, the connection failed; after, it cut the answer off.
        if (status.isValid() && reply->error() == QNetworkReply::RemoteHostClosedError)
            throw cutOffError();
        throw transportError(reply->error());
    }
    if (unpackingFailed(reply->error(), status.toInt())) {
        throw NetworkError(QStringLiteral("network.undecodable"),
                           QStringLiteral("The server's answer is damaged or too large to unpack."));
    }

    HttpResponse response;
    response.status = status.toInt();
    response.headers = reply->rawHeaderPairs();
    take();
    // The manager has been seen to take a connection closed early for the end of an answer
    // (when it resends the request meanwhile); the announced length tells.
    if (shorterThanAnnounced(*reply, response.status, body->size()))
        throw cutOffError();
    response.body = std::move(*body);
    co_return response;
}

} // namespace Quillmarten
