/*
 * Turns a row's update availability into short status text. Only when availability is unknown does
 * the update source decide the wording.
 */
#include "ViewModels/UpdateStatusText.h"

#include <QCoreApplication>

namespace Quillmarten {

QString updateStatusText(const UpdateAvailability &availability, const std::optional<UpdateSource> &source)
{
    switch (availability.kind) {
    case UpdateAvailability::Kind::available:
        return QCoreApplication::translate("UpdateStatus", "%1 available").arg(availability.version);
    case UpdateAvailability::Kind::upToDate:
        return QCoreApplication::translate("UpdateStatus", "Up to date");
    case UpdateAvailability::Kind::unknown:
        break;
    }
    // With no source known, the text is plain "Unknown". Any source kind other than the first one
    // checked gets the App Store wording.
    if (!source)
        return QCoreApplication::translate("UpdateStatus", "Unknown");
    if (source->kind == UpdateSource::Kind::sparkle)
        return QCoreApplication::translate("UpdateStatus", "via Sparkle");
    return QCoreApplication::translate("UpdateStatus", "via Mac App Store");
}

} // namespace Quillmarten
