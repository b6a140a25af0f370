#pragma once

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
    std::optional<QString> updatedAt{};

    static constexpr std::array<QLatin1String, 6> codingKeys{
        QLatin1String("Works fine"), QLatin1String("Some problems"), QLatin1String("Doesn't work"),
        QLatin1String("result"),     QLatin1String("total"),         QLatin1String("updated_at")};

    // Strict: a member of the wrong type fails the whole entry; missing or null members are absent.
    static std::optional<RawStatusEntry> decode(const simdjson::dom::element &value);

    friend bool operator==(const RawStatusEntry &, const RawStatusEntry &) = default;
};

} // namespace Quillmarten
