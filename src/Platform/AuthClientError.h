#pragma once

#include "Platform/Error.h"

namespace Quillmarten {

// The authentication service refused a sign-in or a token refresh, or answered with something
// that cannot be read. Transport failures are NetworkErrors instead.
class AuthClientError : public Error
{
public:
    AuthClientError(QString code, QString message, int httpStatus = 0);

    int httpStatus() const noexcept { return m_httpStatus; }
    // Whether the refusal means the remembered sign-in can no longer be used.
    bool endsSession() const noexcept;

    // From the service's error answer: `{"error": {"message": "CODE[ : detail]"}}`.
    static AuthClientError fromResponse(int httpStatus, const QByteArray &body);
    static AuthClientError unreadableAnswer();

private:
    int m_httpStatus;
};

} // namespace Quillmarten
