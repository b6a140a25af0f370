#pragma once

#include "Models/CatalogApp.h"

#include <QString>

#include <optional>

namespace Quillmarten {

// The result of making sure a catalog record exists for an installed application: either the
// record already existed (no catalogApp, wasCreated false) or this call wrote a new one.
struct CreatedApp
{
    QString slug;
    std::optional<CatalogApp> catalogApp; // the new record, when one was created
    bool wasCreated = false;

    bool operator==(const CreatedApp &) const = default;
};

} // namespace Quillmarten
