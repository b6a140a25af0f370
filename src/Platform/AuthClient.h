#pragma once

#include "Platform/AuthClientError.h"
#include "Platform/AuthUser.h"
#include "Platform/Clock.h"
#include "Platform/HttpClient.h"
#include "Platform/SecretInUse.h"
#include "Platform/SecretStore.h"

#include <QCoroTask>
#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace Quillmarten {

class UserDefaults;

// E-mail and password sign-in with the hosted authentication service, its short-lived ID tokens
// and the remembered sign-in.
//
// The refresh token is the remembered sign-in: it is kept only in memory and in the secret
// store, never in settings, logs or any other file. The settings hold one flag that says
// whether the secret store holds a sign-in to restore; sign-out clears the flag first, so a
// sign-out whose removal from the secret store fails still stays signed out at the next start.
// Where the secret store refuses the sign-in, it lasts for this process only.
//
// Its secrets stay out of the log while it uses them (see SecretInUse): the API key, the tokens
// and the address of the signed-in user, and the address of the last sign-in it tried, which may
// have failed. A refusal is cleaned of the secrets its own request carried as it arrives.
//
// Lives on the main thread.
class AuthClient : public QObject
{
    Q_OBJECT

public:
    struct Endpoints
    {
        QUrl signInURL; // accounts:signInWithPassword
        QUrl tokenURL;  // the refresh-token grant
        QString apiKey; // sent as the "key" query item

        bool operator==(const Endpoints &) const = default;
    };

    using StateListener = std::function<void(const std::optional<AuthUser> &)>;

    // The key of the flag in `defaults`; it holds no secret.
    static constexpr QStringView rememberedSessionKey = u"auth.sessionRemembered";
    // The entry of the secret store that holds the remembered sign-in.
    static constexpr QStringView sessionSecretKey = u"session";
    // A longer reply is abandoned and fails with "network.tooLarge".
    static constexpr qint64 maxReplyBytes = 16 * 1024 * 1024;
    // However steadily an answer arrives, an exchange that takes longer has failed.
    static constexpr std::chrono::seconds requestDeadline{30};
    // An ID token is renewed when it has less than this left.
    static constexpr std::chrono::seconds refreshMargin{300};

    // Starts restoring the remembered sign-in at once. `defaults` must outlive the client.
    AuthClient(Endpoints endpoints, std::shared_ptr<HttpClient> http, std::shared_ptr<SecretStore> secrets,
               UserDefaults *defaults, std::shared_ptr<const Clock> clock = Clock::system(),
               QObject *parent = nullptr);
    ~AuthClient() override;

    std::optional<AuthUser> currentUser() const;
    // False until the remembered sign-in has been looked for.
    bool isStateKnown() const { return m_stateKnown; }

    // `listener` runs soon after registration with the current user (once the remembered
    // sign-in has been looked for), and again after every sign-in and sign-out, until it is
    // removed or `context` goes away.
    QMetaObject::Connection addStateListener(QObject *context, StateListener listener);
    void removeStateListener(const QMetaObject::Connection &handle);

    // Throws AuthClientError for a refusal and NetworkError when no answer arrives; the state
    // then stays as it was.
    QCoro::Task<AuthUser> signIn(QString email, QString password);
    // Forgets the signed-in user here and in the secret store. Never fails: whatever goes wrong
    // with the secret store, the sign-in is not restored at the next start.
    void signOut();

    // The ID token for requests, renewed first when it is about to expire (or when forced);
    // none when nobody is signed in. Every request that needs a renewal while one is under way
    // waits for that one. A failed renewal throws AuthClientError: one the service refuses for
    // good signs out first; any other ("auth.renewalFailed") keeps the sign-in. When the sign-in
    // ends while its token is renewed, "auth.signedOut": the token of whoever is signed in by
    // then is not this request's.
    QCoro::Task<std::optional<QString>> idToken(bool forceRefresh = false);

Q_SIGNALS:
    // After every sign-in and sign-out, and once the remembered sign-in has been looked for.
    void stateChanged(const std::optional<Quillmarten::AuthUser> &user);
    // Once for each renewal that failed, other than for a missing connection, with its code and
    // message, which hold no secret of the request (see serverWords()). A failure thrown while something is
    // connected here counts as logged.
    void renewalFailed(const QString &reason);

private:
    struct Session
    {
        AuthUser user;
        QString idToken; // empty: none yet (a restored sign-in)
        QDateTime idTokenExpiry;
        QString refreshToken;
    };

    // What the current session keeps out of the log.
    struct SessionSecrets
    {
        SecretInUse email;
        SecretInUse idToken;
        SecretInUse refreshToken;
    };

    QCoro::Task<void> restore();
    // Runs one renewal for every request that waits for it.
    QCoro::Task<void> renew(std::shared_ptr<QPromise<QString>> promise);
    QCoro::Task<QString> refresh();
    // Tells renewalFailed() of the failure.
    AuthClientError reported(AuthClientError failure);
    // Begins a new sign-in state and tells the listeners.
    void setSession(std::optional<Session> session);
    // Brings the secret store in line with the current session, one write at a time.
    QCoro::Task<void> persist();
    void setRemembered(bool remembered);
    QUrl endpoint(const QUrl &base) const;

    Endpoints m_endpoints;
    std::shared_ptr<HttpClient> m_http;
    std::shared_ptr<SecretStore> m_secrets;
    QPointer<UserDefaults> m_defaults;
    std::shared_ptr<const Clock> m_clock;

    std::optional<Session> m_session;
    SessionSecrets m_sessionSecrets;
    SecretInUse m_apiKey;
    SecretInUse m_triedEmail;
    bool m_stateKnown = false;
    // Counts sign-ins and sign-outs, so that late answers can tell they belong to an old one.
    quint64 m_sessionGeneration = 0;
    // The renewal of this sign-in's ID token under way.
    std::optional<QFuture<QString>> m_renewal;
    // Counts changes of what the secret store should hold.
    quint64 m_storedVersion = 0;
    quint64 m_persistedVersion = 0;
    bool m_persisting = false;
};

} // namespace Quillmarten
