#pragma once

#include "Platform/Error.h"

#include <QStringList>

namespace Quillmarten {

// The authentication service refused a sign-in or a token refresh, or answered with something
// that cannot be read. Transport failures of a sign-in are NetworkErrors instead; every failed
// token refresh is one of these.
class AuthClientError : public Error
{
public:
    AuthClientError(QString code, QString message, int httpStatus = 0);

    // Whether the refusal means the remembered sign-in can no longer be used.
    bool endsSession() const noexcept;
    // What the user typed that the service refused, the user's to correct and no fault of the
    // program: the address (not valid, or none), the password (wrong, or none; an unknown address
    // reads as a wrong password, as the service answers both alike), or nothing typed.
    enum class Mistake
    {
        none,
        email,
        password,
    };
    Mistake typingMistake() const noexcept;
    bool isTypingMistake() const noexcept { return typingMistake() != Mistake::none; }

    // From the service's error answer: `{"error": {"message": "CODE[ : detail]"}}`, to a request
    // that carried the secrets `carried` (see serverWords()).
    static AuthClientError fromResponse(int httpStatus, const QByteArray &body, const QStringList &carried);
    static AuthClientError unreadableAnswer();
    // The ID token could not be renewed for `cause`, a failure that keeps the sign-in.
    static AuthClientError renewalFailed(const Error &cause, int httpStatus);
    // The sign-in a request was made for ended before its token could be had.
    static AuthClientError signedOut();
};

} // namespace Quillmarten
