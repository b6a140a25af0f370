// A server's words and a secret its request carried, split at the first NUL. Whatever the words,
// what is shown of them is the fixed sentence that withholds them, or holds no secret of eight
// characters or more as it was sent.
#include "Platform/SecretInUse.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    const void *nul = std::memchr(bytes, 0, size);
    const size_t split = nul ? static_cast<size_t>(static_cast<const char *>(nul) - bytes) : size;
    const size_t secretStart = nul ? split + 1 : size;

    const QString words = QString::fromUtf8(bytes, static_cast<qsizetype>(split));
    const QString secret = QString::fromUtf8(bytes + secretStart, static_cast<qsizetype>(size - secretStart));

    using namespace Quillmarten;
    const QString shown = serverWords(words, {secret});
    if (shown != withheldServerWords() && secret.size() >= shortestSecretCutAnywhere &&
        shown.contains(secret, Qt::CaseInsensitive))
        __builtin_trap();
    return 0;
}
