// The application-info cache file comes from disk and may be anything.
#include "CacheFileRoundTrip.h"
#include "Models/AppInfoCacheEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using Quillmarten::AppInfoCacheEntry;
    Quillmarten::Fuzz::checkCacheFileRoundTrip(data, size, &AppInfoCacheEntry::decodeCacheFile,
                                               &AppInfoCacheEntry::encodeCacheFile);
    return 0;
}
