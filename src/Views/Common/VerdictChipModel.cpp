#include "Views/Common/VerdictChipModel.h"

#include "Models/MacOSVersionTable.h"
#include "Views/Common/CompatibilityTexts.h"
#include "Views/Common/Palette.h"

namespace Quillmarten {

VerdictChipModel::VerdictChipModel(std::optional<QString> glyph, QString text,
                                   std::optional<CommunityResult> result, QString accessibilityLabel)
    : glyph(std::move(glyph))
    , text(std::move(text))
    , result(result)
    , accessibilityLabel(std::move(accessibilityLabel))
{}

VerdictChipModel::VerdictChipModel(const AppRow &row, const QString &focusKey)
{
    if (!row.match) {
        text = QStringLiteral("Not in database");
        accessibilityLabel = QStringLiteral("Not in the Quillmarten database");
        return;
    }
    const QString release = MacOSVersionTable::displayName(focusKey);
    const auto cell = row.cells.constFind(focusKey);
    if (cell != row.cells.cend() && cell->community && cell->community->result) {
        result = cell->community->result;
        glyph = Palette::verdictGlyph(result, Palette::VerdictSurface::chip);
        text = verdictWord(result) + u" on " + release;
        accessibilityLabel = text;
        return;
    }
    text = QStringLiteral("No reports yet");
    accessibilityLabel = QStringLiteral("No reports yet for ") + release;
}

} // namespace Quillmarten
