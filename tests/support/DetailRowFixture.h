#pragma once

#include "Models/AppRow.h"
#include "Models/CatalogApp.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace Quillmarten {

// A catalog record written as the catalog document writes one; a text that does not decode
// gives an empty record and a warning.
CatalogApp catalogRecord(const QByteArray &json);

// A row for `installed`, matched to `record` with `confidence` when a record is given, with the
// cells the row builder gives it.
AppRow detailRow(const InstalledApp &installed, std::optional<CatalogApp> record = std::nullopt,
                 AppMatch::Confidence confidence = AppMatch::Confidence::bundleId);

// "Sketchy" 2.1 with its catalog record: counts on Sonoma ("macos14") and Ventura, a developer
// statement with a reference on Sonoma, and nothing between or after.
AppRow sketchyRow();
// "Loner" 1.0, a bundle the catalog lacks.
AppRow lonerRow();

} // namespace Quillmarten
