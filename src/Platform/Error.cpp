#include "Platform/Error.h"

namespace Quillmarten {

Error::Error(QString code, QString message)
    : m_code(std::move(code))
    , m_message(std::move(message))
    , m_what((m_code + QStringLiteral(": ") + m_message).toUtf8())
{}

NetworkError::NetworkError(QString code, QString message, int httpStatus)
    : Error(std::move(code), std::move(message))
    , m_httpStatus(httpStatus)
{}

} // namespace Quillmarten
