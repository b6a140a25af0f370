// The update cache file comes from disk and may be anything.
#include "CacheFileRoundTrip.h"
#include "Models/UpdateInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using Quillmarten::UpdateInfo;
    Quillmarten::Fuzz::checkCacheFileRoundTrip(data, size, &UpdateInfo::decodeCacheFile,
                                               &UpdateInfo::encodeCacheFile);
    return 0;
}
