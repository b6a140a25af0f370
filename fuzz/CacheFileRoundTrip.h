#pragma once

// What the fuzz targets of the cache files share. A cache file comes from disk and may be anything;
// what decodes must be written in a form that reads back whole and is written again the same way.

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace Quillmarten::Fuzz {

// `decode` gives the file's entries, none when the bytes do not decode; `encode` writes them.
template<typename Decode, typename Encode>
void checkCacheFileRoundTrip(const uint8_t *data, size_t size, Decode decode, Encode encode)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const auto entries = decode(bytes);
    if (entries.isEmpty())
        return;
    const QByteArray written = encode(entries);
    const auto reread = decode(written);
    if (reread.size() != entries.size() || encode(reread) != written)
        __builtin_trap();
}

} // namespace Quillmarten::Fuzz
