#include "Models/TextCase.h"

#include <unicode/ustring.h>

#include <limits>

namespace Quillmarten {

QString lowercased(QStringView text)
{
    // Bundle identifiers and most names are ASCII, where the full mapping is the plain one; this
    // keeps indexing a large catalog cheap.
    const char16_t *source = text.utf16();
    const qsizetype length = text.size();
    qsizetype i = 0;
    while (i < length && source[i] < 0x80)
        ++i;
    if (i == length) {
        QString result(length, Qt::Uninitialized);
        char16_t *out = reinterpret_cast<char16_t *>(result.data());
        for (qsizetype j = 0; j < length; ++j) {
            const char16_t c = source[j];
            out[j] = (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
        }
        return result;
    }

    // The root locale ("") gives the language-independent mapping, including the context rule for
    // final sigma, which QString::toLower does not apply.
    if (length > std::numeric_limits<int32_t>::max() / 3)
        return text.toString().toLower();
    QString result(length, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t written = u_strToLower(reinterpret_cast<UChar *>(result.data()), int32_t(result.size()),
                                   reinterpret_cast<const UChar *>(source), int32_t(length), "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        result.resize(written);
        status = U_ZERO_ERROR;
        written = u_strToLower(reinterpret_cast<UChar *>(result.data()), int32_t(result.size()),
                               reinterpret_cast<const UChar *>(source), int32_t(length), "", &status);
    }
    if (U_FAILURE(status))
        return text.toString().toLower();
    result.resize(written);
    return result;
}

QString lowercased(const QString &text)
{
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit >= 0x80 || (unit >= u'A' && unit <= u'Z'))
            return lowercased(QStringView(text));
    }
    return text;
}

} // namespace Quillmarten
