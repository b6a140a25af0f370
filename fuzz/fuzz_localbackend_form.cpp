// The local backend takes the storage bucket's browser-form uploads and the token refresh's
// form from whatever runs against it. The first line of the input is the content type, the rest
// the body. Every part read is a piece of the body.
#include "localbackend/FormData.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace Quillmarten::LocalBackend;
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const qsizetype newline = input.indexOf('\n');
    const QByteArray contentType = newline < 0 ? input : input.left(newline);
    const QByteArray body = newline < 0 ? QByteArray() : input.mid(newline + 1);

    (void)parseUrlEncodedForm(body);
    const QByteArray boundary = multipartBoundary(contentType);
    if (const auto parts = parseMultipart(body, boundary)) {
        qsizetype total = 0;
        for (const FormPart &part : *parts) {
            total += part.data.size();
            if (part.name.isEmpty() || !body.contains(part.data))
                __builtin_trap();
        }
        if (total > body.size())
            __builtin_trap();
    }
    return 0;
}
