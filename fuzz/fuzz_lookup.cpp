// The App Store lookup's answer is read from the network. Any bytes either give a result with a
// version or fail with a decoding error; nothing else may escape.
#include "Models/JsonDecodingError.h"
#include "Updates/ITunesLookupParser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace Quillmarten;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        const std::optional<ITunesLookupResult> result =
            ITunesLookupParser::parse(bytes, QStringLiteral("com.example.a"));
        if (result && result->storeURL && !result->storeURL->isValid())
            __builtin_trap();
    } catch (const JsonDecodingError &) {
    }
    return 0;
}
