// Arbitrary executable bytes in, a signer's name or none out, and the developer name made of it.
#include "Backend/DeveloperName.h"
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
    if (const auto name = CodeSigning::executableSigningCommonName(buffer))
        (void)cleanCertificateName(*name);
    // The same bytes taken as the DER of a CMS blob.
    if (const auto name = CodeSigning::cmsSignerCommonName(bytes))
        (void)cleanCertificateName(*name);
    // And as a common name itself.
    (void)cleanCertificateName(QString::fromUtf8(bytes));
    return 0;
}
