/*
 * Builds the sign-in errors. fromResponse maps a refused answer of the authentication service to a
 * stable code and a user-facing message. The other factories make the errors the client raises
 * itself. endsSession and typingMistake classify an error by its code alone, so its behaviour
 * rests entirely on the code its factory gave it.
 */
#include "Platform/AuthClientError.h"

#include "Platform/HttpClient.h"
#include "Platform/SecretInUse.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace Quillmarten {

namespace {

// One row maps a service reason code to the client's code and message; several service codes share
// one client code.
struct KnownRefusal
{
    QLatin1StringView serviceCode;
    QLatin1StringView code;
    const char *message;
};

constexpr QLatin1StringView sessionExpired("auth.sessionExpired");
constexpr QLatin1StringView invalidCredentials("auth.invalidCredentials");
constexpr QLatin1StringView invalidEmail("auth.invalidEmail");
constexpr QLatin1StringView missingPassword("auth.missingPassword");

// The service's codes and what the user is told. Unknown e-mail and wrong password read the
// same, as the service itself answers when it protects against probing for addresses.
constexpr KnownRefusal knownRefusals[] = {
    {QLatin1StringView("EMAIL_NOT_FOUND"), invalidCredentials,
     "The e-mail address or password is incorrect."},
    {QLatin1StringView("INVALID_PASSWORD"), invalidCredentials,
     "The e-mail address or password is incorrect."},
    {QLatin1StringView("INVALID_LOGIN_CREDENTIALS"), invalidCredentials,
     "The e-mail address or password is incorrect."},
    {QLatin1StringView("INVALID_EMAIL"), invalidEmail, "The e-mail address is not valid."},
    {QLatin1StringView("MISSING_EMAIL"), invalidEmail, "The e-mail address is not valid."},
    {QLatin1StringView("MISSING_PASSWORD"), missingPassword, "Enter your password."},
    {QLatin1StringView("USER_DISABLED"), QLatin1StringView("auth.userDisabled"),
     "This account has been disabled."},
    {QLatin1StringView("TOO_MANY_ATTEMPTS_TRY_LATER"), QLatin1StringView("auth.tooManyAttempts"),
     "Too many attempts. Try again later."},
    {QLatin1StringView("TOKEN_EXPIRED"), sessionExpired, "Your sign-in has expired. Please sign in again."},
    {QLatin1StringView("INVALID_REFRESH_TOKEN"), sessionExpired,
     "Your sign-in has expired. Please sign in again."},
    {QLatin1StringView("USER_NOT_FOUND"), sessionExpired, "Your sign-in has expired. Please sign in again."},
};

} // namespace

AuthClientError::AuthClientError(QString code, QString message, int httpStatus)
    : Error(std::move(code), std::move(message), httpStatus)
{}

bool AuthClientError::endsSession() const noexcept
{
    // Only an expired sign-in and a disabled user end the session. Too many attempts,
    // auth.refused, auth.renewalFailed and every other code keep it.
    return code() == sessionExpired || code() == u"auth.userDisabled";
}

AuthClientError::Mistake AuthClientError::typingMistake() const noexcept
{
    // Address problems point at the e-mail field. Wrong credentials and a missing password point
    // at the password, since an unknown address reads as a wrong password too.
    if (code() == invalidEmail)
        return Mistake::email;
    if (code() == invalidCredentials || code() == missingPassword)
        return Mistake::password;
    return Mistake::none;
}

AuthClientError AuthClientError::fromResponse(int httpStatus, const QByteArray &body,
                                              const QStringList &carried)
{
    // A body that is not JSON, or has no "error", yields an undefined value and so an empty reason
    // below.
    const QJsonValue error = QJsonDocument::fromJson(body).object().value(QStringLiteral("error"));
    // Most answers nest the reason; a few carry it as the error's text.
    const QString reason =
        error.isString() ? error.toString() : error.toObject().value(QStringLiteral("message")).toString();
    // Without a reason, the message comes from the HTTP status alone, as for a bare 503 with an
    // empty body.
    if (reason.isEmpty()) {
        const NetworkError statusError = HttpClient::statusError(httpStatus);
        return AuthClientError(QStringLiteral("auth.refused"), statusError.message(), httpStatus);
    }
    // "TOO_MANY_ATTEMPTS_TRY_LATER : Access to this account has been temporarily disabled ..."
    const QString serviceCode = reason.section(QStringLiteral(" : "), 0, 0).trimmed();
    // The first matching row wins, and a known code replaces the service's text with a fixed
    // message.
    for (const KnownRefusal &refusal : knownRefusals) {
        if (serviceCode == refusal.serviceCode)
            return AuthClientError(refusal.code, QString::fromUtf8(refusal.message), httpStatus);
    }
    // The service's own words are shown to the user, and may quote the request.
    return AuthClientError(QStringLiteral("auth.refused"), serverWords(reason, carried), httpStatus);
}

// Raised when a reply succeeded but is not an object or lacks required fields.
AuthClientError AuthClientError::unreadableAnswer()
{
    return AuthClientError(QStringLiteral("auth.unreadableAnswer"),
                           QStringLiteral("The sign-in service sent an answer that could not be read."));
}

// The cause's message follows a fixed prefix. The caller passes 0 when no answer arrived, or the
// reply's status otherwise.
AuthClientError AuthClientError::renewalFailed(const Error &cause, int httpStatus)
{
    return AuthClientError(QStringLiteral("auth.renewalFailed"),
                           QStringLiteral("Couldn't renew your sign-in. ") + cause.message(), httpStatus);
}

// No HTTP status is passed, since this arises from a change of sign-in rather than from a reply.
AuthClientError AuthClientError::signedOut()
{
    return AuthClientError(QStringLiteral("auth.signedOut"),
                           QStringLiteral("You're no longer signed in. Please sign in again."));
}

} // namespace Quillmarten
