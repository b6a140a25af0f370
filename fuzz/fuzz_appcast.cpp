// Appcast feeds come from any server an installed application names. Whatever the bytes, the
// reader must end without a crash, and the chosen item must be one of the items read.
#include "Updates/AppcastItem.h"
#include "Updates/AppcastXMLParser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace Quillmarten;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QList<AppcastItem> items = AppcastXMLParser::parse(bytes);
    for (const std::optional<QString> &osVersion :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("14.6.1"))}) {
        const std::optional<AppcastItem> chosen =
            latestApplicableItem(items, osVersion, QStringLiteral("arm64"));
        if (chosen && (!items.contains(*chosen) || chosen->channel))
            __builtin_trap();
    }
    return 0;
}
