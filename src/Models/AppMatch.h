#pragma once

#include "Models/CatalogApp.h"

namespace Quillmarten {

// A catalog record matched to an installed application.
struct AppMatch
{
    enum class Confidence
    {
        bundleId,   // the lower-cased bundle identifier, also without a "-setapp" suffix
        exactName,  // the lower-cased name
        suggestion, // a fuzzy name match: shown as a suggestion, never reported on
    };

    CatalogApp catalogApp;
    Confidence confidence = Confidence::suggestion;

    bool operator==(const AppMatch &) const = default;
};

} // namespace Quillmarten
