#pragma once

// Scalar readers shared by the catalog decoders. Only .cpp files include this: simdjson.h is large.

#include "Models/CompactText.h"

#include <QString>

#include <simdjson.h>

#include <cmath>
#include <optional>
#include <string_view>

namespace Quillmarten::Json {

inline QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// A text that recurs throughout the catalog (platform and release keys, verdict texts, version
// keys) as a string over storage that lasts until the process ends: no allocation for each
// occurrence, and no reference counting when it is copied. Any text may be passed; one that is not
// shared (longer than 16 bytes, or past the store's capacity) comes back as a new string.
QString sharedText(std::string_view text);

// True when `utf8` spells `text` (ASCII texts only; anything else counts as different).
bool spells(std::string_view utf8, const QString &text);

inline std::optional<QString> string(const simdjson::dom::element &value)
{
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS)
        return std::nullopt;
    return toQString(text);
}

// An integral number that fits a signed 64-bit value: 3 and 3.0 qualify, 3.5, "3", true and
// 2^63 do not. is_double() is true for every number, so the stored kind decides.
inline std::optional<qint64> integer(const simdjson::dom::element &value)
{
    switch (value.type()) {
    case simdjson::dom::element_type::INT64:
        return value.get_int64().value_unsafe();
    case simdjson::dom::element_type::DOUBLE: {
        const double number = value.get_double().value_unsafe();
        // 2^63 is exactly representable; -2^63 is the one in-range value at the lower bound.
        if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0))
            return std::nullopt;
        if (std::trunc(number) != number)
            return std::nullopt;
        return static_cast<qint64>(number);
    }
    default:
        // UINT64 only holds values above the signed range.
        return std::nullopt;
    }
}

inline bool isNull(const simdjson::dom::element &value)
{
    return value.type() == simdjson::dom::element_type::NULL_VALUE;
}

// Strict optional members: null reads as absent, a value of another type is a failure (false).
inline bool readOptional(const simdjson::dom::element &value, std::optional<QString> &out)
{
    if (isNull(value)) {
        out.reset();
        return true;
    }
    out = string(value);
    return out.has_value();
}

inline bool readOptionalShared(const simdjson::dom::element &value, std::optional<QString> &out)
{
    std::string_view text;
    if (value.get_string().get(text) == simdjson::SUCCESS) {
        out = sharedText(text);
        return true;
    }
    out.reset();
    return isNull(value);
}

inline bool readOptional(const simdjson::dom::element &value, std::optional<CompactText> &out)
{
    out.reset();
    std::string_view text;
    if (value.get_string().get(text) == simdjson::SUCCESS) {
        out = CompactText::fromUtf8(text);
        return true;
    }
    return isNull(value);
}

inline bool readOptional(const simdjson::dom::element &value, std::optional<qint64> &out)
{
    if (isNull(value)) {
        out.reset();
        return true;
    }
    out = integer(value);
    return out.has_value();
}

} // namespace Quillmarten::Json
