#pragma once

#include "localbackend/HttpReply.h"

#include <QHash>
#include <QJsonArray>
#include <QString>

#include <chrono>
#include <optional>

namespace Quillmarten::LocalBackend {

// E-mail and password accounts with the token exchanges of the hosted authentication service:
// password sign-in gives an ID token and a refresh token, a refresh token gives a new ID token.
// Tokens are random texts held in memory.
class AuthStore
{
public:
    struct Account
    {
        QString uid;
        QString email;
        QString salt;
        QString sha256; // lower-case hex of SHA-256(salt + password), both UTF-8

        bool operator==(const Account &) const = default;
    };

    enum class TokenState
    {
        Missing,
        Valid,
        Unknown,
        Expired
    };

    using Clock = std::chrono::steady_clock;

    // Reads the "accounts" list of a seed; returns an error text when an entry is unusable.
    QString setAccounts(const QJsonArray &accounts);
    void setApiKey(const QString &apiKey) { m_apiKey = apiKey; }
    void setProjectId(const QString &projectId) { m_projectId = projectId; }
    void setTokenLifetime(std::chrono::seconds lifetime) { m_tokenLifetime = lifetime; }
    // When on, an unknown e-mail and a wrong password give the same answer.
    void setEmailEnumerationProtection(bool on) { m_emailEnumerationProtection = on; }

    HttpReply signInWithPassword(const QString &apiKey, const QByteArray &body);
    HttpReply refresh(const QString &apiKey, const QByteArray &contentType, const QByteArray &body);

    struct TokenCheck
    {
        TokenState state;
        std::optional<QString> uid; // the token's user; none unless the token is valid
    };

    // One look-up and one reading of the clock, so the state and the user always agree.
    TokenCheck checkIdToken(const QString &idToken) const;
    // Makes every ID token issued so far expire now; refresh tokens keep working.
    void expireIdTokens();

    // The stored form of a password: {"salt": ..., "sha256": ...}. A random salt when none is given.
    static QJsonObject passwordRecord(const QString &password, const QString &salt = {});

private:
    struct IdToken
    {
        QString uid;
        Clock::time_point expiry;
    };

    std::optional<HttpReply> checkApiKey(const QString &apiKey) const;
    QString issueIdToken(const QString &uid);

    QString m_apiKey;
    QString m_projectId;
    std::chrono::seconds m_tokenLifetime{3600};
    bool m_emailEnumerationProtection = false;
    QHash<QString, Account> m_accountsByEmail; // keyed by the lower-cased e-mail
    QHash<QString, IdToken> m_idTokens;
    QHash<QString, QString> m_refreshTokens; // refresh token -> uid
};

} // namespace Quillmarten::LocalBackend
