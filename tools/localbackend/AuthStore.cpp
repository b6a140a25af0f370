/*
 * Answers the password sign-in and token refresh exchanges of the hosted authentication service,
 * using its error bodies and accounts read from a seed. setAccounts validates the whole list
 * before replacing the account table. signInWithPassword checks the API key, the body and the
 * salted SHA-256 of the password, then hands out a new refresh token and ID token; refresh trades
 * a known refresh token for another ID token. checkIdToken tells other handlers whose an ID token
 * is. Tokens live only in in-memory tables: refresh tokens never lapse, while ID tokens lapse
 * after the lifetime or at expireIdTokens.
 */
#include "localbackend/AuthStore.h"

#include "localbackend/FormData.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace Quillmarten::LocalBackend {

namespace {

// The error body of the hosted authentication service.
HttpReply authError(int status, const QString &message, const QString &reason = QStringLiteral("invalid"),
                    const QString &errorStatus = {})
{
    // The error object holds "code", "message" and one "errors" entry with domain "global".
    // "status" is added only when given, so failures that pass just a message carry reason
    // "invalid" and no status.
    QJsonObject error{{QStringLiteral("code"), status},
                      {QStringLiteral("message"), message},
                      {QStringLiteral("errors"),
                       QJsonArray{QJsonObject{{QStringLiteral("message"), message},
                                              {QStringLiteral("domain"), QStringLiteral("global")},
                                              {QStringLiteral("reason"), reason}}}}};
    if (!errorStatus.isEmpty())
        error.insert(QStringLiteral("status"), errorStatus);
    return HttpReply::json(status, QJsonObject{{QStringLiteral("error"), error}});
}

QString randomToken()
{
    QByteArray bytes(32, Qt::Uninitialized);
    // 32 random bytes are filled as 8 words of 32 bits; in unpadded base64url they become a
    // 43-character text.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString passwordHash(const QString &salt, const QString &password)
{
    // The salt goes before the password, and both are hashed as one UTF-8 text. toHex gives
    // lower-case digits, the form setAccounts stores.
    return QString::fromLatin1(
        QCryptographicHash::hash((salt + password).toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Compares without stopping at the first difference, so the time taken tells nothing.
bool sameText(const QString &a, const QString &b)
{
    // Texts of different lengths differ at once. Otherwise each pair of UTF-16 units is XORed into
    // one value, which stays 0 only if every pair agrees. For "ab" and "ac", 'b' ^ 'c' is 1, so
    // the result is false.
    if (a.size() != b.size())
        return false;
    char16_t difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= a.at(i).unicode() ^ b.at(i).unicode();
    return difference == 0;
}

} // namespace

QJsonObject AuthStore::passwordRecord(const QString &password, const QString &salt)
{
    // An empty salt is replaced by the first 16 characters of a random token. A given salt is used
    // as it is, so the same password and salt always give the same record.
    const QString usedSalt = salt.isEmpty() ? randomToken().left(16) : salt;
    return {{QStringLiteral("salt"), usedSalt}, {QStringLiteral("sha256"), passwordHash(usedSalt, password)}};
}

QString AuthStore::setAccounts(const QJsonArray &accounts)
{
    static const QRegularExpression hexDigest(QStringLiteral("^[0-9a-f]{64}$"));
    // Accounts are gathered here and assigned only at the end, so any error leaves the previously
    // loaded accounts unchanged.
    QHash<QString, Account> byEmail;
    for (const QJsonValue &entry : accounts) {
        const QJsonObject object = entry.toObject();
        const QJsonObject password = object.value(QStringLiteral("password")).toObject();
        Account account{object.value(QStringLiteral("uid")).toString(),
                        object.value(QStringLiteral("email")).toString(),
                        password.value(QStringLiteral("salt")).toString(),
                        password.value(QStringLiteral("sha256")).toString().toLower()};
        if (account.uid.isEmpty() || account.email.isEmpty())
            return QStringLiteral("every account needs a \"uid\" and an \"email\"");
        // The salt must be a JSON string, though an empty one passes. A missing uid or email reads
        // as empty and is refused above.
        if (!password.value(QStringLiteral("salt")).isString() || !hexDigest.match(account.sha256).hasMatch())
            return QStringLiteral("account ") + account.email +
                   QStringLiteral(": \"password\" must be {\"salt\": text, \"sha256\": 64 hex digits}");
        // E-mails are keyed lower-cased, so "A@x" and "a@x" count as one account and the second is
        // refused. The stored account keeps the e-mail as written.
        const QString key = account.email.toLower();
        if (byEmail.contains(key))
            return QStringLiteral("account ") + account.email + QStringLiteral(" is listed twice");
        byEmail.insert(key, account);
    }
    m_accountsByEmail = byEmail;
    return {};
}

std::optional<HttpReply> AuthStore::checkApiKey(const QString &apiKey) const
{
    // An empty key gives 403 PERMISSION_DENIED, and any key other than the configured one gives
    // 400 INVALID_ARGUMENT. Both public requests check this before reading their body.
    if (apiKey.isEmpty())
        return authError(403, QStringLiteral("The request is missing a valid API key."),
                         QStringLiteral("forbidden"), QStringLiteral("PERMISSION_DENIED"));
    if (apiKey != m_apiKey)
        return authError(400, QStringLiteral("API key not valid. Please pass a valid API key."),
                         QStringLiteral("badRequest"), QStringLiteral("INVALID_ARGUMENT"));
    return std::nullopt;
}

QString AuthStore::issueIdToken(const QString &uid)
{
    const QString token = randomToken();
    // Each ID token expires `m_tokenLifetime` after it is issued and stays in the table
    // afterwards; only expireIdTokens changes its expiry.
    m_idTokens.insert(token, {uid, Clock::now() + m_tokenLifetime});
    return token;
}

HttpReply AuthStore::signInWithPassword(const QString &apiKey, const QByteArray &body)
{
    if (auto refused = checkApiKey(apiKey))
        return *refused;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return authError(400, QStringLiteral("Invalid JSON payload received."), QStringLiteral("badRequest"),
                         QStringLiteral("INVALID_ARGUMENT"));
    const QJsonObject request = document.object();
    const QString email = request.value(QStringLiteral("email")).toString();
    const QString password = request.value(QStringLiteral("password")).toString();
    // A missing or non-string field reads as empty. The e-mail is checked first, so a body with
    // neither field reports INVALID_EMAIL.
    if (email.isEmpty())
        return authError(400, QStringLiteral("INVALID_EMAIL"));
    if (password.isEmpty())
        return authError(400, QStringLiteral("MISSING_PASSWORD"));

    // The look-up uses the lower-cased e-mail, like the keys setAccounts made, so sign-in ignores
    // the case of the e-mail.
    const auto it = m_accountsByEmail.constFind(email.toLower());
    if (it == m_accountsByEmail.constEnd())
        return authError(400, m_emailEnumerationProtection ? QStringLiteral("INVALID_LOGIN_CREDENTIALS")
                                                           : QStringLiteral("EMAIL_NOT_FOUND"));
    if (!sameText(passwordHash(it->salt, password), it->sha256))
        return authError(400, m_emailEnumerationProtection ? QStringLiteral("INVALID_LOGIN_CREDENTIALS")
                                                           : QStringLiteral("INVALID_PASSWORD"));

    // Each sign-in adds a new refresh token; those from earlier sign-ins stay valid.
    const QString refreshToken = randomToken();
    m_refreshTokens.insert(refreshToken, it->uid);
    return HttpReply::json(
        200, QJsonObject{{QStringLiteral("localId"), it->uid},
                         {QStringLiteral("email"), it->email},
                         {QStringLiteral("displayName"), QString()},
                         {QStringLiteral("idToken"), issueIdToken(it->uid)},
                         {QStringLiteral("registered"), true},
                         {QStringLiteral("refreshToken"), refreshToken},
                         {QStringLiteral("expiresIn"), QString::number(m_tokenLifetime.count())}});
}

HttpReply AuthStore::refresh(const QString &apiKey, const QByteArray &contentType, const QByteArray &body)
{
    if (auto refused = checkApiKey(apiKey))
        return *refused;

    // The token service takes a form; a JSON body with the same names is accepted as well.
    QString grantType;
    QString refreshToken;
    // Any content type containing "json", whatever its case, is read as JSON, for example
    // "application/json; charset=utf-8". Invalid JSON gives an empty object and so
    // MISSING_GRANT_TYPE.
    if (contentType.toLower().contains("json")) {
        const QJsonObject request = QJsonDocument::fromJson(body).object();
        grantType = request.value(QStringLiteral("grant_type")).toString();
        refreshToken = request.value(QStringLiteral("refresh_token")).toString();
    } else {
        const auto fields = parseUrlEncodedForm(body);
        grantType = fields.value(QStringLiteral("grant_type"));
        refreshToken = fields.value(QStringLiteral("refresh_token"));
    }
    // The checks run in this order: grant type present, grant type exactly "refresh_token",
    // refresh token present, refresh token known.
    if (grantType.isEmpty())
        return authError(400, QStringLiteral("MISSING_GRANT_TYPE"));
    if (grantType != QLatin1String("refresh_token"))
        return authError(400, QStringLiteral("INVALID_GRANT_TYPE"));
    if (refreshToken.isEmpty())
        return authError(400, QStringLiteral("MISSING_REFRESH_TOKEN"));
    const auto it = m_refreshTokens.constFind(refreshToken);
    if (it == m_refreshTokens.constEnd())
        return authError(400, QStringLiteral("INVALID_REFRESH_TOKEN"));

    // The refresh token is sent back unchanged and stays usable; access_token and id_token carry
    // the same new ID token.
    const QString idToken = issueIdToken(*it);
    return HttpReply::json(
        200, QJsonObject{{QStringLiteral("access_token"), idToken},
                         {QStringLiteral("expires_in"), QString::number(m_tokenLifetime.count())},
                         {QStringLiteral("token_type"), QStringLiteral("Bearer")},
                         {QStringLiteral("refresh_token"), refreshToken},
                         {QStringLiteral("id_token"), idToken},
                         {QStringLiteral("user_id"), *it},
                         {QStringLiteral("project_id"), m_projectId}});
}

AuthStore::TokenCheck AuthStore::checkIdToken(const QString &idToken) const
{
    // An empty token is Missing, one not in the table is Unknown, and one whose expiry has
    // arrived, even to the instant, is Expired.
    if (idToken.isEmpty())
        return {TokenState::Missing, std::nullopt};
    const auto it = m_idTokens.constFind(idToken);
    if (it == m_idTokens.constEnd())
        return {TokenState::Unknown, std::nullopt};
    if (Clock::now() >= it->expiry)
        return {TokenState::Expired, std::nullopt};
    return {TokenState::Valid, it->uid};
}

void AuthStore::expireIdTokens()
{
    // std::min keeps tokens that expired earlier at their own expiry. Afterwards every token reads
    // as Expired, while refresh still issues new ID tokens with the full lifetime.
    const auto now = Clock::now();
    for (IdToken &token : m_idTokens)
        token.expiry = std::min(token.expiry, now);
}

} // namespace Quillmarten::LocalBackend
