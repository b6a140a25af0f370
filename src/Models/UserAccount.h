#pragma once

#include <QString>

namespace Quillmarten {

// The signed-in user. Database paths and reports use `username`, never `uid`.
struct UserAccount
{
    QString uid;
    QString username; // never empty

    bool operator==(const UserAccount &) const = default;
};

} // namespace Quillmarten
