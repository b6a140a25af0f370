/*
 * Accepts outside text as a URL only when it parses strictly as an absolute http or https address
 * with a host.
 */
#include "Platform/WebAddress.h"

namespace Quillmarten {

std::optional<QUrl> webAddress(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Strict mode makes malformed text invalid instead of silently corrected, so the check below
    // rejects it.
    QUrl url(text, QUrl::StrictMode);
    if (!isWebAddress(url))
        return std::nullopt;
    return url;
}

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

} // namespace Quillmarten
