#pragma once

#include "Platform/BackgroundThreads.h"

#include <semaphore>

namespace Quillmarten {

// Returns once the main-priority thread has done what was handed to it so far (memory freed by
// the work measured, given back to the system): that is work of the program's too. The thread
// takes its work in turn, so a mark handed to it now runs after the rest.
inline void waitForMainPriorityWork()
{
    static std::binary_semaphore done(0);
    runOnceAtMainPriority([] { done.release(); });
    done.acquire();
}

} // namespace Quillmarten
