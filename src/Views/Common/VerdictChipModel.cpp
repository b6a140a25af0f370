/*
 * Turns an application row and a focus release into what the verdict chip shows, or takes the four
 * parts as given.
 */
#include "Views/Common/VerdictChipModel.h"

#include "Models/MacOSVersionTable.h"
#include "Views/Common/CompatibilityTexts.h"
#include "Views/Common/Palette.h"

#include <QCoreApplication>

namespace Quillmarten {

VerdictChipModel::VerdictChipModel(std::optional<QString> glyph, QString text,
                                   std::optional<CommunityResult> result, QString accessibilityLabel)
    : glyph(std::move(glyph))
    , text(std::move(text))
    , result(result)
    , accessibilityLabel(std::move(accessibilityLabel))
{}

// Cases are tried in order: an unreadable bundle, no catalog match, a community result in the
// focus release's cell, and otherwise no reports; only the third sets a glyph and a result.
VerdictChipModel::VerdictChipModel(const AppRow &row, const QString &focusKey)
{
    // Nobody looked such a bundle up: only its file name is known.
    if (row.installed.readFailure) {
        text = QCoreApplication::translate("VerdictChip", "Couldn't be read");
        accessibilityLabel = QCoreApplication::translate("VerdictChip", "This app couldn't be read");
        return;
    }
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
        // The chip text is the verdict word and the release name, and it is read out exactly as
        // shown.
        text = verdictWord(result) + u" on " + release;
        accessibilityLabel = text;
        return;
    }
    text = QStringLiteral("No reports yet");
    accessibilityLabel = QStringLiteral("No reports yet for ") + release;
}

} // namespace Quillmarten
