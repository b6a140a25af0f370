#include "Platform/FreedMemory.h"

#include "Platform/BackgroundThreads.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace Quillmarten {

void giveBackFreedMemory()
{
#ifdef __GLIBC__
    // The trim locks each of the allocator's arenas in turn, the main thread's too, and hands
    // pages back under the lock of the memory map.
    runOnceAtMainPriority([] { malloc_trim(0); });
#endif
}

} // namespace Quillmarten
