/*
 * Reads one developer statement from a parsed JSON object member by member. The optional fields
 * are written straight into the caller's struct, while status is held aside until the end. A
 * statement without a string status is therefore rejected even after its other members were read.
 */
#include "Models/DeveloperStatus.h"

#include "Models/JsonValues.h"

namespace Quillmarten {

bool DeveloperStatus::decode(const simdjson::dom::element &value, DeveloperStatus &statement)
{
    simdjson::dom::object object;
    if (value.get_object().get(object) != simdjson::SUCCESS)
        return false;

    std::optional<QString> status;
    // Unknown members are ignored. A repeated member is read again, and the later one wins.
    for (const simdjson::dom::key_value_pair field : object) {
        const std::string_view key = field.key;
        bool ok = true;
        if (key == "status") {
            status = Json::string(field.value);
            ok = status.has_value();
        } else if (key == "appVersion") {
            ok = Json::readOptional(field.value, statement.appVersion);
        } else if (key == "reference") {
            ok = Json::readOptional(field.value, statement.reference);
        } else if (key == "macosBinary") {
            ok = Json::readOptional(field.value, statement.macosBinary);
        } else if (key == "updated_by") {
            ok = Json::readOptional(field.value, statement.updatedBy);
        } else if (key == "updated_at") {
            ok = Json::readOptional(field.value, statement.updatedAt);
        }
        if (!ok)
            return false;
    }
    if (!status)
        return false;
    statement.status = std::move(*status);
    return true;
}

} // namespace Quillmarten
