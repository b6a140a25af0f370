/*
 * Builds the four kinds of JsonDecodingError, each pairing a fixed kind code with a message; the
 * key-based kinds word their message around the key, the others take the caller's text unchanged.
 */
#include "Models/JsonDecodingError.h"

namespace Quillmarten {

JsonDecodingError JsonDecodingError::typeMismatch(const QString &message)
{
    return JsonDecodingError(QStringLiteral("typeMismatch"), message);
}

JsonDecodingError JsonDecodingError::keyNotFound(const QString &key)
{
    // The key is quoted in the message just as given, with no escaping.
    return JsonDecodingError(QStringLiteral("keyNotFound"),
                             QStringLiteral("No value associated with key \"%1\".").arg(key));
}

JsonDecodingError JsonDecodingError::valueNotFound(const QString &key)
{
    return JsonDecodingError(
        QStringLiteral("valueNotFound"),
        QStringLiteral("Expected a value for key \"%1\" but found null instead.").arg(key));
}

JsonDecodingError JsonDecodingError::dataCorrupted(const QString &message)
{
    return JsonDecodingError(QStringLiteral("dataCorrupted"), message);
}

} // namespace Quillmarten
