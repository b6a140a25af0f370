/*
 * Cleans outside text for display: characters that isLayoutControl reports are turned into a space
 * or a line break, or dropped, and every other character is kept. shown() and shownMultiline()
 * differ only in what a line break becomes; helpText() escapes the multiline form when Qt would
 * take it for markup.
 */
#include "Views/Common/OutsideText.h"

#include "Platform/LayoutControls.h"

#include <QTextDocument>

#include <algorithm>

namespace Quillmarten::OutsideText {

namespace {

// LF, VT, FF and CR (U+000A to U+000D), NEL, and the Unicode line and paragraph separators.
bool isLineBreak(char16_t code)
{
    return (code >= u'\n' && code <= u'\r') || code == 0x85 || code == 0x2028 || code == 0x2029;
}

QString cleaned(const QString &text, QChar lineBreak)
{
    // With no layout control at all, the text comes back shared, not rebuilt.
    const auto first = std::find_if(text.cbegin(), text.cend(), isLayoutControl);
    if (first == text.cend())
        return text;
    QString result;
    result.reserve(text.size());
    result.append(QStringView(text.cbegin(), first));
    for (auto it = first; it != text.cend(); ++it) {
        const char16_t code = it->unicode();
        if (!isLayoutControl(*it)) {
            result.append(*it);
        } else if (code == u'\t') {
            result.append(u' ');
        } else if (isLineBreak(code)) {
            // CR LF yields one break: the LF is skipped.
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
