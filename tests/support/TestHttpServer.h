#pragma once

#include "Platform/HttpClient.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

#include <chrono>
#include <optional>

class QTcpSocket;

namespace Quillmarten {

// A minimal HTTP/1.1 server on 127.0.0.1 with a free port, answering canned replies by path and
// recording every request it receives. One request per connection.
class TestHttpServer : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray method;
        QByteArray target; // path and query as sent
        HttpHeaders headers;
        QByteArray body;

        QByteArray header(QByteArrayView name) const { return headerValue(headers, name); }
    };

    struct Reply
    {
        int status = 200;
        HttpHeaders headers;
        QByteArray body;
        // Never answer (time-outs, cancellation).
        bool hang = false;
        // Announce the whole body but send only this many bytes of it, then close.
        qsizetype truncateAfter = -1;
        // Without a Content-Length the body ends when the connection closes.
        bool announceLength = true;
        // Leave the connection open after the bytes sent, as a stalled transfer does.
        bool keepOpen = false;
        // Send the body one byte at a time, this far apart: a transfer that never falls silent
        // long enough for a time-out.
        std::optional<std::chrono::milliseconds> trickleEvery = std::nullopt;

        // Sends the request on to target (a relative target stays on this server).
        static Reply redirectTo(const QUrl &target, int status = 307)
        {
            return {status, {{QByteArrayLiteral("Location"), target.toEncoded()}}, {}};
        }

        // Answers 200 with body in the "deflate" content coding, which the client unpacks.
        static Reply deflated(const QByteArray &body);

        // Answers 200 with body, one byte every so often.
        static Reply trickling(QByteArray body,
                               std::chrono::milliseconds every = std::chrono::milliseconds(50))
        {
            Reply reply{200, {}, std::move(body)};
            reply.trickleEvery = every;
            return reply;
        }
    };

    // A deadline that a trickled body of thousands of bytes cannot meet, short enough to keep a
    // test of it quick.
    static constexpr std::chrono::milliseconds shortDeadline{400};

    explicit TestHttpServer(QObject *parent = nullptr);

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    QUrl url(const QString &pathAndQuery = QString()) const;

    // Paths are matched without the query; unknown paths get the default reply (404).
    void setReply(const QByteArray &path, Reply reply);
    void setDefaultReply(Reply reply) { m_defaultReply = std::move(reply); }

    const QList<Request> &requests() const { return m_requests; }

    // Stop listening so later connections are refused.
    void close() { m_server.close(); }

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Request &request);
    void trickle(QTcpSocket *socket, QByteArray body, std::chrono::milliseconds every);

    QTcpServer m_server;
    QHash<QByteArray, Reply> m_replies;
    Reply m_defaultReply{404, {}, QByteArrayLiteral("not found"), false, -1, true, false};
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<Request> m_requests;
};

} // namespace Quillmarten
