// What a scan kept (scan.json) comes from disk and may be anything.
#include "CacheFileRoundTrip.h"
#include "Inventory/InstalledAppScanner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using Quillmarten::ScannedBundle;
    Quillmarten::Fuzz::checkCacheFileRoundTrip(data, size, &ScannedBundle::decodeFile,
                                               &ScannedBundle::encodeFile);
    return 0;
}
