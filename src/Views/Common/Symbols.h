#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include <span>

class QPainter;

namespace Quillmarten {

// The symbol images the windows show, named after the symbol names the windows are described
// with ("checkmark.seal.fill" is checkmarkSealFill).
enum class Symbol
{
    arrowClockwise,
    arrowDownCircle,
    arrowUpForwardApp,
    arrowUpRightSquare,
    checkmarkCircle,
    checkmarkCircleFill,
    checkmarkSeal,
    checkmarkSealFill,
    chevronRight,
    clockArrowCirclepath,
    desktopcomputer,
    ellipsisCircle,
    exclamationmarkTriangle,
    exclamationmarkTriangleFill,
    eye,
    eyeFill,
    folder,
    folderBadgePlus,
    heart,
    heartFill,
    magnifyingglass,
    personCropCircle,
    personCropCircleBadgeCheckmark,
    personCropCircleFill,
    plus,
    questionmarkAppDashed,
    questionmarkCircle,
    safari,
    scope,
    sidebarRight,
    sparkles,
    squareAndPencil,
    squareGrid2x2,
    tablecells,
    xmarkCircle,
    xmarkCircleFill,
    xmarkSealFill,
};

// Every symbol maps here, and only here, to a picture: the desktop theme's icon where a standard
// icon means the same, otherwise a glyph drawn in code, so that each one shows without any icon
// theme. Glyphs take the colour they are given; theme icons keep the theme's colours, so a symbol
// that must carry a colour is always drawn.
namespace Symbols {

std::span<const Symbol> all();
// The symbol's name as the windows are described with it, "checkmark.seal.fill".
QString name(Symbol symbol);
// The standard theme icon name that means the same; empty when none does.
QString themeName(Symbol symbol);

// The theme's icon when the theme has it, else the glyph in the palette's text colour.
QIcon icon(Symbol symbol);
// The glyph in `colour`, whatever the theme.
QIcon icon(Symbol symbol, const QColor &colour);

// Draws the glyph centred in `rect`, as large as fits.
void paint(QPainter &painter, const QRectF &rect, Symbol symbol, const QColor &colour);
// The glyph `side` points square, for a screen of `devicePixelRatio`.
QPixmap pixmap(Symbol symbol, qreal side, const QColor &colour, qreal devicePixelRatio);

} // namespace Symbols

} // namespace Quillmarten
