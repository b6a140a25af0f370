#include "Backend/DatabaseError.h"

namespace Quillmarten {

DatabaseError::DatabaseError(QString code, QString message, int httpStatus)
    : Error(std::move(code), std::move(message))
    , m_httpStatus(httpStatus)
{}

DatabaseError DatabaseError::invalidPath(const QString &path, const QString &reason)
{
    return DatabaseError(QStringLiteral("database.invalidPath"),
                         QStringLiteral("The database can't store \"%1\": %2.").arg(path, reason));
}

DatabaseError DatabaseError::from(const Error &error)
{
    if (const auto *database = dynamic_cast<const DatabaseError *>(&error))
        return *database;
    const auto *network = dynamic_cast<const NetworkError *>(&error);
    DatabaseError converted(error.code(), error.message(), network ? network->httpStatus() : 0);
    if (error.isLogged())
        converted.setLogged();
    return converted;
}

} // namespace Quillmarten
