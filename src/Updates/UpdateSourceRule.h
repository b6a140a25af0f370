#pragma once

#include "Models/UpdateSource.h"

#include <QUrl>

#include <optional>

namespace Quillmarten {

// How an application updates itself, told from its bundle alone.
class UpdateSourceRule
{
public:
    UpdateSourceRule() = delete;

    // The appcast feed its Info.plist names under "SUFeedURL" (an absolute http or https
    // address), else the Mac App Store when the bundle holds "Contents/_MASReceipt/receipt",
    // else none. Reads only the bundle; never fails; safe on any thread.
    static std::optional<UpdateSource> detect(const QUrl &bundleURL);
};

} // namespace Quillmarten
