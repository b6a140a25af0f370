/*
 * Builds database errors. The constructor hands code, message and status to Error. from() turns
 * any Error into a DatabaseError.
 */
#include "Backend/DatabaseError.h"

namespace Quillmarten {

DatabaseError::DatabaseError(QString code, QString message, int httpStatus)
    : Error(std::move(code), std::move(message), httpStatus)
{}

DatabaseError DatabaseError::invalidPath(const QString &path, const QString &reason)
{
    return DatabaseError(QStringLiteral("database.invalidPath"),
                         QStringLiteral("The database can't store \"%1\": %2.").arg(path, reason));
}

DatabaseError DatabaseError::from(const Error &error)
{
    // A DatabaseError comes back as a copy. Any other Error is rebuilt from its code, message and
    // status.
    if (const auto *database = dynamic_cast<const DatabaseError *>(&error))
        return *database;
    DatabaseError converted(error.code(), error.message(), error.httpStatus());
    // The constructor takes no logged flag, so the flag is copied here.
    if (error.isLogged())
        converted.setLogged();
    return converted;
}

} // namespace Quillmarten
