// Arbitrary bytes of a bundle's icon file in, the PNG drawn from its largest entry or none out.
#include "Backend/AppIcon.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace Quillmarten;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto icon = largestIcnsImage(bytes))
        (void)iconPNG(*icon, 512);
    return 0;
}
