#pragma once

#include "Models/CompatibilityStatus.h"

#include <QString>

#include <optional>

namespace Quillmarten {

// The status and note of the user's earlier report for one application, release and version,
// as the report form needs them to edit it.
struct ExistingReport
{
    CompatibilityStatus status = CompatibilityStatus::worksFine;
    std::optional<QString> note;

    bool operator==(const ExistingReport &) const = default;
};

} // namespace Quillmarten
