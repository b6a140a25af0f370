/*
 * Maps each error kind to a stable code and a user-facing message and hands both to the Error
 * base.
 */
#include "Backend/AppCreationError.h"

#include <utility>

namespace Quillmarten {

namespace {

// The code and the message of each kind.
std::pair<QString, QString> describe(AppCreationError::Kind kind)
{
    switch (kind) {
    case AppCreationError::Kind::missingBundleId:
        return {QStringLiteral("appCreation.missingBundleId"),
                QStringLiteral("This app has no bundle identifier, so it can't be added to the catalog.")};
    case AppCreationError::Kind::uniqueIdAllocationFailed:
        return {QStringLiteral("appCreation.uniqueIdAllocationFailed"),
                QStringLiteral("Couldn't find a free catalog number for this app. Please try again.")};
    case AppCreationError::Kind::unusableName:
        // Leaves the switch for the final return, which also serves any value outside the enum.
        break;
    }
    return {QStringLiteral("appCreation.unusableName"),
            QStringLiteral("This app's name can't be used for a catalog entry.")};
}

} // namespace

// describe runs once per field and builds the same pair each time.
AppCreationError::AppCreationError(Kind kind)
    : Error(describe(kind).first, describe(kind).second)
    , m_kind(kind)
{}

} // namespace Quillmarten
