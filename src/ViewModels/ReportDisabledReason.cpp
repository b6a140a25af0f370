#include "ViewModels/ReportDisabledReason.h"

#include <QCoreApplication>

namespace Quillmarten {

std::optional<QString> reportableSlug(const AppRow &row)
{
    if (!row.match || row.match->catalogApp.slug.isEmpty())
        return std::nullopt;
    return row.match->catalogApp.slug;
}

std::optional<QString> reportDisabledReason(const AppRow &row, const std::optional<QString> &osKey,
                                            bool onMacOS)
{
    if (!row.installed.version)
        return QStringLiteral("Quillmarten can\u2019t read this app\u2019s version.");
    // A report names the release it was seen on, which only the Mac running the app knows.
    if (!onMacOS)
        return QCoreApplication::translate("ReportDisabledReason",
                                           "Reports are sent from the Mac that runs the app.");
    if (!osKey)
        return QStringLiteral("This macOS version isn\u2019t in the catalog yet.");
    if (reportableSlug(row)) {
        // A fuzzy match may name another application; a report must land on the right one.
        if (row.match->confidence == AppMatch::Confidence::suggestion)
            return QStringLiteral(
                "This match is a low-confidence suggestion \u2014 reporting is only enabled "
                "for a confident bundle ID or exact-name match, so reports always land on "
                "the right app.");
        return std::nullopt;
    }
    if (!row.installed.bundleId)
        return QStringLiteral("Quillmarten can\u2019t read this app\u2019s bundle id.");
    return std::nullopt;
}

} // namespace Quillmarten
