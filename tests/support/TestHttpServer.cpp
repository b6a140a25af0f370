/*
 * Serves canned HTTP replies on a loopback port and records each request. Every accepted socket
 * gets a byte buffer in m_buffers. onReadyRead adds to that buffer until the header terminator and
 * the announced Content-Length body have arrived, then parses a Request, appends it to m_requests
 * and hands it to answer. answer picks the Reply registered for the target's path, or the default,
 * and writes the whole response at once, or writes the head and leaves the body to trickle's
 * timer. The buffer entry and the socket are dropped when the peer disconnects.
 */
#include "TestHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

namespace Quillmarten {

TestHttpServer::TestHttpServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &TestHttpServer::onNewConnection);
    // Port 0 lets the system choose a free port, which port() reads back. If listening fails,
    // port() is 0, so url() points nowhere useful; isListening() tells which case applies.
    m_server.listen(QHostAddress::LocalHost, 0);
}

QUrl TestHttpServer::url(const QString &pathAndQuery) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(pathAndQuery));
}

TestHttpServer::Reply TestHttpServer::Reply::deflated(const QByteArray &body)
{
    // A zlib stream, which qCompress gives after the length it puts in front.
    return {200,
            {{QByteArrayLiteral("Content-Encoding"), QByteArrayLiteral("deflate")}},
            qCompress(body, 9).mid(4)};
}

void TestHttpServer::setReply(const QByteArray &path, Reply reply)
{
    // QHash::insert replaces any reply set earlier for the same path.
    m_replies.insert(path, std::move(reply));
}

void TestHttpServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void TestHttpServer::onReadyRead(QTcpSocket *socket)
{
    // operator[] creates an empty buffer on the first read from a socket. The reference lets later
    // reads extend it in place.
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    // The headers are not complete yet. The bytes stay in the buffer and the next readyRead tries
    // again.
    if (headerEnd < 0)
        return;

    Request request;
    // Splitting on '\n' leaves a '\r' at the end of each line, which the trimmed() calls below
    // remove.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    qsizetype contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = lines[i].left(colon).trimmed();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("content-length", Qt::CaseInsensitive) == 0)
            contentLength = value.toLongLong();
    }
    // With headerEnd 100 and Content-Length 10, at least 114 bytes must be buffered (4 for the
    // blank line); with fewer, parsing waits for more data.
    if (buffer.size() < headerEnd + 4 + contentLength)
        return;
    request.body = buffer.mid(headerEnd + 4, contentLength);
    buffer.clear();
    m_requests.append(request);
    answer(socket, request);
}

void TestHttpServer::answer(QTcpSocket *socket, const Request &request)
{
    QByteArray path = request.target;
    if (const qsizetype query = path.indexOf('?'); query >= 0)
        path.truncate(query);
    // The lookup ignores the query, so /feed?a and /feed?b get the same reply.
    const Reply reply = m_replies.value(path, m_defaultReply);
    if (reply.hang)
        return;

    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(reply.status) + " Canned\r\n";
    // Content-Length counts the whole body even when truncateAfter cuts what is sent, so the
    // client sees a transfer that ends short.
    if (reply.announceLength)
        bytes += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    bytes += "Connection: close\r\n";
    for (const auto &[name, value] : reply.headers)
        bytes += name + ": " + value + "\r\n";
    bytes += "\r\n";
    // truncateAfter -1 sends the whole body; 3 with a 10-byte body sends 3 bytes.
    const QByteArray body = reply.truncateAfter >= 0 ? reply.body.left(reply.truncateAfter) : reply.body;
    // A trickled body closes the connection itself after the last byte, so keepOpen is not
    // consulted on this path.
    if (reply.trickleEvery) {
        socket->write(bytes);
        trickle(socket, body, *reply.trickleEvery);
        return;
    }
    socket->write(bytes + body);
    if (!reply.keepOpen)
        socket->disconnectFromHost();
}

void TestHttpServer::trickle(QTcpSocket *socket, QByteArray body, std::chrono::milliseconds every)
{
    // Parented to the socket, so the timer dies with it. Using socket as the connection context
    // also stops the lambda once the socket is gone.
    auto *timer = new QTimer(socket);
    timer->setInterval(every);
    connect(timer, &QTimer::timeout, socket, [socket, timer, body, sent = qsizetype(0)]() mutable {
        if (sent < body.size()) {
            // One byte per tick: 1000 bytes at 50 ms apart take 50 s, and the close comes one tick
            // later.
            socket->write(body.mid(sent++, 1));
            return;
        }
        timer->stop();
        socket->disconnectFromHost();
    });
    timer->start();
}

} // namespace Quillmarten
