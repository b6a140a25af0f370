#pragma once

#include "Models/CompatibilityStatus.h"

#include <QString>

#include <optional>

namespace Quillmarten {

// One of the signed-in user's stored reports on one application, as "Your Reports" lists it.
struct UserReport
{
    QString id;                 // the report's key in the user's report list
    QString platformVersionKey; // may be a release the release table does not know
    CompatibilityStatus status = CompatibilityStatus::worksFine;
    QString appVersion;
    std::optional<QString> note;

    bool operator==(const UserReport &) const = default;
};

} // namespace Quillmarten
