#pragma once

#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>

namespace Quillmarten {

// The case whose rawValue() is exactly `raw`, if any.
template<typename Enum, std::size_t count>
std::optional<Enum> caseFromRawValue(QStringView raw, const std::array<Enum, count> &cases)
{
    for (Enum candidate : cases) {
        if (raw == rawValue(candidate))
            return candidate;
    }
    return std::nullopt;
}

} // namespace Quillmarten
