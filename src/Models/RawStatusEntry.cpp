/*
 * Decodes one stored status entry from a parsed JSON object, matching each member name against the
 * coding keys and reading recognised members into the entry's optional fields through the Json
 * helpers. Members with other names are skipped.
 */
#include "Models/RawStatusEntry.h"

#include "Models/JsonValues.h"

namespace Quillmarten {

bool RawStatusEntry::decode(const simdjson::dom::element &value, RawStatusEntry &entry)
{
    simdjson::dom::object object;
    // A value that is not an object fails the entry before any field is touched.
    if (value.get_object().get(object) != simdjson::SUCCESS)
        return false;

    for (const simdjson::dom::key_value_pair field : object) {
        const std::string_view key = field.key;
        bool ok = true;
        // Told apart by length first: this runs for every member of every entry.
        switch (key.size()) {
        case 5:
            if (key == "total")
                ok = Json::readOptional(field.value, entry.total);
            break;
        case 6:
            if (key == "result")
                ok = Json::readOptionalShared(field.value, entry.result);
            break;
        case 10:
            if (key == "Works fine")
                ok = Json::readOptional(field.value, entry.worksFine);
            else if (key == "updated_at")
                ok = Json::readOptional(field.value, entry.updatedAt);
            break;
        case 12:
            if (key == "Doesn't work")
                ok = Json::readOptional(field.value, entry.doesntWork);
            break;
        case 13:
            if (key == "Some problems")
                ok = Json::readOptional(field.value, entry.someProblems);
            break;
        // Unknown member names of any length are ignored rather than treated as errors.
        default:
            break;
        }
        // The first member whose reader fails stops decoding; fields read before it stay set.
        if (!ok)
            return false;
    }
    return true;
}

} // namespace Quillmarten
