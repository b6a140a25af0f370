/*
 * Accepts a name only if it is one path component: not empty, "." or "..", and free of '/' and
 * NUL.
 */
#include "Platform/PathComponent.h"

namespace Quillmarten {

bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(QChar(u'\0'));
}

} // namespace Quillmarten
