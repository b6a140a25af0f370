/*
 * A plain value for one HTTP answer, with helpers that build compact JSON replies.
 */
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>

namespace Quillmarten::LocalBackend {

// One answer of the local backend, written to the socket as is.
struct HttpReply
{
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    // Further header lines as name and value pairs, in order. json() leaves them empty.
    QList<QPair<QByteArray, QByteArray>> headers;

    static HttpReply json(int status, const QJsonDocument &document)
    {
        // The document is written compactly, with a UTF-8 charset in the content type.
        return {status,
                QByteArrayLiteral("application/json; charset=utf-8"),
                document.toJson(QJsonDocument::Compact),
                {}};
    }
    static HttpReply json(int status, const QJsonObject &object)
    {
        return json(status, QJsonDocument(object));
    }

    bool operator==(const HttpReply &) const = default;
};

} // namespace Quillmarten::LocalBackend
