#include "Platform/FreedMemory.h"

#include "Platform/BackgroundThreads.h"

#ifdef __GLIBC__
#include <atomic>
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

// What was resident just after memory last went back.
std::atomic<long> residentAfterGiveBack = 0;

void giveBack()
{
    // The trim locks each of the allocator's arenas in turn, the main thread's too, and hands
    // pages back under the lock of the memory map.
    malloc_trim(0);
    residentAfterGiveBack = residentBytes().value_or(0);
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
        const std::optional<long> resident = residentBytes();
        if (resident && *resident - residentAfterGiveBack < growthWorthGivingBack)
            return;
        giveBack();
    });
#endif
}

} // namespace Quillmarten
