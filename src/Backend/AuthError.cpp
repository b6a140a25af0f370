#include "Backend/AuthError.h"

namespace Quillmarten {

// One kind so far; a second one gets its own code and message here.
AuthError::AuthError(Kind kind)
    : Error(QStringLiteral("auth.usernameUnavailable"),
            QStringLiteral("Couldn't find the user name of this account."))
    , m_kind(kind)
{}

} // namespace Quillmarten
