/*
 * Hints for a freshly allocated buffer. preferLargePages asks madvise for huge pages over the
 * whole 4096-byte pages inside the range, and faultInPages writes one byte per page so that each
 * page faults in now.
 */
#include "Platform/LargePages.h"

#include <cstdint>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

namespace Quillmarten {

void preferLargePages([[maybe_unused]] const void *start, [[maybe_unused]] std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t page = 4096;
    // Start rounds up and end rounds down: start 4097 with 8192 bytes gives [8192, 12288).
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(start) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(start) + bytes) & ~(page - 1);
    if (end > first)
        madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
#endif
}

void faultInPages(void *start, std::size_t bytes)
{
    constexpr std::size_t page = 4096;
    auto *const first = static_cast<volatile char *>(start);
    for (std::size_t offset = 0; offset < bytes; offset += page)
        first[offset] = 0;
}

} // namespace Quillmarten
