#include "Backend/AuthService.h"

#include "Backend/AuthError.h"
#include "Logging/AppLogger.h"
#include "Platform/AuthClientError.h"

#include <QCoroFuture>
#include <QPointer>
#include <QPromise>

#include <exception>
#include <memory>

namespace Quillmarten {

namespace {

// A usable id or name: a non-empty text.
QString requireText(const std::optional<QJsonValue> &value)
{
    if (!value || !value->isString() || value->toString().isEmpty())
        throw AuthError::usernameUnavailable();
    return value->toString();
}

// Hands what `lookup` comes to, its user name or its failure, to every load that shares it.
QCoro::Task<void> fulfil(QCoro::Task<QString> lookup, std::shared_ptr<QPromise<QString>> promise)
{
    try {
        QString username = co_await std::move(lookup);
        promise->addResult(std::move(username));
    } catch (...) {
        promise->setException(std::current_exception());
    }
    promise->finish();
}

} // namespace

AuthService::AuthService(std::shared_ptr<FirebaseDatabaseClient> client, std::shared_ptr<AuthClient> auth,
                         QObject *parent)
    : QObject(parent)
    , m_client(std::move(client))
    , m_auth(std::move(auth))
{
    // Tied to this object, so a call after it is gone is dropped.
    m_listenerHandle = m_auth->addStateListener(this, [this](const std::optional<AuthUser> &user) {
        // Every report gets its own task; none waits for or cancels another.
        handleAuthChange(user);
    });
    // Whichever request needed the token, the failed renewal is logged here, once.
    connect(m_auth.get(), &AuthClient::renewalFailed, this, [](const QString &reason) {
        AppLogger(LogCategory::auth).warning(QStringLiteral("ID token renewal failed: ") + reason);
    });
}

AuthService::~AuthService()
{
    m_auth->removeStateListener(m_listenerHandle);
}

void AuthService::setAccount(std::optional<UserAccount> account)
{
    if (m_account == account)
        return;
    m_account = std::move(account);
    Q_EMIT accountChanged(m_account);
}

void AuthService::signOut()
{
    m_auth->signOut();
    // The client's listener has usually cleared it already; an account set without the client
    // knowing of it goes all the same.
    setAccount(std::nullopt);
}

void AuthService::setShowLoginSheet(bool show)
{
    if (m_showLoginSheet == show)
        return;
    m_showLoginSheet = show;
    Q_EMIT showLoginSheetChanged(show);
}

void AuthService::setLastError(std::optional<QString> lastError)
{
    if (m_lastError == lastError)
        return;
    m_lastError = std::move(lastError);
    Q_EMIT lastErrorChanged(m_lastError);
}

bool AuthService::isSignedInAs(const QString &uid) const
{
    const std::optional<AuthUser> user = m_auth->currentUser();
    return user && user->uid == uid;
}

QCoro::Task<void> AuthService::signIn(QString email, QString password)
{
    const QPointer<AuthService> self(this);
    const auto auth = m_auth;
    // The client reports this sign-in to the listener before it returns, and the listener's load
    // is this sign-in's too: one sign-in reads the account once, and a refusal is logged once.
    const quint64 signInReport = m_reports + 1;
    try {
        const AuthUser user = co_await auth->signIn(email, password);
        if (!self)
            co_return;
        co_await loadAccount(user.uid, signInReport);
    } catch (const std::exception &failure) {
        const auto *error = dynamic_cast<const Error *>(&failure);
        const auto *refusal = dynamic_cast<const AuthClientError *>(&failure);
        if (refusal && refusal->isTypingMistake()) {
            // As the sheet tells the user; the program did nothing wrong.
            AppLogger(LogCategory::auth).info(QStringLiteral("sign-in refused: ") + refusal->message());
        } else if (!error || !error->isLogged()) {
            AppLogger(LogCategory::auth)
                .warning(QStringLiteral("sign-in failed: ") + QString::fromUtf8(failure.what()));
        }
        throw;
    }
}

QCoro::Task<void> AuthService::handleAuthChange(std::optional<AuthUser> user)
{
    ++m_reports;
    if (!user) {
        setAccount(std::nullopt);
        co_return;
    }
    const QPointer<AuthService> self(this);
    const auto auth = m_auth;
    bool failed = false;
    try {
        co_await loadAccount(user->uid);
    } catch (...) {
        // Whatever went wrong, the account cannot be used; the cause is not shown.
        failed = true;
    }
    // A failure that belongs to a user who has since signed out (or been replaced) must not
    // sign out whoever is signed in now.
    if (!failed || !self || !isSignedInAs(user->uid))
        co_return;
    setAccount(std::nullopt);
    auth->signOut();
    setLastError(loadFailedMessage.toString());
}

QCoro::Task<void> AuthService::loadAccount(QString uid)
{
    return loadAccount(std::move(uid), m_reports);
}

QCoro::Task<void> AuthService::loadAccount(QString uid, quint64 sinceReport)
{
    if (!m_lookup || m_lookup->uid != uid || m_lookup->report < sinceReport) {
        auto promise = std::make_shared<QPromise<QString>>();
        promise->start();
        m_lookup = Lookup{uid, m_reports, promise->future()};
        fulfil(lookupUsername(uid), std::move(promise));
    }
    const QPointer<AuthService> self(this);
    const QFuture<QString> lookup = m_lookup->username;
    const QString username = co_await lookup;
    if (!self || !isSignedInAs(uid))
        co_return;
    setAccount(UserAccount{uid, username});
    setLastError(std::nullopt);
}

QCoro::Task<QString> AuthService::lookupUsername(QString uid)
{
    const auto client = m_client;
    const QString recordId = requireText(co_await client->value(QStringLiteral("providers/uids/") + uid));
    co_return requireText(
        co_await client->value(QStringLiteral("users/") + recordId + QStringLiteral("/username")));
}

} // namespace Quillmarten
