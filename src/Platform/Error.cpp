#include "Platform/Error.h"

namespace Quillmarten {

Error::Error(QString code, QString message)
    : m_code(std::move(code))
    , m_message(std::move(message))
    , m_what((m_code + QStringLiteral(": ") + m_message).toUtf8())
{}

QString withoutSecrets(QString text, std::initializer_list<QStringView> secrets)
{
    for (const QStringView secret : secrets) {
        if (!secret.isEmpty())
            text.replace(secret.toString(), QString(QChar(0x2026)), Qt::CaseInsensitive);
    }
    return text;
}

NetworkError::NetworkError(QString code, QString message, int httpStatus)
    : Error(std::move(code), std::move(message))
    , m_httpStatus(httpStatus)
{}

} // namespace Quillmarten
