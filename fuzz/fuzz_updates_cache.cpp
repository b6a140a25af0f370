// The update cache file comes from disk and may be anything. What decodes must be written
// in a form that reads back whole and is written again the same way.
#include "Models/UpdateInfo.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using Quillmarten::UpdateInfo;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const auto entries = UpdateInfo::decodeCacheFile(bytes);
    if (entries.isEmpty())
        return 0;
    const QByteArray written = UpdateInfo::encodeCacheFile(entries);
    const auto reread = UpdateInfo::decodeCacheFile(written);
    if (reread.size() != entries.size() || UpdateInfo::encodeCacheFile(reread) != written)
        __builtin_trap();
    return 0;
}
