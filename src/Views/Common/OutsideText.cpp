#include "Views/Common/OutsideText.h"

#include <QTextDocument>

#include <algorithm>

namespace Quillmarten::OutsideText {

namespace {

// Cheapest first: nearly every character of a name is printable ASCII.
bool needsCleaning(QChar character)
{
    const char16_t code = character.unicode();
    if (code < 0x7f)
        return code < 0x20;
    if (code <= 0x9f)
        return true; // DEL and the C1 controls
    // The Arabic letter mark, the direction marks, the line and paragraph separators, the
    // embeddings and overrides, and the isolates.
    return code == 0x061c || code == 0x200e || code == 0x200f || (code >= 0x2028 && code <= 0x202e) ||
           (code >= 0x2066 && code <= 0x2069);
}

bool isLineBreak(char16_t code)
{
    return (code >= u'\n' && code <= u'\r') || code == 0x85 || code == 0x2028 || code == 0x2029;
}

QString cleaned(const QString &text, QChar lineBreak)
{
    const auto first = std::find_if(text.cbegin(), text.cend(), needsCleaning);
    if (first == text.cend())
        return text;
    QString result;
    result.reserve(text.size());
    result.append(QStringView(text.cbegin(), first));
    for (auto it = first; it != text.cend(); ++it) {
        const char16_t code = it->unicode();
        if (!needsCleaning(*it)) {
            result.append(*it);
        } else if (code == u'\t') {
            result.append(u' ');
        } else if (isLineBreak(code)) {
            if (code == u'\r' && it + 1 != text.cend() && *(it + 1) == u'\n')
                ++it;
            result.append(lineBreak);
        }
    }
    return result;
}

} // namespace

QString shown(const QString &text)
{
    return cleaned(text, u' ');
}

QString shownMultiline(const QString &text)
{
    return cleaned(text, u'\n');
}

QString helpText(const QString &text)
{
    const QString plain = shownMultiline(text);
    if (!Qt::mightBeRichText(plain))
        return plain;
    // Pre-wrap keeps the spaces and line breaks as written and still wraps a long line.
    return u"<p style=\"white-space:pre-wrap\">" + plain.toHtmlEscaped() + u"</p>";
}

} // namespace Quillmarten::OutsideText
