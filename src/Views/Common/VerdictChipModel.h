#pragma once

#include "Models/AppRow.h"
#include "Models/CommunityResult.h"

#include <QString>

#include <optional>

namespace Quillmarten {

// What the verdict chip of a detail header shows: how the community rates one application on
// one release.
struct VerdictChipModel
{
    std::optional<QString> glyph; // none when there is no verdict
    QString text;
    std::optional<CommunityResult> result; // sets the colour; none when there is no verdict
    QString accessibilityLabel;

    VerdictChipModel() = default;
    VerdictChipModel(std::optional<QString> glyph, QString text, std::optional<CommunityResult> result,
                     QString accessibilityLabel);
    // The verdict of `row` on the release `focusKey`. Only the row's match and the community
    // result of its cell for that key count; the developer's statement does not. A bundle that
    // could not be read has none and says so.
    VerdictChipModel(const AppRow &row, const QString &focusKey);

    friend bool operator==(const VerdictChipModel &, const VerdictChipModel &) = default;
};

} // namespace Quillmarten
