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
    case AppCreationError::Kind::settingsMissing:
        return {QStringLiteral("appCreation.settingsMissing"),
                QStringLiteral("This copy of Quillmarten can\u2019t add apps to the catalog: its settings "
                               "lack the icon upload policy.")};
    case AppCreationError::Kind::unusableName:
        break;
    }
    return {QStringLiteral("appCreation.unusableName"),
            QStringLiteral("This app's name can't be used for a catalog entry.")};
}

} // namespace

AppCreationError::AppCreationError(Kind kind)
    : Error(describe(kind).first, describe(kind).second)
    , m_kind(kind)
{}

AppCreationError::AppCreationError(const QStringList &missingSettings)
    : Error(describe(Kind::settingsMissing).first,
            QStringLiteral("This copy of Quillmarten can\u2019t add apps to the catalog: its settings "
                           "file lacks %1.")
                .arg(missingSettings.join(QStringLiteral(", "))))
    , m_kind(Kind::settingsMissing)
{}

} // namespace Quillmarten
