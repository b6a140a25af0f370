// Info.plist bytes, XML or binary.
#include "Platform/InfoDictionary.h"
#include "Platform/PropertyList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace Quillmarten;
    // A deep copy: the parser gets a buffer of exactly the input's bytes plus Qt's terminator,
    // as it does when reading a file.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // What the direct readers take, they must read as the library does.
    for (const auto &common : {PropertyList::readCommonXml(bytes), PropertyList::readCommonBinary(bytes)}) {
        if (common && PropertyList::parseWithLibrary(bytes) != common)
            std::abort();
    }
    if (const auto info = InfoDictionary::fromBytes(bytes)) {
        (void)info->string(QStringLiteral("CFBundleIdentifier"));
        (void)info->integer(QStringLiteral("CFBundleVersion"));
        (void)info->array(QStringLiteral("CFBundleURLTypes"));
    }
    return 0;
}
