/*
 * Turns a message into one log line. Scanning stops at the first layout control, and a text with
 * none is returned as it is. Otherwise the text is rebuilt with each control escaped. logMessage()
 * removes secrets before escaping.
 */
#include "Logging/LogText.h"

#include "Platform/LayoutControls.h"
#include "Platform/SecretInUse.h"

#include <algorithm>

namespace Quillmarten {

namespace {

QString escape(char16_t code)
{
    switch (code) {
    case u'\n':
        return QStringLiteral("\\n");
    case u'\r':
        return QStringLiteral("\\r");
    case u'\t':
        return QStringLiteral("\\t");
    default:
        break;
    }
    if (code <= 0xff)
        return QStringLiteral("\\x%1").arg(uint(code), 2, 16, QLatin1Char('0'));
    return QStringLiteral("\\u{%1}").arg(uint(code), 4, 16, QLatin1Char('0'));
}

} // namespace

QString oneLogLine(const QString &text)
{
    const auto first = std::find_if(text.cbegin(), text.cend(), isLayoutControl);
    if (first == text.cend())
        return text;
    QString line;
    // Eight extra places give room for a few escapes before the string has to grow.
    line.reserve(text.size() + 8);
    // The part before the first control holds none, so it is copied in one piece.
    line.append(QStringView(text.cbegin(), first));
    for (auto it = first; it != text.cend(); ++it) {
        if (isLayoutControl(*it))
            line.append(escape(it->unicode()));
        else
            line.append(*it);
    }
    return line;
}

QString logMessage(const QString &message)
{
    return oneLogLine(withoutSecrets(message, TextOrigin::program));
}

} // namespace Quillmarten
