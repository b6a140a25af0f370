#pragma once

// Only .cpp files include this: simdjson.h is large.

#include <QByteArray>

#include <simdjson.h>

namespace Quillmarten::Json {

// Parses JSON text into `parser`, skipping a leading UTF-8 byte order mark. A number that is valid
// JSON but beyond what the parser can hold (an integer past 64 bits, a magnitude past the double
// range) would otherwise fail the whole text; it is read as a non-integral number instead, so only
// the member holding it fails its type check.
simdjson::error_code parse(simdjson::dom::parser &parser, const QByteArray &text,
                           simdjson::dom::element &root);

// Begins reading JSON text on demand, skipping a leading UTF-8 byte order mark: only the tokens
// are found here, and nothing is read before the caller asks for it. The parser reads past the
// end of its input; where the array lacks that room, the text is copied into `copy`, which must
// then live as long as `document`.
simdjson::error_code iterate(simdjson::ondemand::parser &parser, const QByteArray &text,
                             simdjson::padded_string &copy, simdjson::ondemand::document &document);

} // namespace Quillmarten::Json
