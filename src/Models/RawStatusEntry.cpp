#include "Models/RawStatusEntry.h"

#include "Models/JsonValues.h"

namespace Quillmarten {

std::optional<RawStatusEntry> RawStatusEntry::decode(const simdjson::dom::element &value)
{
    simdjson::dom::object object;
    if (value.get_object().get(object) != simdjson::SUCCESS)
        return std::nullopt;

    RawStatusEntry entry;
    for (const simdjson::dom::key_value_pair field : object) {
        const std::string_view key = field.key;
        bool ok = true;
        if (key == "Works fine")
            ok = Json::readOptional(field.value, entry.worksFine);
        else if (key == "Some problems")
            ok = Json::readOptional(field.value, entry.someProblems);
        else if (key == "Doesn't work")
            ok = Json::readOptional(field.value, entry.doesntWork);
        else if (key == "result")
            ok = Json::readOptionalShared(field.value, entry.result);
        else if (key == "total")
            ok = Json::readOptional(field.value, entry.total);
        else if (key == "updated_at")
            ok = Json::readOptional(field.value, entry.updatedAt);
        if (!ok)
            return std::nullopt;
    }
    return entry;
}

} // namespace Quillmarten
