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

    static FailableDecodable decode(const simdjson::dom::element &element) { return {T::decode(element)}; }
};

} // namespace Quillmarten
