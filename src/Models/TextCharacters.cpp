#include "Models/TextCharacters.h"

#include <unicode/uchar.h>

#include <algorithm>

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

int compareCodePoints(QStringView a, QStringView b)
{
    // UTF-16 puts the surrogates (code points above U+FFFF) below U+E000..U+FFFF; moving each unit
    // to its code point's rank restores the order.
    const auto rank = [](char16_t unit) -> char16_t {
        if (unit >= 0xE000)
            return char16_t(unit - 0x800);
        if (unit >= 0xD800)
            return char16_t(unit + 0x2000);
        return unit;
    };
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (a[i] != b[i])
            return rank(a[i].unicode()) < rank(b[i].unicode()) ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace Quillmarten
