// The deployment settings file is read at every start. Whatever it holds, the reader gives
// settings or its own typed error, never anything else.
#include "Platform/BackendConfig.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace Quillmarten;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        const BackendConfig config = BackendConfig::parse(bytes, QStringLiteral("backend.json"));
        (void)config.databaseURL.toString();
    } catch (const BackendConfigError &) {
    }
    return 0;
}
