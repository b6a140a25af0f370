// Swapping the two versions must flip the answer, whatever the bytes.
#include "Models/SparkleVersionComparator.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    const void *nul = std::memchr(bytes, 0, size);
    // With a zero byte, the versions are the bytes before and after the first one; without one,
    // the input is cut in half, so 5 bytes give versions of 2 and 3 bytes.
    const size_t split = nul ? static_cast<size_t>(static_cast<const char *>(nul) - bytes) : size / 2;
    const size_t secondStart = nul ? split + 1 : split;

    const QString a = QString::fromUtf8(bytes, static_cast<qsizetype>(split));
    const QString b = QString::fromUtf8(bytes + secondStart, static_cast<qsizetype>(size - secondStart));

    using Quillmarten::SparkleVersionComparator;
    const int forward = SparkleVersionComparator::compare(a, b);
    const int backward = SparkleVersionComparator::compare(b, a);
    // The comparator may answer only -1, 0 or 1, and swapping its arguments must negate the
    // answer.
    if (forward < -1 || forward > 1 || forward != -backward)
        __builtin_trap();
    // Any version, however malformed, must compare equal to itself.
    if (SparkleVersionComparator::compare(a, a) != 0)
        __builtin_trap();
    return 0;
}
