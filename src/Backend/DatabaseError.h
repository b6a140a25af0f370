#pragma once

#include "Platform/Error.h"

namespace Quillmarten {

// Every failure of a database client operation. A refusal of the service keeps the service's
// reason as its message; a transport failure keeps the transport's code and message.
class DatabaseError : public Error
{
public:
    // The status is 0 when no answer arrived, or when the client refused before sending anything.
    DatabaseError(QString code, QString message, int httpStatus = 0);

    // A path the service cannot take, refused before anything is sent.
    static DatabaseError invalidPath(const QString &path, const QString &reason);
    // The same failure as a database error, with its HTTP status; a failure logged already stays
    // logged.
    static DatabaseError from(const Error &error);
};

} // namespace Quillmarten
