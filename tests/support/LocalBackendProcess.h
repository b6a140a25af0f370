#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <memory>

class QProcess;
class QTemporaryDir;

namespace Quillmarten {

// One JSON value of any kind (also a single text, number or null); undefined when the bytes
// are not JSON.
QJsonValue parseJsonValue(const QByteArray &bytes);
// A JSON value written in a test's source; a typo there stops the test program at once.
QJsonValue json(const char *text);

// Runs the local backend executable for a test: on a free port of 127.0.0.1, seeded from the
// given JSON, stopped when this object goes away.
class LocalBackendProcess final
{
public:
    struct Options
    {
        QJsonObject seed;             // written to a temporary seed file
        QString staticDirectory;      // empty: no static files
        int tokenLifetimeSeconds = 0; // 0: the backend's default (3600)
        quint16 port = 0;             // 0: a free one
    };

    // The answer of one synchronous exchange with the backend.
    struct Reply
    {
        int status = 0; // 0: no HTTP answer arrived
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;

        QByteArray header(const QByteArray &name) const;
        QJsonValue json() const { return parseJsonValue(body); }
    };

    // Starts the backend and waits (at most ten seconds) until it reports its port.
    explicit LocalBackendProcess(const Options &options);
    LocalBackendProcess();
    ~LocalBackendProcess();
    LocalBackendProcess(const LocalBackendProcess &) = delete;
    LocalBackendProcess &operator=(const LocalBackendProcess &) = delete;

    bool isRunning() const;
    // Why the backend did not start, with what it wrote to its error output.
    QString errorString() const { return m_error; }

    quint16 port() const { return m_port; }
    QUrl baseUrl() const;
    // `pathAndQuery` starts with "/"; characters a URL cannot hold as such are encoded.
    QUrl url(const QString &pathAndQuery) const;
    // The API key the authentication endpoints expect.
    QString apiKey() const;

    // One request through a QNetworkAccessManager, waited for (at most ten seconds).
    Reply send(const QByteArray &verb, const QString &pathAndQuery, const QByteArray &body = {},
               const QByteArray &contentType = QByteArrayLiteral("application/json")) const;
    Reply get(const QString &pathAndQuery) const { return send(QByteArrayLiteral("GET"), pathAndQuery); }
    // Signs in with e-mail and password; the ID token, or empty when the backend refused.
    QString signIn(const QString &email, const QString &password) const;

    // A port of 127.0.0.1 that was free a moment ago, for data that must name the backend's
    // address before it starts.
    static quint16 freePort();
    // The built executable: from the build's definition, else below $QUILLMARTEN_BINARY_DIR.
    static QString executablePath();
    // A seed account whose password is stored salted and hashed, as the backend expects.
    static QJsonObject account(const QString &uid, const QString &email, const QString &password);

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QProcess> m_process;
    QJsonObject m_seed;
    quint16 m_port = 0;
    QString m_error;
};

} // namespace Quillmarten

// Lets QCOMPARE print JSON values (found by argument-dependent lookup).
char *toString(const QJsonValue &value);
