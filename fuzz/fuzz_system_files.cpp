// The system files the machine's facts come from: the hardware model (a DMI file on Linux, a
// sysctl value on macOS), the machine-info file with the computer's chosen name, and the kernel
// release. The first byte picks the reader, the rest is the file. A model, when there is one, is
// never blank and holds no zero byte, a chosen name is never blank, and version parts are never
// negative.
#include "Platform/SystemFacts.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace Quillmarten;
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, static_cast<qsizetype>(size - 1));
    switch (data[0] % 3) {
    case 0: {
        const std::optional<QString> model = LiveSystemFacts::modelFromRawValue(bytes);
        if (model && (model->trimmed().isEmpty() || model->contains(QChar(u'\0'))))
            __builtin_trap();
        break;
    }
    case 1: {
        for (const QString &hostName : {QString(), QStringLiteral("jane-laptop")}) {
            const std::optional<QString> name = LiveSystemFacts::computerNameFrom(bytes, hostName);
            if (name && name->trimmed().isEmpty())
                __builtin_trap();
            if (!hostName.isEmpty() && !name)
                __builtin_trap();
        }
        break;
    }
    default: {
        const OSVersion version = LiveSystemFacts::parseKernelRelease(QString::fromUtf8(bytes));
        if (version.majorVersion < 0 || version.minorVersion < 0 || version.patchVersion < 0)
            __builtin_trap();
        break;
    }
    }
    return 0;
}
