#include "Updates/UpdateSourceRule.h"

#include "Models/InstalledApp.h"
#include "Platform/Bundle.h"
#include "Platform/WebAddress.h"

#include <QFileInfo>

namespace Quillmarten {

namespace {

// Only an absolute web address is a feed: a file, a custom scheme or a relative address from a
// bundle's Info.plist would have the check read something other than a feed.
std::optional<QUrl> feedURL(const std::optional<QString> &text)
{
    return text ? webAddress(*text) : std::nullopt;
}

const QString receiptPath = QStringLiteral("Contents/_MASReceipt/receipt");

std::optional<UpdateSource> storeIf(bool hasReceipt)
{
    return hasReceipt ? std::optional(UpdateSource::macAppStore()) : std::nullopt;
}

} // namespace

std::optional<UpdateSource> UpdateSourceRule::detect(const QUrl &bundleURL)
{
    const QString path = bundlePathText(bundleURL);
    if (const std::optional<Bundle> bundle = Bundle::open(path))
        return detect(*bundle);
    // Asked of the file system even when no bundle opens there.
    return storeIf(QFileInfo::exists(path + u'/' + receiptPath));
}

std::optional<UpdateSource> UpdateSourceRule::detect(const Bundle &bundle)
{
    if (const std::optional<QUrl> feed = feedURL(bundle.info().string(QStringLiteral("SUFeedURL"))))
        return UpdateSource::sparkle(*feed);
    return storeIf(bundle.exists(receiptPath));
}

std::optional<UpdateSource> UpdateSourceRule::scanned(const InstalledApp &app)
{
    return app.updateSource;
}

} // namespace Quillmarten
