#pragma once

#include "localbackend/AuthStore.h"
#include "localbackend/Bucket.h"
#include "localbackend/DatabaseRules.h"
#include "localbackend/DatabaseTree.h"
#include "localbackend/HttpReply.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QUrlQuery>

#include <chrono>
#include <optional>

class QTcpSocket;

namespace Quillmarten::LocalBackend {

// The local stand-in for the hosted services, on one HTTP port of 127.0.0.1: the realtime
// database's REST form, password sign-in and token refresh, the storage bucket's form upload,
// the App Store lookup, static files, and a few controls for tests under "/_test/".
class Server : public QAbstractHttpServer
{
    Q_OBJECT

public:
    struct Options
    {
        QJsonObject seed;
        // The database rules document: who may read and write where, and which queries by a
        // child are served. Empty: nothing may be read or written. A seed's "rules" entry takes
        // its place.
        QJsonObject rules;
        QString staticDirectory; // empty: no static files
        std::chrono::seconds tokenLifetime{3600};
    };

    // Larger request bodies are refused.
    static constexpr qsizetype maxBodySize = 16 * 1024 * 1024;
    static constexpr auto defaultApiKey = "local-api-key";

    explicit Server(QObject *parent = nullptr);
    ~Server() override;

    // Loads the seed; returns an error text when it cannot be used (nothing then changes).
    QString configure(const Options &options);

    // Listens on 127.0.0.1 (port 0: any free port); returns the port, or 0 on failure.
    quint16 listenLocal(quint16 port);

    struct Request
    {
        QHttpServerRequest::Method method = QHttpServerRequest::Method::Unknown;
        QString path; // decoded, starts with "/"
        QUrlQuery query;
        QByteArray host;
        QByteArray contentType;
        QByteArray body;
    };

    // The request as routing sees it; none when its path is refused before routing. Public, as
    // is `route`, so that requests can be driven without a socket.
    static std::optional<Request> readRequest(QHttpServerRequest::Method method, const QUrl &url,
                                              QByteArray host, QByteArray contentType, QByteArray body);
    // The answer to a request outside "/_test/", before any delay.
    HttpReply route(const Request &request);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct LookupAnswer
    {
        QString bundleId;
        QString country; // empty: any country
        QJsonArray results;
    };

    struct Counter
    {
        qint64 inFlight = 0;
        qint64 maxInFlight = 0;
        qint64 requests = 0;
    };

    HttpReply database(const Request &request);
    // `uid`: the user of the request's ID token; none when it carries none.
    HttpReply readDatabase(const Request &request, const QStringList &path,
                           const std::optional<QString> &uid);
    HttpReply writeDatabase(const Request &request, const QStringList &path,
                            const std::optional<QString> &uid);
    HttpReply lookup(const Request &request) const;
    // The seeded results for `bundleId` in `country` (lower case); empty when none is seeded.
    QJsonArray lookupResults(const QString &bundleId, const QString &country) const;
    HttpReply staticFile(const Request &request) const;
    HttpReply testControl(const Request &request);

    void countStart(const QStringList &prefixes);
    void countEnd(const QStringList &prefixes);
    void send(QTcpSocket *socket, const HttpReply &reply);

    DatabaseTree m_tree;
    DatabaseRules m_rules;
    AuthStore m_auth;
    Bucket m_bucket;
    QList<QStringList> m_readOnlyPaths;
    QList<LookupAnswer> m_lookupAnswers;
    QString m_staticDirectory;

    QMap<QString, int> m_delays;         // path prefix -> milliseconds
    QMap<QString, HttpReply> m_failures; // path prefix -> the answer given instead
    QHash<QString, Counter> m_counters;  // path prefix -> requests seen
};

} // namespace Quillmarten::LocalBackend
