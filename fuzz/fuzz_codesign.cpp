// Arbitrary executable bytes in, a signer's name or none out.
#include "Platform/CodeSigning.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace Quillmarten;
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    (void)CodeSigning::executableSigningCommonName(buffer);
    // The same bytes taken as the DER of a CMS blob.
    (void)CodeSigning::cmsSignerCommonName(bytes);
    return 0;
}
