#include "Platform/AuthClient.h"

#include "Platform/AuthClientError.h"
#include "Platform/UrlPath.h"
#include "Platform/UserDefaults.h"

#include <QCoroFuture>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>

namespace Quillmarten {

namespace {

constexpr std::chrono::seconds defaultTokenLifetime{3600};

QString text(const QJsonObject &object, QLatin1StringView key)
{
    return object.value(key).toString();
}

// "expiresIn" comes as a decimal text; a number is taken as well.
std::chrono::seconds lifetime(const QJsonValue &value)
{
    bool ok = false;
    const qint64 seconds = value.isString() ? value.toString().toLongLong(&ok) : value.toInteger(-1);
    if (value.isString() && !ok)
        return defaultTokenLifetime;
    return seconds > 0 ? std::chrono::seconds(seconds) : defaultTokenLifetime;
}

// `carried`: the secrets the request sent, which a refusal may quote back.
QJsonObject answerObject(const HttpResponse &response, const QStringList &carried)
{
    if (!response.isSuccess())
        throw AuthClientError::fromResponse(response.status, response.body, carried);
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    if (!document.isObject())
        throw AuthClientError::unreadableAnswer();
    return document.object();
}

HttpOptions options(QByteArray contentType)
{
    HttpOptions options;
    options.headers = {{QByteArrayLiteral("Content-Type"), std::move(contentType)}};
    // Refusals carry the reason in their body.
    options.acceptAnyStatus = true;
    options.maxBodyBytes = AuthClient::maxReplyBytes;
    options.deadline = AuthClient::requestDeadline;
    return options;
}

} // namespace

AuthClient::AuthClient(Endpoints endpoints, std::shared_ptr<HttpClient> http,
                       std::shared_ptr<SecretStore> secrets, UserDefaults *defaults,
                       std::shared_ptr<const Clock> clock, QObject *parent)
    : QObject(parent)
    , m_endpoints(std::move(endpoints))
    , m_http(std::move(http))
    , m_secrets(std::move(secrets))
    , m_defaults(defaults)
    , m_clock(std::move(clock))
    , m_apiKey(m_endpoints.apiKey)
{
    restore();
}

AuthClient::~AuthClient() = default;

std::optional<AuthUser> AuthClient::currentUser() const
{
    if (!m_session)
        return std::nullopt;
    return m_session->user;
}

QMetaObject::Connection AuthClient::addStateListener(QObject *context, StateListener listener)
{
    if (m_stateKnown) {
        QMetaObject::invokeMethod(
            context,
            [self = QPointer<AuthClient>(this), listener] {
                if (self)
                    listener(self->currentUser());
            },
            Qt::QueuedConnection);
    }
    return connect(this, &AuthClient::stateChanged, context, std::move(listener));
}

void AuthClient::removeStateListener(const QMetaObject::Connection &handle)
{
    disconnect(handle);
}

QUrl AuthClient::endpoint(const QUrl &base) const
{
    return urlByAddingQueryItems(base, {{QStringLiteral("key"), m_endpoints.apiKey}});
}

QCoro::Task<AuthUser> AuthClient::signIn(QString email, QString password)
{
    m_triedEmail = SecretInUse(email);
    const QJsonObject request{{QStringLiteral("email"), email},
                              {QStringLiteral("password"), password},
                              {QStringLiteral("returnSecureToken"), true}};
    const QPointer<AuthClient> self(this);
    const auto http = m_http;
    const QString apiKey = m_endpoints.apiKey;
    const HttpResponse response = co_await http->post(endpoint(m_endpoints.signInURL),
                                                      QJsonDocument(request).toJson(QJsonDocument::Compact),
                                                      options(QByteArrayLiteral("application/json")));
    // A refusal may quote the request back, and its text is shown in the sign-in sheet.
    const QJsonObject answer = answerObject(response, {email, password, apiKey});
    if (!self)
        throw AuthClientError(QStringLiteral("auth.cancelled"), QStringLiteral("The sign-in was cancelled."));
    Session session;
    session.user.uid = text(answer, QLatin1StringView("localId"));
    session.user.email =
        answer.contains(QLatin1StringView("email")) ? text(answer, QLatin1StringView("email")) : email;
    session.idToken = text(answer, QLatin1StringView("idToken"));
    session.refreshToken = text(answer, QLatin1StringView("refreshToken"));
    if (session.user.uid.isEmpty() || session.idToken.isEmpty() || session.refreshToken.isEmpty())
        throw AuthClientError::unreadableAnswer();
    session.idTokenExpiry =
        m_clock->now().addSecs(lifetime(answer.value(QLatin1StringView("expiresIn"))).count());

    const AuthUser user = session.user;
    m_stateKnown = true;
    // Whatever the secret store held before is not this sign-in; it becomes the remembered one
    // once it is stored.
    setRemembered(false);
    ++m_storedVersion;
    setSession(std::move(session));
    persist();
    co_return user;
}

void AuthClient::signOut()
{
    // The flag goes first: from here on nothing restores this sign-in, whatever the secret
    // store does with its removal.
    setRemembered(false);
    ++m_storedVersion;
    setSession(std::nullopt);
    persist();
}

void AuthClient::setSession(std::optional<Session> session)
{
    m_session = std::move(session);
    m_sessionSecrets = {};
    if (m_session) {
        m_sessionSecrets.email = SecretInUse(m_session->user.email);
        m_sessionSecrets.idToken = SecretInUse(m_session->idToken);
        m_sessionSecrets.refreshToken = SecretInUse(m_session->refreshToken);
    }
    ++m_sessionGeneration;
    // Whoever waits for the old sign-in's renewal keeps waiting for it; the new sign-in renews
    // its own token.
    m_renewal.reset();
    Q_EMIT stateChanged(currentUser());
}

void AuthClient::setRemembered(bool remembered)
{
    if (!m_defaults)
        return;
    if (remembered)
        m_defaults->setValue(rememberedSessionKey.toString(), true);
    else
        m_defaults->remove(rememberedSessionKey.toString());
}

QCoro::Task<void> AuthClient::restore()
{
    const QPointer<AuthClient> self(this);
    const quint64 generation = m_sessionGeneration;
    std::optional<Session> restored;
    if (m_defaults && m_defaults->boolValue(rememberedSessionKey.toString()).value_or(false)) {
        const auto secrets = m_secrets;
        const std::optional<QByteArray> stored = co_await secrets->read(sessionSecretKey.toString());
        if (!self)
            co_return;
        const QJsonObject object = QJsonDocument::fromJson(stored.value_or(QByteArray())).object();
        Session session;
        session.user.uid = text(object, QLatin1StringView("uid"));
        session.user.email = text(object, QLatin1StringView("email"));
        session.refreshToken = text(object, QLatin1StringView("refreshToken"));
        if (!session.user.uid.isEmpty() && !session.refreshToken.isEmpty())
            restored = std::move(session);
        else if (stored)
            setRemembered(false); // unusable: never try it again
    }
    const bool wasKnown = std::exchange(m_stateKnown, true);
    // A sign-in or sign-out that came first has told the listeners already and wins.
    if (wasKnown || generation != m_sessionGeneration)
        co_return;
    if (restored) {
        setSession(std::move(restored));
    } else {
        Q_EMIT stateChanged(std::nullopt);
    }
}

QCoro::Task<void> AuthClient::persist()
{
    if (m_persisting)
        co_return;
    m_persisting = true;
    const QPointer<AuthClient> self(this);
    const auto secrets = m_secrets;
    while (m_persistedVersion != m_storedVersion) {
        const quint64 version = m_storedVersion;
        bool stored = false;
        if (m_session) {
            const QJsonObject object{{QStringLiteral("uid"), m_session->user.uid},
                                     {QStringLiteral("email"), m_session->user.email},
                                     {QStringLiteral("refreshToken"), m_session->refreshToken}};
            stored = co_await secrets->write(sessionSecretKey.toString(),
                                             QJsonDocument(object).toJson(QJsonDocument::Compact));
        } else {
            co_await secrets->remove(sessionSecretKey.toString());
        }
        if (!self)
            co_return;
        // Remembered only once the secret store holds exactly this sign-in.
        if (stored && version == m_storedVersion)
            setRemembered(true);
        m_persistedVersion = version;
    }
    m_persisting = false;
}

QCoro::Task<std::optional<QString>> AuthClient::idToken(bool forceRefresh)
{
    if (!m_session)
        co_return std::nullopt;
    if (!forceRefresh && !m_session->idToken.isEmpty() &&
        m_clock->now().addSecs(refreshMargin.count()) < m_session->idTokenExpiry)
        co_return std::optional<QString>(m_session->idToken); // a plain member would be moved out

    // Taken before the renewal starts: one that needs no waiting has ended and gone by its return.
    QFuture<QString> renewal;
    if (m_renewal) {
        renewal = *m_renewal;
    } else {
        auto promise = std::make_shared<QPromise<QString>>();
        promise->start();
        renewal = promise->future();
        m_renewal = renewal;
        renew(std::move(promise));
    }
    const QString token = co_await renewal;
    co_return std::optional<QString>(token);
}

QCoro::Task<void> AuthClient::renew(std::shared_ptr<QPromise<QString>> promise)
{
    const QPointer<AuthClient> self(this);
    const quint64 generation = m_sessionGeneration;
    try {
        promise->addResult(co_await refresh());
    } catch (...) {
        promise->setException(std::current_exception());
    }
    // Cleared before the waiters resume, so that a token needed from then on is renewed anew. A
    // sign-in or sign-out meanwhile has cleared it already and may have begun its own.
    if (self && generation == m_sessionGeneration)
        m_renewal.reset();
    promise->finish();
}

QCoro::Task<QString> AuthClient::refresh()
{
    const QPointer<AuthClient> self(this);
    const quint64 generation = m_sessionGeneration;
    const QString refreshToken = m_session->refreshToken;
    const QString apiKey = m_endpoints.apiKey;
    const QByteArray form = formEncoded({{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                                         {QStringLiteral("refresh_token"), refreshToken}});
    const auto http = m_http;
    HttpResponse response;
    std::optional<Error> unanswered;
    try {
        response = co_await http->post(endpoint(m_endpoints.tokenURL), form,
                                       options(QByteArrayLiteral("application/x-www-form-urlencoded")));
    } catch (const Error &error) {
        unanswered = error;
    }
    // Signed out or in again meanwhile: whatever came back belongs to a sign-in that is gone, and
    // the request that waits must not go out with another sign-in's token, or with none.
    if (!self || generation != m_sessionGeneration)
        throw AuthClientError::signedOut();
    if (unanswered) {
        AuthClientError failure = AuthClientError::renewalFailed(*unanswered, 0);
        // While offline every request would log one; a missing connection is no news.
        if (unanswered->code() != u"network.unreachable")
            throw reported(std::move(failure));
        failure.setLogged();
        throw failure;
    }

    QJsonObject answer;
    try {
        answer = answerObject(response, {refreshToken, apiKey});
    } catch (const AuthClientError &error) {
        if (!error.endsSession())
            throw reported(AuthClientError::renewalFailed(error, error.httpStatus()));
        signOut();
        throw reported(error);
    }
    const QString idToken = text(answer, QLatin1StringView("id_token"));
    if (idToken.isEmpty())
        throw reported(AuthClientError::renewalFailed(AuthClientError::unreadableAnswer(), response.status));
    m_session->idToken = idToken;
    m_sessionSecrets.idToken = SecretInUse(idToken);
    m_session->idTokenExpiry =
        m_clock->now().addSecs(lifetime(answer.value(QLatin1StringView("expires_in"))).count());
    const QString renewedRefreshToken = text(answer, QLatin1StringView("refresh_token"));
    if (!renewedRefreshToken.isEmpty() && renewedRefreshToken != m_session->refreshToken) {
        m_session->refreshToken = renewedRefreshToken;
        m_sessionSecrets.refreshToken = SecretInUse(renewedRefreshToken);
        ++m_storedVersion;
        persist();
    }
    co_return idToken;
}

AuthClientError AuthClient::reported(AuthClientError failure)
{
    if (isSignalConnected(QMetaMethod::fromSignal(&AuthClient::renewalFailed)))
        failure.setLogged();
    Q_EMIT renewalFailed(QString::fromUtf8(failure.what()));
    return failure;
}

} // namespace Quillmarten
