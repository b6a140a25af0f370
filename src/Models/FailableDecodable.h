#pragma once

#include <optional>

namespace simdjson::dom {
class element;
} // namespace simdjson::dom

namespace Quillmarten {

// Decodes one element of a larger document without letting its failure fail the document: a
// value that T's decoder rejects simply leaves `value` absent.
template<typename T> struct FailableDecodable
{
    std::optional<T> value;

    // Any further arguments go to T's decoder (for what it reports besides the value).
    template<typename... Arguments>
    static FailableDecodable decode(const simdjson::dom::element &element, Arguments &...arguments)
    {
        return {T::decode(element, arguments...)};
    }
};

} // namespace Quillmarten
