#pragma once

#include "Models/CommunityResult.h"

#include <QColor>
#include <QPalette>
#include <QString>

#include <optional>

namespace Quillmarten {

// Every colour the windows use, in one place: fixed named tints that keep their meaning in light
// and dark themes, and roles taken from the application palette.
namespace Palette {

enum class Tint
{
    green,
    orange,
    yellow,
    red,
    gray,
    blue,
    pink,
    white,
};

QColor tint(Tint tint);

// Where a verdict is shown. The table's cells mark a missing verdict in blue with "?"; the
// verdict chip leaves it gray and without a glyph.
enum class VerdictSurface
{
    cell,
    chip,
};

QColor verdictColor(std::optional<CommunityResult> result, VerdictSurface surface);
// "✓", "!", "✕", "~"; for a missing verdict "?" in a cell and none in the chip.
std::optional<QString> verdictGlyph(std::optional<CommunityResult> result, VerdictSurface surface);

// Roles of the application palette (or of `palette`, for a widget with its own).
QColor primaryText(const QPalette &palette);
QColor secondaryText(const QPalette &palette);
QColor accent(const QPalette &palette);
QColor windowBackground(const QPalette &palette);
QColor textBackground(const QPalette &palette);
// The faint fill behind a card: dark text stays easy to read on it in either theme.
QColor cardFill(const QPalette &palette);
// The two alternating row backgrounds, even row first.
QColor rowBackground(const QPalette &palette, bool evenRow);
// Behind a selected row: the highlight while the list has the keyboard focus in the active
// window (emphasised), a faint shade otherwise, under which the usual text colours stay.
QColor selection(const QPalette &palette, bool emphasised);

QColor primaryText();
QColor secondaryText();
QColor accent();
QColor windowBackground();
QColor cardFill();

// `base` with `fraction` of `over` mixed in (0: base, 1: over), alpha included.
QColor blend(const QColor &base, const QColor &over, double fraction);
// `colour` with its alpha multiplied by `opacity`.
QColor withOpacity(QColor colour, double opacity);

} // namespace Palette

} // namespace Quillmarten
