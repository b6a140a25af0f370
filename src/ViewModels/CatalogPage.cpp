#include "ViewModels/CatalogPage.h"

namespace Quillmarten {

std::optional<QUrl> catalogPageURL(const QUrl &website, const QString &slug)
{
    // "." and ".." would name another page however they are written.
    if (slug.isEmpty() || slug == u"." || slug == u"..")
        return std::nullopt;
    if (!website.isValid() || website.isRelative() || website.host().isEmpty())
        return std::nullopt;
    QString path = website.path(QUrl::FullyEncoded);
    while (path.endsWith(u'/'))
        path.chop(1);
    // Every character outside the unreserved set is escaped, "/", "?" and "#" included, so the
    // slug stays one path segment.
    path += u"/app/" + QString::fromLatin1(QUrl::toPercentEncoding(slug));
    QUrl page = website;
    page.setPath(path, QUrl::StrictMode);
    page.setQuery(QString());
    page.setFragment(QString());
    if (!page.isValid())
        return std::nullopt;
    return page;
}

} // namespace Quillmarten
