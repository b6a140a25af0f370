#include "Platform/Error.h"

namespace Quillmarten {

namespace {

// `text` followed by " (HTTP 503)", unless `status` is 0 or the text tells it already (as the
// message of a refused status does): whichever error kind a line quotes, it tells the status once.
QString withHttpStatus(const QString &text, int status)
{
    if (status == 0)
        return text;
    const QString told = QStringLiteral("(HTTP %1)").arg(status);
    if (text.contains(told))
        return text;
    return text.isEmpty() ? told : text + u' ' + told;
}

} // namespace

Error::Error(QString code, QString message, int httpStatus)
    : m_code(std::move(code))
    , m_message(std::move(message))
    , m_httpStatus(httpStatus)
    , m_what((m_code + QStringLiteral(": ") + withHttpStatus(m_message, m_httpStatus)).toUtf8())
{}

NetworkError::NetworkError(QString code, QString message, int httpStatus)
    : Error(std::move(code), std::move(message), httpStatus)
{}

} // namespace Quillmarten
