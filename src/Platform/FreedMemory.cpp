#include "Platform/FreedMemory.h"

#include "Platform/BackgroundThreads.h"

#ifdef __GLIBC__
#include <cstdio>
#include <optional>

#include <malloc.h>
#include <unistd.h>
#endif

namespace Quillmarten {

#ifdef __GLIBC__
namespace {

constexpr long growthWorthGivingBack = 8L * 1024 * 1024;

// The process's resident bytes; none where the system does not say.
std::optional<long> residentBytes()
{
    std::FILE *statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return std::nullopt;
    long size = 0;
    long resident = 0;
    const bool read = std::fscanf(statm, "%ld %ld", &size, &resident) == 2;
    std::fclose(statm);
    if (!read)
        return std::nullopt;
    return resident * sysconf(_SC_PAGESIZE);
}

// The resident bytes the allocator holds no allocation in: the freed memory it keeps, beside what
// is resident outside it (code, stacks), which stays about the same. A block of its own that is
// mapped but not all touched yet (a parser's buffers during a decode) counts in full, so this
// reads low meanwhile, never high.
std::optional<long> residentNotInUse()
{
    const std::optional<long> resident = residentBytes();
    if (!resident)
        return std::nullopt;
    const struct mallinfo2 allocator = mallinfo2();
    return *resident - long(allocator.uordblks + allocator.hblkhd);
}

// What was resident and not in use just after memory last went back. Only the main-priority
// thread reads or writes it.
long notInUseAfterGiveBack = 0;

void giveBack()
{
    // The trim locks each of the allocator's arenas in turn, the main thread's too, and hands
    // pages back under the lock of the memory map.
    malloc_trim(0);
    notInUseAfterGiveBack = residentNotInUse().value_or(0);
}

} // namespace
#endif

void giveBackFreedMemory()
{
#ifdef __GLIBC__
    runOnceAtMainPriority(&giveBack);
#endif
}

void giveBackFreedMemoryOnceGrown()
{
#ifdef __GLIBC__
    runOnceAtMainPriority([] {
        const std::optional<long> notInUse = residentNotInUse();
        if (notInUse && *notInUse - notInUseAfterGiveBack < growthWorthGivingBack)
            return;
        giveBack();
    });
#endif
}

} // namespace Quillmarten
