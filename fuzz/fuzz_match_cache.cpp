// The kept-matches file comes from disk and may be anything. What decodes must be written in a
// form that reads back as the same matches.
#include "Inventory/MatchCache.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using Quillmarten::RememberedMatches;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString stamp = QStringLiteral("1024-1700000000000-1700000000000");
    const std::optional<RememberedMatches> matches = RememberedMatches::decode(bytes, stamp);
    if (!matches)
        return 0;
    const QByteArray written = matches->encode(stamp);
    const std::optional<RememberedMatches> reread = RememberedMatches::decode(written, stamp);
    if (!reread || *reread != *matches || reread->encode(stamp) != written)
        __builtin_trap();
    return 0;
}
