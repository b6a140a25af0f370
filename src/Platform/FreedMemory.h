#pragma once

#include "Platform/BackgroundThreads.h"

#include <utility>

namespace Quillmarten {

// Hands memory the program has freed back to the system. After a large structure (a catalog of
// tens of thousands of records) is freed, glibc's allocator keeps the pages for the process
// unless asked; elsewhere this does nothing. Safe on any thread; returns at once, the memory goes
// back soon after on the main-priority thread, once however often it is asked meanwhile.
void giveBackFreedMemory();

// As giveBackFreedMemory(), for work that may have freed little or much (a scan's parsing, a
// decode): the memory goes back only once the freed memory the process keeps resident has grown by
// a few megabytes since memory last went back. What the process holds in use does not count: a
// start that has just decoded its catalog has grown by its records, not by freed memory. Handing
// memory back costs about the same however little there is (every free piece of every arena is
// walked and handed back again, and every core the process runs on stops to forget the pages),
// and the next work faults the pages in again; below that growth the pages stay for it to reuse.
void giveBackFreedMemoryOnceGrown();

enum class FreedMemory
{
    kept,
    givenBack,
};

// Lets go of `value` on a background thread, so that when it held the last reference to a
// large structure, freeing that costs the caller's thread nothing; the freed memory is then handed
// back to the system when asked.
template<typename T> void releaseInBackground(T value, FreedMemory memory = FreedMemory::kept)
{
    startAtLowPriority(backgroundPool(), [held = std::move(value), memory]() mutable {
        held = T();
        if (memory == FreedMemory::givenBack)
            giveBackFreedMemory();
    });
}

} // namespace Quillmarten
