#include "Updates/UpdateSourceRule.h"

#include "Models/InstalledApp.h"
#include "Platform/Bundle.h"
#include "Platform/UrlPath.h"

#include <QFileInfo>

namespace Quillmarten {

std::optional<UpdateSource> UpdateSourceRule::detect(const QUrl &bundleURL)
{
    const QString path = bundlePathText(bundleURL);
    if (const std::optional<Bundle> bundle = Bundle::open(path)) {
        // Only a web address is a feed: a file, a custom scheme or a relative address from a
        // bundle's Info.plist would have the check read something other than a feed.
        const std::optional<QString> text = bundle->info().string(QStringLiteral("SUFeedURL"));
        if (const std::optional<QUrl> feed = text ? webAddress(*text) : std::nullopt)
            return UpdateSource::sparkle(*feed);
    }
    // Asked of the file system even when no bundle opens there.
    if (QFileInfo::exists(path + QStringLiteral("/Contents/_MASReceipt/receipt")))
        return UpdateSource::macAppStore();
    return std::nullopt;
}

} // namespace Quillmarten
