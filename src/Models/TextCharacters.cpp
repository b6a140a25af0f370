#include "Models/TextCharacters.h"

#include <unicode/uchar.h>

namespace Quillmarten {

bool isNumericCharacter(QStringView cluster)
{
    if (cluster.isEmpty())
        return false;
    const QChar first = cluster.front();
    char32_t scalar = first.unicode();
    if (first.isHighSurrogate() && cluster.size() > 1 && cluster[1].isLowSurrogate())
        scalar = QChar::surrogateToUcs4(first, cluster[1]);
    return u_getIntPropertyValue(static_cast<UChar32>(scalar), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

qsizetype characterCount(QStringView text)
{
    // Below U+0300 nothing combines with its neighbour except CR LF, so the common case needs no
    // segmentation.
    bool simple = true;
    for (qsizetype i = 0; i < text.size() && simple; ++i)
        simple = text[i].unicode() < 0x300 && text[i] != u'\r';
    if (simple)
        return text.size();
    qsizetype count = 0;
    forEachCharacter(text, [&](QStringView) {
        ++count;
        return true;
    });
    return count;
}

} // namespace Quillmarten
