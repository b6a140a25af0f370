#include "Platform/FreedMemory.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace Quillmarten {

void giveBackFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace Quillmarten
