#pragma once

#include "Platform/Error.h"

#include <QHashFunctions>

namespace Quillmarten {

// A signed-in account the program cannot use. Failures of the sign-in itself come from the
// authentication client (AuthClientError, NetworkError), failures of the reads from the database
// client (DatabaseError).
class AuthError : public Error
{
public:
    enum class Kind
    {
        // The account's user name cannot be found.
        usernameUnavailable,
    };

    explicit AuthError(Kind kind);

    static AuthError usernameUnavailable() { return AuthError(Kind::usernameUnavailable); }

    Kind kind() const noexcept { return m_kind; }

    bool operator==(const AuthError &other) const noexcept { return m_kind == other.m_kind; }

private:
    Kind m_kind;
};

inline size_t qHash(const AuthError &error, size_t seed = 0) noexcept
{
    return ::qHash(int(error.kind()), seed);
}

} // namespace Quillmarten
