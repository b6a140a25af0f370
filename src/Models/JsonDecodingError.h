#pragma once

#include "Platform/Error.h"

namespace Quillmarten {

// A JSON value that does not have the shape a cached model value needs. The code names the
// kind of mismatch ("typeMismatch", "keyNotFound", "valueNotFound", "dataCorrupted").
class JsonDecodingError : public Error
{
public:
    using Error::Error;

    static JsonDecodingError typeMismatch(const QString &message);
    static JsonDecodingError keyNotFound(const QString &key);
    static JsonDecodingError valueNotFound(const QString &key);
    static JsonDecodingError dataCorrupted(const QString &message);
};

} // namespace Quillmarten
