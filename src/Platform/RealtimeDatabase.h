#pragma once

#include "Platform/Clock.h"
#include "Platform/HttpClient.h"
#include "Platform/PushKeyGenerator.h"
#include "Platform/UrlPath.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace Quillmarten {

class AuthClient;

// The hosted realtime database over its REST form: one-time reads, the two queries the program
// makes, multi-path updates at the root, server increments and client-made child keys. The ID
// token of the signed-in user goes with every request; a request goes without one only while
// nobody is signed in.
//
// Failures are NetworkErrors: the transport's own, or a refusal of the service with the
// service's reason as the message ("database.permissionDenied" for a denied access,
// "database.refused" otherwise); a token that cannot be had throws the authentication client's
// AuthClientError, and the request is not sent. Nothing is cached and nothing is retried, except
// one renewal of an ID token the service calls expired.
class RealtimeDatabase
{
public:
    struct Query
    {
        QString orderBy;                // a child name, or "$priority"
        std::optional<QString> equalTo; // compared as a text
        std::optional<int> limitToLast;
    };

    // A longer reply is abandoned and fails with "network.tooLarge".
    static constexpr qint64 maxReplyBytes = 16 * 1024 * 1024;
    // However steadily an answer arrives, an exchange that takes longer has failed.
    static constexpr std::chrono::seconds requestDeadline{30};

    // `auth` may be null: requests then go without a token.
    RealtimeDatabase(QUrl databaseURL, std::shared_ptr<HttpClient> http, std::shared_ptr<AuthClient> auth,
                     std::shared_ptr<const Clock> clock = Clock::system());

    const QUrl &databaseURL() const { return m_databaseURL; }

    // The value at `path`, or the chosen children of a query as one object; null when the node
    // does not exist. `path` must be valid (see invalidPathReason()).
    // (No defaulted query: see HttpClient::get about awaitables and GCC 12.)
    QCoro::Task<QJsonValue> read(QString path);
    QCoro::Task<QJsonValue> read(QString path, std::optional<Query> query);
    // One multi-path update at the root: every key is a valid path, every value replaces the
    // node there; null removes it, serverIncrement() adds to it. Written whole or not at all.
    QCoro::Task<void> update(QJsonObject values);
    // A new child key: nothing is written or sent.
    QString newKey();

    // The marker that makes the service add `amount` to the number stored at its path.
    static QJsonValue serverIncrement(qint64 amount);
    // Why the service would not take `path`, or none: paths are "/"-separated segments, none of
    // them empty and none holding ".", "#", "$", "[" or "]".
    static std::optional<QString> invalidPathReason(const QString &path);

private:
    QCoro::Task<HttpResponse> exchange(QByteArray method, QString path, QueryItems items, QByteArray body);

    QUrl m_databaseURL;
    std::shared_ptr<HttpClient> m_http;
    std::shared_ptr<AuthClient> m_auth;
    PushKeyGenerator m_keys;
};

} // namespace Quillmarten
