// Mach-O headers and load commands from arbitrary bytes: architectures and linked libraries.
#include "Platform/MachOReader.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace Quillmarten;
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);

    const auto headers = MachOReader::read(buffer, MachOParts::Architectures);
    const auto full = MachOReader::read(buffer, MachOParts::LoadCommands);
    // Both depths must agree on what the file is and on its processor types.
    if (headers.has_value() != full.has_value() || (headers && headers->cpuTypes != full->cpuTypes))
        __builtin_trap();
    if (full) {
        for (const MachOImage &image : full->images) {
            if (image.offset > size || image.size > size - image.offset)
                __builtin_trap();
            for (const QString &name : image.linkedLibraries) {
                if (name.isEmpty())
                    __builtin_trap();
            }
        }
    }
    return 0;
}
