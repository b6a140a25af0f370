#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace Quillmarten {

// What the App Store lookup knows of one Mac application.
struct ITunesLookupResult
{
    QString version;
    std::optional<QUrl> storeURL; // the application's store page

    bool operator==(const ITunesLookupResult &) const = default;
};

} // namespace Quillmarten
