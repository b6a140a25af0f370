/*
 * Holds a text either inline as up to 31 ASCII bytes or as a QString. Both ways in send a short
 * ASCII text to the inline form, so each text has exactly one form and the defaulted equality
 * holds.
 */
#include "Models/CompactText.h"

#include <algorithm>
#include <cstring>

namespace Quillmarten {

CompactText::CompactText(const QString &text)
    : m_text(text)
{
    // Any other text stays as it is, unpaired surrogates included.
    const auto isAscii = [](QChar c) { return c.unicode() < 0x80; };
    // Here the length counts UTF-16 units and fromUtf8 counts bytes; for ASCII text the two agree,
    // so both paths choose the same form.
    if (text.size() <= qsizetype(Ascii().bytes.size()) && std::all_of(text.begin(), text.end(), isAscii))
        *this = fromUtf8(text.toStdString());
}

CompactText CompactText::fromUtf8(std::string_view utf8)
{
    const auto isAscii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    CompactText text;
    if (utf8.size() > Ascii().bytes.size() || !std::all_of(utf8.begin(), utf8.end(), isAscii)) {
        text.m_text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
        return text;
    }
    Ascii ascii;
    std::memcpy(ascii.bytes.data(), utf8.data(), utf8.size());
    // The length is at most 31 after the check above, so it fits an unsigned char.
    ascii.length = static_cast<unsigned char>(utf8.size());
    text.m_text = ascii;
    return text;
}

QString CompactText::toString() const
{
    if (const auto *ascii = std::get_if<Ascii>(&m_text))
        return QString::fromLatin1(ascii->bytes.data(), ascii->length);
    return std::get<QString>(m_text);
}

} // namespace Quillmarten
