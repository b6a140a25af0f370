#pragma once

#include <cstddef>

namespace Quillmarten {

// From this size on, a buffer that is filled at once is worth backing with large pages: each of
// its small pages would otherwise cost a fault of its own when first touched, and on a virtual
// machine a fault costs several microseconds.
inline constexpr std::size_t largePagesFrom = 8 * 1024 * 1024;

// Asks the system to back the whole pages of [start, start + bytes), which must lie in one
// allocation not yet touched, with large pages. Only a hint; nothing where there are none.
void preferLargePages(const void *start, std::size_t bytes);

// Has every page of [start, start + bytes) fault in now, from the calling thread. A page that
// first faults inside a system call that fills it (a read) is zeroed while the process's memory
// map is locked, and a thread that maps memory meanwhile (the main thread growing its heap as it
// paints) waits for all of them; faulted from the thread's own code it does not.
void faultInPages(void *start, std::size_t bytes);

} // namespace Quillmarten
