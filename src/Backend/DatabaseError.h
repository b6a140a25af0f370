#pragma once

#include "Platform/Error.h"

namespace Quillmarten {

// Every failure of a database client operation. A refusal of the service keeps the service's
// reason as its message; a transport failure keeps the transport's code and message.
class DatabaseError : public Error
{
public:
    DatabaseError(QString code, QString message, int httpStatus = 0);

    // 0 when no answer arrived, or when the client refused before sending anything.
    int httpStatus() const noexcept { return m_httpStatus; }

    // A path the service cannot take, refused before anything is sent.
    static DatabaseError invalidPath(const QString &path, const QString &reason);
    // The same failure as a database error; a NetworkError keeps its HTTP status, and a failure
    // logged already stays logged.
    static DatabaseError from(const Error &error);

private:
    int m_httpStatus;
};

} // namespace Quillmarten
