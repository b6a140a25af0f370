/*
 * Builds request addresses from a base address and checks addresses read from outside; each helper
 * returns a new QUrl or byte string and leaves the base unchanged.
 */
#include "Platform/UrlPath.h"

namespace Quillmarten {

QUrl urlByAppendingPath(const QUrl &base, QStringView path)
{
    QString joined = base.path();
    // Every trailing slash is dropped, then exactly one is put back; example: base path "/api/"
    // with "v1/items" gives "/api/v1/items", and an empty path gives "/api".
    while (joined.endsWith(u'/'))
        joined.chop(1);
    if (!path.isEmpty() && !path.startsWith(u'/'))
        joined += u'/';
    joined += path;
    QUrl url = base;
    url.setPath(joined);
    return url;
}

QByteArray formEncoded(const QueryItems &items)
{
    QByteArray encoded;
    for (const auto &[name, value] : items) {
        if (!encoded.isEmpty())
            encoded += '&';
        encoded += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return encoded;
}

QUrl urlByAddingQueryItems(const QUrl &base, const QueryItems &items)
{
    QByteArray query = base.query(QUrl::FullyEncoded).toLatin1();
    const QByteArray added = formEncoded(items);
    // The '&' is added only when both sides hold items, so no leading or doubled separator
    // appears.
    if (!query.isEmpty() && !added.isEmpty())
        query += '&';
    query += added;
    QUrl url = base;
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

std::optional<QUrl> webAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return std::nullopt;
    return url;
}

} // namespace Quillmarten
