#pragma once

#include "Models/InstalledApp.h"
#include "Models/UpdateSource.h"

#include <QUrl>

#include <optional>

namespace Quillmarten {

class Bundle;

// How an application updates itself, told from its bundle alone.
class UpdateSourceRule
{
public:
    UpdateSourceRule() = delete;

    // The appcast feed its Info.plist names under "SUFeedURL" (an absolute http or https
    // address), else the Mac App Store when the bundle holds "Contents/_MASReceipt/receipt",
    // else none. Reads only the bundle; never fails; safe on any thread.
    static std::optional<UpdateSource> detect(const QUrl &bundleURL);
    // The same rule over a bundle already opened, its Info.plist read once for everything.
    static std::optional<UpdateSource> detect(const Bundle &bundle);
    // What the scan that found the application told: a scan has read its Info.plist already, and
    // reading it again for every bundle on every start costs as much as the scan's own reading.
    static std::optional<UpdateSource> scanned(const InstalledApp &app);
};

} // namespace Quillmarten
