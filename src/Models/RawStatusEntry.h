#pragma once

#include "Models/CompactText.h"

#include <QLatin1String>
#include <QString>

#include <array>
#include <optional>

namespace simdjson::dom {
class element;
} // namespace simdjson::dom

namespace Quillmarten {

// The stored community counts for one application version on one macOS release. `result` and
// `total` are carried as stored; verdicts and totals are always recomputed from the three counts.
struct RawStatusEntry
{
    std::optional<qint64> worksFine{};
    std::optional<qint64> someProblems{};
    std::optional<qint64> doesntWork{};
    std::optional<QString> result{};
    std::optional<qint64> total{};
    // Kept compact: a catalog holds about a hundred thousand of them.
    std::optional<CompactText> updatedAt{};

    static constexpr std::array<QLatin1String, 6> codingKeys{
        QLatin1String("Works fine"), QLatin1String("Some problems"), QLatin1String("Doesn't work"),
        QLatin1String("result"),     QLatin1String("total"),         QLatin1String("updated_at")};

    // Strict: a member of the wrong type fails the whole entry (false, and `entry` is left partly
    // filled); missing or null members are absent. Decodes in place, since a catalog holds about a
    // hundred thousand entries.
    static bool decode(const simdjson::dom::element &value, RawStatusEntry &entry);

    friend bool operator==(const RawStatusEntry &, const RawStatusEntry &) = default;
};

} // namespace Quillmarten
