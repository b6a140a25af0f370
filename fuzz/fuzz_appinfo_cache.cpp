// The application-info cache file comes from disk and may be anything. What decodes must be
// written in a form that reads back whole and is written again the same way.
#include "Models/AppInfoCacheEntry.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using Quillmarten::AppInfoCacheEntry;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const auto entries = AppInfoCacheEntry::decodeCacheFile(bytes);
    if (entries.isEmpty())
        return 0;
    const QByteArray written = AppInfoCacheEntry::encodeCacheFile(entries);
    const auto reread = AppInfoCacheEntry::decodeCacheFile(written);
    if (reread.size() != entries.size() || AppInfoCacheEntry::encodeCacheFile(reread) != written)
        __builtin_trap();
    return 0;
}
