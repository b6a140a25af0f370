#include "Views/Common/OutsideText.h"

#include <QTextDocument>

#include <algorithm>

namespace Quillmarten::OutsideText {

namespace {

bool isBidiControl(QChar character)
{
    const char16_t code = character.unicode();
    return (code >= 0x202a && code <= 0x202e) || (code >= 0x2066 && code <= 0x2069) || code == 0x200e ||
           code == 0x200f || code == 0x061c;
}

} // namespace

QString shown(const QString &text)
{
    // Most texts hold none; they are handed back as they are, without a copy.
    if (std::none_of(text.cbegin(), text.cend(), isBidiControl))
        return text;
    QString cleaned = text;
    cleaned.removeIf(isBidiControl);
    return cleaned;
}

QString helpText(const QString &text)
{
    const QString plain = shown(text);
    if (!Qt::mightBeRichText(plain))
        return plain;
    // Pre-wrap keeps the spaces and line breaks as written and still wraps a long line.
    return u"<p style=\"white-space:pre-wrap\">" + plain.toHtmlEscaped() + u"</p>";
}

} // namespace Quillmarten::OutsideText
