// Info.plist bytes, XML or binary.
#include "Platform/InfoDictionary.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace Quillmarten;
    // A deep copy: the parser gets a buffer of exactly the input's bytes plus Qt's terminator,
    // as it does when reading a file.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto info = InfoDictionary::fromBytes(bytes)) {
        (void)info->string(QStringLiteral("CFBundleIdentifier"));
        (void)info->integer(QStringLiteral("CFBundleVersion"));
        (void)info->array(QStringLiteral("CFBundleURLTypes"));
    }
    return 0;
}
