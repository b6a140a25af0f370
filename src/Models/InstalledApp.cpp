/*
 * Turns a bundle URL into its path text, dropping trailing slashes but keeping a lone "/".
 */
#include "Models/InstalledApp.h"

namespace Quillmarten {

QString bundlePathText(const QUrl &url)
{
    QString path = url.isLocalFile() ? url.toLocalFile() : url.path(QUrl::FullyDecoded);
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

} // namespace Quillmarten
