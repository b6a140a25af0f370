#pragma once

#include "Updates/ITunesLookupResult.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace Quillmarten {

// Reads the App Store lookup's JSON answer.
class ITunesLookupParser
{
public:
    ITunesLookupParser() = delete;

    // The first "mac-software" result whose "bundleId" is `bundleId` (compared without regard to
    // case), or none when there is none or it carries no version. Throws JsonDecodingError when
    // the body is not JSON, has no "results" list, or holds a value of the wrong type under
    // "kind", "version", "trackViewUrl" or "bundleId" in any result.
    static std::optional<ITunesLookupResult> parse(const QByteArray &body, const QString &bundleId);
};

} // namespace Quillmarten
