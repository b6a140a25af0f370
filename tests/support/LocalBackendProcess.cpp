#include "LocalBackendProcess.h"

#include "localbackend/AuthStore.h"
#include "localbackend/Server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

namespace Quillmarten {

namespace {

// One ten-second bound, shared by the start, the port line, each request and the wait at teardown.
constexpr int waitMs = 10000;

} // namespace

QByteArray LocalBackendProcess::Reply::header(const QByteArray &name) const
{
    // Header names compare case-insensitively and the first matching pair wins; with no match the
    // result is an empty array.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QJsonValue parseJsonValue(const QByteArray &bytes)
{
    // Wrapped in a list, so that single values (texts, numbers, null) parse too.
    QJsonParseError error;
    // For example, the bytes 42 become [42], an array of one number; empty input becomes [] and
    // fails the size check.
    const QJsonDocument document = QJsonDocument::fromJson('[' + bytes + ']', &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    return document.array().at(0);
}

QJsonValue json(const char *text)
{
    const QJsonValue value = parseJsonValue(QByteArray(text));
    if (value.isUndefined())
        qFatal("bad JSON in a test table: %s", text);
    return value;
}

QString LocalBackendProcess::executablePath()
{
#ifdef QUILLMARTEN_LOCALBACKEND_EXECUTABLE
    return QStringLiteral(QUILLMARTEN_LOCALBACKEND_EXECUTABLE);
#else
    return qEnvironmentVariable("QUILLMARTEN_BINARY_DIR") +
           QStringLiteral("/tools/localbackend/quillmarten-localbackend");
#endif
}

QJsonObject LocalBackendProcess::account(const QString &uid, const QString &email, const QString &password)
{
    return {{QStringLiteral("uid"), uid},
            {QStringLiteral("email"), email},
            {QStringLiteral("password"), LocalBackend::AuthStore::passwordRecord(password)}};
}

LocalBackendProcess::LocalBackendProcess(const Options &options)
    : m_folder(std::make_unique<QTemporaryDir>())
    , m_process(std::make_unique<QProcess>())
    , m_seed(options.seed)
{
    const QString seedPath = m_folder->filePath(QStringLiteral("seed.json"));
    QFile seedFile(seedPath);
    if (!m_folder->isValid() || !seedFile.open(QIODevice::WriteOnly) ||
        seedFile.write(QJsonDocument(options.seed).toJson()) < 0) {
        m_error = QStringLiteral("cannot write the seed file ") + seedPath;
        return;
    }
    seedFile.close();

    // A port of 0 is passed through as is; the port actually used is learned only from the
    // backend's output below.
    QStringList arguments{QStringLiteral("--port"), QString::number(options.port), QStringLiteral("--seed"),
                          seedPath, QStringLiteral("--watch-stdin")};
    if (!options.staticDirectory.isEmpty())
        arguments << QStringLiteral("--static") << options.staticDirectory;
    if (options.tokenLifetimeSeconds > 0)
        arguments << QStringLiteral("--token-lifetime") << QString::number(options.tokenLifetimeSeconds);

    m_process->start(executablePath(), arguments);
    if (!m_process->waitForStarted(waitMs)) {
        m_error = QStringLiteral("cannot start ") + executablePath() + QStringLiteral(": ") +
                  m_process->errorString();
        return;
    }

    static const QRegularExpression listening(QStringLiteral("^listening on 127\\.0\\.0\\.1:(\\d+)$"));
    const QDeadlineTimer deadline(waitMs);
    // Reads whole lines until the line matches or the deadline passes; a wait that gives up breaks
    // out to the error below.
    while (!deadline.hasExpired()) {
        if (!m_process->canReadLine() && !m_process->waitForReadyRead(int(deadline.remainingTime())))
            break;
        while (m_process->canReadLine()) {
            const auto match = listening.match(QString::fromUtf8(m_process->readLine()).trimmed());
            if (match.hasMatch()) {
                m_port = quint16(match.captured(1).toUInt());
                return;
            }
        }
    }
    m_error = QStringLiteral("the backend did not report its port: ") +
              QString::fromUtf8(m_process->readAllStandardError()).trimmed();
}

quint16 LocalBackendProcess::freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

LocalBackendProcess::LocalBackendProcess()
    : LocalBackendProcess(Options{})
{}

LocalBackendProcess::~LocalBackendProcess()
{
    // Killed without a grace period, then waited for within the bound before m_process is
    // destroyed.
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(waitMs);
    }
}

bool LocalBackendProcess::isRunning() const
{
    // Both are needed: a started process that never reported a port keeps m_port at 0.
    return m_port != 0 && m_process->state() == QProcess::Running;
}

QUrl LocalBackendProcess::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:") + QString::number(m_port));
}

QUrl LocalBackendProcess::url(const QString &pathAndQuery) const
{
    return QUrl(baseUrl().toString() + pathAndQuery);
}

QString LocalBackendProcess::apiKey() const
{
    // A seed whose apiKey is missing or not a text falls back to the server's built-in default
    // key.
    return m_seed.value(QStringLiteral("apiKey"))
        .toString(QString::fromLatin1(LocalBackend::Server::defaultApiKey));
}

LocalBackendProcess::Reply LocalBackendProcess::send(const QByteArray &verb, const QString &pathAndQuery,
                                                     const QByteArray &body,
                                                     const QByteArray &contentType) const
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url(pathAndQuery));
    // Content-Type is set only when there is a body, so bodiless requests such as get carry none.
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    QNetworkReply *reply = manager.sendCustomRequest(request, verb, body);

    // The loop ends when the reply finishes or the timer fires, whichever comes first; an already
    // finished reply skips the loop.
    QEventLoop loop;
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();

    Reply result;
    // A reply that timed out leaves status 0 with no body or headers.
    if (reply->isFinished()) {
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.body = reply->readAll();
        result.headers = reply->rawHeaderPairs();
    }
    // An unfinished request is cancelled before its reply object is deleted; the manager itself is
    // a local that ends on return.
    reply->abort();
    delete reply;
    return result;
}

QString LocalBackendProcess::signIn(const QString &email, const QString &password) const
{
    const QJsonObject request{{QStringLiteral("email"), email},
                              {QStringLiteral("password"), password},
                              {QStringLiteral("returnSecureToken"), true}};
    const Reply reply =
        send(QByteArrayLiteral("POST"), QStringLiteral("/v1/accounts:signInWithPassword?key=") + apiKey(),
             QJsonDocument(request).toJson());
    // Any status but 200 gives an empty text, and so does a 200 whose body has no text idToken.
    return reply.status == 200 ? reply.json()[QStringLiteral("idToken")].toString() : QString();
}

} // namespace Quillmarten

char *toString(const QJsonValue &value)
{
    // Wrapped in an array so that scalars serialise too; stripping the first and last bytes turns
    // [true] into true. QTest owns the copy.
    const QByteArray list = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return qstrdup(value.isUndefined() ? "undefined" : list.mid(1, list.size() - 2).constData());
}
