/*
 * Maps each verdict to its stored text and back. The reverse lookup tries rawValue on each status,
 * so both directions share one set of texts.
 */
#include "Models/CompatibilityStatus.h"

namespace Quillmarten {

QString rawValue(CompatibilityStatus status)
{
    switch (status) {
    case CompatibilityStatus::worksFine:
        return QStringLiteral("Works fine");
    case CompatibilityStatus::someProblems:
        return QStringLiteral("Some problems");
    case CompatibilityStatus::doesntWork:
        // doesntWork reaches the final return, as does any value outside the enum.
        break;
    }
    return QStringLiteral("Doesn't work");
}

std::optional<CompatibilityStatus> compatibilityStatusFromRawValue(QStringView text)
{
    for (CompatibilityStatus status : allCompatibilityStatuses) {
        if (text == rawValue(status))
            return status;
    }
    return std::nullopt;
}

} // namespace Quillmarten
