#pragma once

#include <QLatin1String>
#include <QString>

#include <array>
#include <optional>

namespace simdjson::dom {
class element;
} // namespace simdjson::dom

namespace Quillmarten {

// A developer's own statement about one macOS release. `status` is free text; the displays
// single out "supported".
struct DeveloperStatus
{
    QString status{};
    std::optional<QString> appVersion{};
    std::optional<QString> reference{};
    std::optional<QString> macosBinary{};
    std::optional<QString> updatedBy{};
    std::optional<QString> updatedAt{};

    // The stored keys mix camel case and snake case; that is the format, not a slip.
    static constexpr std::array<QLatin1String, 6> codingKeys{
        QLatin1String("status"),      QLatin1String("appVersion"), QLatin1String("reference"),
        QLatin1String("macosBinary"), QLatin1String("updated_by"), QLatin1String("updated_at")};

    // Strict: "status" must be a string; the other members are optional strings, and a member of
    // another type fails the whole statement.
    // Decodes in place; false when the statement fails (`statement` is then left partly filled).
    static bool decode(const simdjson::dom::element &value, DeveloperStatus &statement);

    friend bool operator==(const DeveloperStatus &, const DeveloperStatus &) = default;
};

} // namespace Quillmarten
