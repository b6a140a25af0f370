#include "Platform/UrlPath.h"

namespace Quillmarten {

QUrl urlByAppendingPath(const QUrl &base, QStringView path)
{
    QString joined = base.path();
    while (joined.endsWith(u'/'))
        joined.chop(1);
    if (!path.isEmpty() && !path.startsWith(u'/'))
        joined += u'/';
    joined += path;
    QUrl url = base;
    url.setPath(joined);
    return url;
}

} // namespace Quillmarten
