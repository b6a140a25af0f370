/*
 * Sends every database operation through one private exchange, which builds the ".json" address
 * under the database root, adds the current ID token as the "auth" query item and sends the
 * request. read() and update() only turn a query or a set of values into query items and a body
 * for it. A refusal becomes a NetworkError carrying the service's "error" text, after
 * serverWords() has cut secrets from it, including the token this request carried. A 401 naming an
 * expired token is sent again exactly once, with a renewed token. newKey() sends nothing; it only
 * asks the key generator that was given the clock.
 */
#include "Platform/RealtimeDatabase.h"

#include "Platform/AuthClient.h"
#include "Platform/SecretInUse.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace Quillmarten {

namespace {

const QLatin1StringView expiredTokenReason("Auth token is expired");

// Query values are JSON: a child name or a text goes in quotes.
QString jsonQuoted(const QString &text)
{
    // Wrapping the text in a one-element array lets QJsonDocument do the quoting and escaping;
    // mid() then drops the brackets. For example, a"b becomes ["a\"b"], and then "a\"b".
    const QByteArray list = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(list.mid(1, list.size() - 2));
}

// The service's own words, as it wrote them.
QString refusalReason(const QByteArray &body)
{
    // A body that is not JSON, is not an object, or has no string "error" gives an empty reason.
    const QJsonValue error = QJsonDocument::fromJson(body).object().value(QStringLiteral("error"));
    return error.isString() ? error.toString() : QString();
}

NetworkError refusal(int status, const QString &reason)
{
    // Without the service's own words, the status alone decides the error.
    if (reason.isEmpty())
        return HttpClient::statusError(status);
    return NetworkError(status == 401 ? QStringLiteral("database.permissionDenied")
                                      : QStringLiteral("database.refused"),
                        reason, status);
}

} // namespace

RealtimeDatabase::RealtimeDatabase(QUrl databaseURL, std::shared_ptr<HttpClient> http,
                                   std::shared_ptr<AuthClient> auth, std::shared_ptr<const Clock> clock)
    : m_databaseURL(std::move(databaseURL))
    , m_http(std::move(http))
    , m_auth(std::move(auth))
    , m_keys(std::move(clock))
{}

// Splitting on "/" makes a leading, trailing or doubled slash an empty segment. An empty path is
// one empty segment and fails too; "a//b" and "/a" fail, "a/b" passes.
std::optional<QString> RealtimeDatabase::invalidPathReason(const QString &path)
{
    static constexpr QStringView forbidden = u".#$[]";
    const QStringList segments = path.split(u'/');
    for (const QString &segment : segments) {
        if (segment.isEmpty())
            return QStringLiteral("a part of it is empty");
        for (const QChar character : forbidden) {
            if (segment.contains(character))
                return QStringLiteral("a part of it holds \"%1\"").arg(character);
        }
    }
    return std::nullopt;
}

QJsonValue RealtimeDatabase::serverIncrement(qint64 amount)
{
    // serverIncrement(3) gives {".sv":{"increment":3}}.
    return QJsonObject{
        {QStringLiteral(".sv"), QJsonObject{{QStringLiteral("increment"), QJsonValue(amount)}}}};
}

QString RealtimeDatabase::newKey()
{
    return m_keys.next();
}

QCoro::Task<HttpResponse> RealtimeDatabase::exchange(QByteArray method, QString path, QueryItems items,
                                                     QByteArray body)
{
    // After the address is built, the loop touches no member, only these copies and the
    // parameters. The clients therefore stay alive for the whole exchange.
    const auto http = m_http;
    const auto auth = m_auth;
    // Path "a/b" gives root + "/a/b.json"; the empty path that update() passes gives "/.json", the
    // root itself.
    const QUrl location = urlByAppendingPath(m_databaseURL, QString(u'/' + path + u".json"));
    // `renewed` is false on the first pass and true on the single retry; the loop ends only by
    // co_return or throw.
    for (bool renewed = false;; renewed = true) {
        // The query is rebuilt from `items` each pass, so the retry does not also carry the token
        // that was refused.
        QueryItems query = items;
        std::optional<QString> token;
        if (auth)
            token = co_await auth->idToken(renewed);
        if (token)
            query.append({QStringLiteral("auth"), *token});

        HttpRequest request;
        request.method = method;
        request.url = urlByAddingQueryItems(location, query);
        request.body = body;
        request.maxBodyBytes = maxReplyBytes;
        request.deadline = requestDeadline;
        if (!body.isEmpty())
            request.headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}};
        const HttpResponse response = co_await http->send(std::move(request), true);
        if (response.isSuccess())
            co_return response;

        const QString reason = refusalReason(response.body);
        // The token ran out on the way, or the clocks disagree: renew it once and try again.
        if (!renewed && token && response.status == 401 && reason == expiredTokenReason)
            continue;
        // Shown to the user and logged; the service may quote the request, token and all. The
        // token is this request's, whatever sign-in is current by now.
        QStringList carried;
        if (token)
            carried.append(*token);
        throw refusal(response.status, serverWords(reason, carried));
    }
}

QCoro::Task<QJsonValue> RealtimeDatabase::read(QString path)
{
    return read(std::move(path), std::nullopt);
}

QCoro::Task<QJsonValue> RealtimeDatabase::read(QString path, std::optional<Query> query)
{
    QueryItems items;
    if (query) {
        // Each value is sent as JSON: orderBy "score" becomes "\"score\"", and equalTo is always
        // quoted, so it matches as a text. limitToLast goes bare, such as 5.
        items.append({QStringLiteral("orderBy"), jsonQuoted(query->orderBy)});
        if (query->equalTo)
            items.append({QStringLiteral("equalTo"), jsonQuoted(*query->equalTo)});
        if (query->limitToLast)
            items.append({QStringLiteral("limitToLast"), QString::number(*query->limitToLast)});
    }
    const HttpResponse response =
        co_await exchange(QByteArrayLiteral("GET"), std::move(path), items, QByteArray());
    // Wrapped in a list, so that a single text, number or null parses too.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson('[' + response.body + ']', &error);
    // An empty body becomes "[]" with no element and is refused. A body of "null" becomes [null]
    // and is read as null.
    if (error.error != QJsonParseError::NoError || document.array().size() != 1) {
        throw NetworkError(QStringLiteral("database.unreadableAnswer"),
                           QStringLiteral("The database sent an answer that could not be read."),
                           response.status);
    }
    co_return document.array().at(0);
}

QCoro::Task<void> RealtimeDatabase::update(QJsonObject values)
{
    // The root is the empty path; "silent" spares sending the written values back.
    QueryItems items;
    items.append({QStringLiteral("print"), QStringLiteral("silent")});
    // The reply is not needed; any failure is thrown by exchange() and passes on to the caller.
    co_await exchange(QByteArrayLiteral("PATCH"), QString(), std::move(items),
                      QJsonDocument(values).toJson(QJsonDocument::Compact));
}

} // namespace Quillmarten
