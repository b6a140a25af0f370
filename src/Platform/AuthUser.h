#pragma once

#include <QString>

namespace Quillmarten {

// The user the authentication service reports as signed in.
struct AuthUser
{
    QString uid;
    QString email;

    bool operator==(const AuthUser &) const = default;
};

} // namespace Quillmarten
