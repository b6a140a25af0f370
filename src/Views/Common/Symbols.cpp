/*
 * Draws the program's symbols as vector glyphs and wraps them as icons and pixmaps. A table gives
 * each Symbol a name and an optional desktop theme icon name, and a compile-time check keeps it in
 * enumeration order so a symbol can index it. glyph() builds each shape as one filled QPainterPath
 * on a 24-unit grid from small path helpers, cachedGlyph() builds them all once, and paint()
 * scales the cached path into a square. icon() prefers a theme icon where one is named and
 * present, else a SymbolIconEngine that paints the glyph in a colour chosen per icon mode.
 */
#include "Views/Common/Symbols.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPalette>

#include <array>
#include <cmath>
#include <numbers>

namespace Quillmarten::Symbols {

namespace {

// One row of the symbol table; the strings are static UTF-16 literals, turned into QString only
// when asked for.
struct Entry
{
    Symbol symbol;
    // The symbol's own name, handed out by name() and as the icon engine's iconName().
    const char16_t *name;
    const char16_t *themeName; // empty: no standard icon means the same
};

// In the order of the enumeration.
constexpr std::array entries{
    Entry{Symbol::arrowClockwise, u"arrow.clockwise", u"view-refresh"},
    Entry{Symbol::arrowDownCircle, u"arrow.down.circle", u""},
    Entry{Symbol::arrowUpForwardApp, u"arrow.up.forward.app", u""},
    Entry{Symbol::arrowUpRightSquare, u"arrow.up.right.square", u""},
    Entry{Symbol::checkmarkCircle, u"checkmark.circle", u""},
    Entry{Symbol::checkmarkCircleFill, u"checkmark.circle.fill", u""},
    Entry{Symbol::checkmarkSeal, u"checkmark.seal", u""},
    Entry{Symbol::checkmarkSealFill, u"checkmark.seal.fill", u""},
    Entry{Symbol::chevronRight, u"chevron.right", u""},
    Entry{Symbol::clockArrowCirclepath, u"clock.arrow.circlepath", u"document-open-recent"},
    Entry{Symbol::desktopcomputer, u"desktopcomputer", u"computer"},
    Entry{Symbol::ellipsisCircle, u"ellipsis.circle", u""},
    Entry{Symbol::exclamationmarkTriangle, u"exclamationmark.triangle", u""},
    Entry{Symbol::exclamationmarkTriangleFill, u"exclamationmark.triangle.fill", u"dialog-warning"},
    Entry{Symbol::eye, u"eye", u""},
    Entry{Symbol::eyeFill, u"eye.fill", u""},
    Entry{Symbol::folder, u"folder", u"folder"},
    Entry{Symbol::folderBadgePlus, u"folder.badge.plus", u"folder-new"},
    Entry{Symbol::heart, u"heart", u""},
    Entry{Symbol::heartFill, u"heart.fill", u""},
    Entry{Symbol::magnifyingglass, u"magnifyingglass", u"edit-find"},
    Entry{Symbol::personCropCircle, u"person.crop.circle", u""},
    Entry{Symbol::personCropCircleBadgeCheckmark, u"person.crop.circle.badge.checkmark", u""},
    Entry{Symbol::personCropCircleFill, u"person.crop.circle.fill", u""},
    Entry{Symbol::plus, u"plus", u"list-add"},
    Entry{Symbol::questionmarkAppDashed, u"questionmark.app.dashed", u""},
    Entry{Symbol::questionmarkCircle, u"questionmark.circle", u""},
    Entry{Symbol::safari, u"safari", u"web-browser"},
    Entry{Symbol::scope, u"scope", u""},
    Entry{Symbol::sidebarRight, u"sidebar.right", u""},
    Entry{Symbol::sparkles, u"sparkles", u""},
    Entry{Symbol::squareAndPencil, u"square.and.pencil", u""},
    Entry{Symbol::squareGrid2x2, u"square.grid.2x2", u""},
    Entry{Symbol::tablecells, u"tablecells", u""},
    Entry{Symbol::xmarkCircle, u"xmark.circle", u""},
    Entry{Symbol::xmarkCircleFill, u"xmark.circle.fill", u""},
    Entry{Symbol::xmarkSealFill, u"xmark.seal.fill", u""},
};

// Checks that row i holds the symbol whose value is i. The static_assert below stops the build
// otherwise, which is what lets entry() and cachedGlyph() index by the symbol's value.
constexpr bool inEnumerationOrder()
{
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (std::size_t(entries[index].symbol) != index)
            return false;
    }
    return true;
}
static_assert(inEnumerationOrder());

// Every symbol in table order, built at compile time, so all() can hand out a span over storage
// that lives for the whole program.
constexpr std::array<Symbol, entries.size()> allSymbols = [] {
    std::array<Symbol, entries.size()> symbols{};
    for (std::size_t index = 0; index < entries.size(); ++index)
        symbols[index] = entries[index].symbol;
    return symbols;
}();

// Indexes by the symbol's value, which the order check above makes the right row.
const Entry &entry(Symbol symbol)
{
    return entries[std::size_t(symbol)];
}

// The glyphs are drawn on a 24 by 24 grid as one filled outline each: strokes are turned into
// outlines, and marks on a filled shape are cut out of it, so that one fill in one colour draws
// the whole glyph at any size.
constexpr double grid = 24;
// Default stroke width in grid units: 1.9 pixels in a 24-pixel icon, 3.8 in a 48-pixel one.
constexpr double line = 1.9;

// Turns the path's centre line into the outline of a pen `width` wide with round ends and joins,
// so the result is filled rather than stroked.
QPainterPath stroked(const QPainterPath &path, double width = line)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    // simplified() merges the overlapping pieces the stroker produces. QPainterPath fills with the
    // odd-even rule by default, so overlaps left in would show as holes.
    return stroker.createStroke(path).simplified();
}

// Joins the points with straight lines: the first moves and each later one draws, and an empty
// list gives an empty path. The path stays open unless the caller closes it.
QPainterPath polyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF &point : points) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    return path;
}

QPainterPath disc(QPointF centre, double radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

QPainterPath roundedRect(const QRectF &rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// The middle of the 24-unit grid, around which most glyphs are laid out.
const QPointF centre(12, 12);

// The filled round base that the filled variants cut their marks from.
QPainterPath circle()
{
    return disc(centre, 9.6);
}

// An outlined circle: radius 9.2 stroked 1.9 wide covers about 8.25 to 10.15 from the middle.
QPainterPath ring()
{
    return stroked(disc(centre, 9.2));
}

// A rosette of twelve rounded points.
QPainterPath seal()
{
    constexpr int points = 12;
    constexpr double outer = 10.8;
    constexpr double inner = 9.0;
    QPainterPath path;
    const auto at = [](double radius, double angle) {
        return QPointF(12 + radius * std::cos(angle), 12 + radius * std::sin(angle));
    };
    const double step = 2 * std::numbers::pi / points;
    // Starting half a step before zero puts a tip at every multiple of the 30-degree step,
    // beginning at three o'clock.
    path.moveTo(at(inner, -step / 2));
    for (int index = 0; index < points; ++index) {
        const double angle = index * step;
        // Each curve runs between two valleys on the inner radius. Its control point at radius 12
        // (outer plus 1.2) pulls the middle out to a tip about 10.35 from the centre: half the
        // valleys' mean, 8.69, plus half of 12.
        path.quadTo(at(outer + 1.2, angle), at(inner, angle + step / 2));
    }
    path.closeSubpath();
    return path;
}

QPainterPath checkmark(QPointF middle = centre, double scale = 1)
{
    // Points are relative to `middle` and scaled about it, so a badge can reuse the mark at 0.55
    // of its size.
    const auto at = [&](double x, double y) { return middle + QPointF(x, y) * scale; };
    return polyline({at(-4.4, 0.4), at(-1.3, 3.5), at(4.6, -3.6)});
}

QPainterPath xmark(double half = 3.6)
{
    // Two crossing diagonals of half-length `half`, kept as separate open lines, which the caller
    // strokes and stroked() merges.
    QPainterPath path = polyline({centre + QPointF(-half, -half), centre + QPointF(half, half)});
    path.addPath(polyline({centre + QPointF(half, -half), centre + QPointF(-half, half)}));
    return path;
}

// The mark's stroke and its dot, as one outline.
QPainterPath exclamation(double top, double bottom, double dotY)
{
    // The bar is stroked with round caps and the dot is a disc below it. With 14.2 and 17.0 the
    // bar's cap ends at 15.3 and the dot starts at 15.7.
    return stroked(polyline({QPointF(12, top), QPointF(12, bottom)}), 2.2)
        .united(disc(QPointF(12, dotY), 1.3));
}

QPainterPath question(QPointF middle = centre)
{
    QPainterPath hook;
    // The bowl is a 6-unit square centred 3.2 above `middle`. The arc starts at 165 degrees and
    // turns 245 degrees clockwise, then a line drops to 2 below the middle, with the dot 5.2 below
    // it.
    const QRectF bowl(middle.x() - 3, middle.y() - 6.2, 6, 6);
    hook.arcMoveTo(bowl, 165);
    hook.arcTo(bowl, 165, -245);
    hook.lineTo(middle + QPointF(0, 2));
    return stroked(hook, 2.1).united(disc(middle + QPointF(0, 5.2), 1.3));
}

QPainterPath ellipsisDots()
{
    QPainterPath path;
    // Three dots on the middle row, 4.7 apart.
    for (double x : {7.3, 12.0, 16.7})
        path.addPath(disc(QPointF(x, 12), 1.5));
    return path;
}

QPainterPath triangle()
{
    // Closed, so that the filled variant covers the whole triangle and the stroke joins at the top
    // instead of ending there in two caps.
    QPainterPath path = polyline({QPointF(12, 3.2), QPointF(21.6, 20), QPointF(2.4, 20)});
    path.closeSubpath();
    return path;
}

QPainterPath heartShape()
{
    QPainterPath path;
    path.moveTo(12, 20.2);
    path.cubicTo(5.4, 15.6, 2.8, 12.3, 2.8, 8.8);
    path.cubicTo(2.8, 6.0, 4.9, 4.0, 7.5, 4.0);
    path.cubicTo(9.4, 4.0, 11.0, 5.1, 12, 6.8);
    path.cubicTo(13.0, 5.1, 14.6, 4.0, 16.5, 4.0);
    path.cubicTo(19.1, 4.0, 21.2, 6.0, 21.2, 8.8);
    path.cubicTo(21.2, 12.3, 18.6, 15.6, 12, 20.2);
    path.closeSubpath();
    return path;
}

QPainterPath almond()
{
    QPainterPath path;
    path.moveTo(2, 12);
    path.cubicTo(6.5, 4.8, 17.5, 4.8, 22, 12);
    path.cubicTo(17.5, 19.2, 6.5, 19.2, 2, 12);
    path.closeSubpath();
    return path;
}

// A circular arrow around `middle`; clockwise when `sweep` is negative (angles in degrees,
// counter-clockwise from three o'clock, as Qt counts them).
QPainterPath circularArrow(QPointF middle, double radius, double start, double sweep)
{
    // The arc's bounding square, centred on `middle`, as arcMoveTo and arcTo take it.
    const QRectF bounds(middle.x() - radius, middle.y() - radius, 2 * radius, 2 * radius);
    QPainterPath arc;
    arc.arcMoveTo(bounds, start);
    arc.arcTo(bounds, start, sweep);
    const QPointF end = arc.currentPosition();
    // The head points along the arc at its end.
    const double endAngle = (start + sweep) * std::numbers::pi / 180;
    const double direction = sweep < 0 ? -1 : 1;
    // Qt places angle a at (x + r cos a, y − r sin a), as y grows downward. So (−sin a, −cos a)
    // points the way the angle grows, and it is flipped for a negative sweep. Example:
    // arrowClockwise ends at 60 − 330 = −270 degrees, the top of the circle, where `along` comes
    // out as (1, 0): rightward, the clockwise way.
    const QPointF along(-std::sin(endAngle) * direction, -std::cos(endAngle) * direction);
    const QPointF across(along.y(), -along.x());
    QPainterPath head;
    // A triangle with its tip 3.4 ahead of the arc's end and its base 0.6 behind it, 6.8 wide, so
    // it overlaps the stroked arc and the union leaves no seam.
    head.moveTo(end + along * 3.4);
    head.lineTo(end - along * 0.6 + across * 3.4);
    head.lineTo(end - along * 0.6 - across * 3.4);
    head.closeSubpath();
    // united() rather than addPath(): under the odd-even fill, the overlap of arc and head would
    // be left empty.
    return stroked(arc).united(head);
}

QPainterPath arrow(QPointF from, QPointF to)
{
    // The unit direction from `from` to `to` and its perpendicular. The head is two lines reaching
    // 4.8 back and 4.2 to each side of the tip, stroked together with the shaft.
    const QPointF delta = to - from;
    const double length = std::hypot(delta.x(), delta.y());
    const QPointF along = delta / length;
    const QPointF across(-along.y(), along.x());
    QPainterPath path = polyline({from, to});
    path.addPath(polyline({to - along * 4.8 + across * 4.2, to, to - along * 4.8 - across * 4.2}));
    return stroked(path);
}

QPainterPath star(QPointF middle, double radius)
{
    QPainterPath path;
    // Four quadratic curves, each with its control point at the centre, so the sides bow inward
    // between the four tips.
    path.moveTo(middle + QPointF(0, -radius));
    path.quadTo(middle, middle + QPointF(radius, 0));
    path.quadTo(middle, middle + QPointF(0, radius));
    path.quadTo(middle, middle + QPointF(-radius, 0));
    path.quadTo(middle, middle + QPointF(0, -radius));
    path.closeSubpath();
    return path;
}

QPainterPath person()
{
    QPainterPath shoulders;
    shoulders.addEllipse(QPointF(12, 21.6), 7.2, 5.6);
    // The head is a disc. The shoulders are a wide ellipse clipped to radius 8.6, so they stay
    // inside the 9.6 circle that the filled variant cuts this shape from, leaving a rim.
    return disc(QPointF(12, 9.4), 3.7).united(shoulders.intersected(disc(centre, 8.6)));
}

QPainterPath personOutline()
{
    QPainterPath shoulders;
    shoulders.moveTo(6.0, 18.8);
    shoulders.cubicTo(7.4, 15.6, 16.6, 15.6, 18.0, 18.8);
    // The outlined variant: the ring, a stroked head and an open stroked curve for the shoulders.
    return ring().united(stroked(disc(QPointF(12, 9.6), 3.4))).united(stroked(shoulders));
}

QPainterPath folderShape()
{
    QPainterPath outline = polyline({QPointF(2.6, 5.2), QPointF(9.2, 5.2), QPointF(11.2, 7.4),
                                     QPointF(21.4, 7.4), QPointF(21.4, 19.4), QPointF(2.6, 19.4)});
    outline.closeSubpath();
    // A closed outline with a raised tab, plus a line across the full width at y 10.4.
    return stroked(outline).united(stroked(polyline({QPointF(2.6, 10.4), QPointF(21.4, 10.4)})));
}

// A filled badge in the lower right corner, with the space around it cut from `base`.
QPainterPath withBadge(const QPainterPath &base, const QPainterPath &badge, QPointF badgeCentre,
                       double radius)
{
    // The clearance is 1.6 wider than the badge's radius, so a gap separates the badge from what
    // remains of the base.
    return base.subtracted(disc(badgeCentre, radius + 1.6)).united(badge);
}

QPainterPath glyph(Symbol symbol)
{
    switch (symbol) {
    case Symbol::arrowClockwise:
        // Starts at 60 degrees and sweeps 330 clockwise, leaving a 30-degree gap where the head
        // sits.
        return circularArrow(QPointF(12, 12.8), 7.6, 60, -330);
    case Symbol::arrowDownCircle:
        return ring().united(arrow(QPointF(12, 6.6), QPointF(12, 17)));
    case Symbol::arrowUpForwardApp:
        return stroked(polyline({QPointF(11, 5), QPointF(6, 5), QPointF(3.5, 7.5), QPointF(3.5, 18),
                                 QPointF(6, 20.5), QPointF(16.5, 20.5), QPointF(19, 18), QPointF(19, 13)}))
            .united(arrow(QPointF(10.5, 13.5), QPointF(20.5, 3.5)));
    case Symbol::arrowUpRightSquare:
        return stroked(roundedRect(QRectF(3.2, 3.2, 17.6, 17.6), 4))
            .united(arrow(QPointF(8.6, 15.4), QPointF(15.4, 8.6)));
    case Symbol::checkmarkCircle:
        return ring().united(stroked(checkmark(), 2.2));
    case Symbol::checkmarkCircleFill:
        // Filled variants subtract the mark stroked a little wider (2.4 against 2.2), so it shows
        // as a cut through to whatever lies behind.
        return circle().subtracted(stroked(checkmark(), 2.4));
    case Symbol::checkmarkSeal:
        return stroked(seal()).united(stroked(checkmark(centre, 0.85), 2));
    case Symbol::checkmarkSealFill:
        return seal().subtracted(stroked(checkmark(centre, 0.85), 2.4));
    case Symbol::chevronRight:
        return stroked(polyline({QPointF(8.5, 4.5), QPointF(16, 12), QPointF(8.5, 19.5)}), 2.8);
    case Symbol::clockArrowCirclepath:
        return circularArrow(centre, 8.6, 130, 320)
            .united(stroked(polyline({QPointF(12, 7.6), QPointF(12, 12.4), QPointF(15.2, 14.4)})));
    case Symbol::desktopcomputer:
        return stroked(roundedRect(QRectF(2.4, 3.6, 19.2, 12.8), 2))
            .united(stroked(polyline({QPointF(12, 16.4), QPointF(12, 20)})))
            .united(stroked(polyline({QPointF(7.6, 20.4), QPointF(16.4, 20.4)})));
    case Symbol::ellipsisCircle:
        return ring().united(ellipsisDots());
    case Symbol::exclamationmarkTriangle:
        return stroked(triangle()).united(exclamation(9.4, 14.2, 17.0));
    case Symbol::exclamationmarkTriangleFill:
        // Uniting the triangle with its own stroke rounds the filled corners and matches the
        // outlined variant's size; the mark is then cut out.
        return triangle().united(stroked(triangle())).subtracted(exclamation(9.4, 14.2, 17.0));
    case Symbol::eye:
        return stroked(almond()).united(disc(centre, 3.3));
    case Symbol::eyeFill:
        // The almond minus a 4.7 disc, plus a 3.1 disc back: the pupil stands in a gap 1.6 wide.
        return almond().subtracted(disc(centre, 4.7)).united(disc(centre, 3.1));
    case Symbol::folder:
        return folderShape();
    case Symbol::folderBadgePlus: {
        const QPointF badge(18, 17.6);
        const QPainterPath plusMark =
            stroked(polyline({badge + QPointF(0, -3.4), badge + QPointF(0, 3.4)}), 2)
                .united(stroked(polyline({badge + QPointF(-3.4, 0), badge + QPointF(3.4, 0)}), 2));
        // Two strokes 6.8 long crossing at the badge centre; withBadge clears a radius of 3.4 +
        // 1.6 = 5.0 around them.
        return withBadge(folderShape(), plusMark, badge, 3.4);
    }
    case Symbol::heart:
        return stroked(heartShape());
    case Symbol::heartFill:
        // Uniting the fill with a 1-unit stroke rounds its point and its bumps by half a unit.
        return heartShape().united(stroked(heartShape(), 1));
    case Symbol::magnifyingglass:
        return stroked(disc(QPointF(10.2, 10.2), 6.4))
            .united(stroked(polyline({QPointF(15, 15), QPointF(20.6, 20.6)}), 2.6));
    case Symbol::personCropCircle:
        return personOutline();
    case Symbol::personCropCircleBadgeCheckmark: {
        const QPointF badge(18.4, 18.4);
        // A filled disc with the checkmark cut out, the mark at 0.55 of its usual size.
        const QPainterPath mark = disc(badge, 5).subtracted(stroked(checkmark(badge, 0.55), 1.6));
        return withBadge(personOutline(), mark, badge, 5);
    }
    case Symbol::personCropCircleFill:
        return circle().subtracted(person());
    case Symbol::plus:
        return stroked(polyline({QPointF(12, 4.5), QPointF(12, 19.5)}), 2.2)
            .united(stroked(polyline({QPointF(4.5, 12), QPointF(19.5, 12)}), 2.2));
    case Symbol::questionmarkAppDashed: {
        QPainterPathStroker dashes;
        dashes.setWidth(line);
        dashes.setCapStyle(Qt::FlatCap);
        // Flat caps, and a pattern the stroker reads in units of the width: dashes of about 3.04
        // and gaps of about 2.66 at a width of 1.9.
        dashes.setDashPattern({1.6, 1.4});
        return dashes.createStroke(roundedRect(QRectF(3, 3, 18, 18), 4.5))
            .united(question(QPointF(12, 12.6)));
    }
    case Symbol::questionmarkCircle:
        return ring().united(question(QPointF(12, 12.4)));
    case Symbol::safari: {
        // Unit vectors along the two diagonals. The needle is a diamond reaching 6.2 toward the
        // upper right and lower left and 2.1 to each side.
        const QPointF along(std::numbers::sqrt2 / 2, -std::numbers::sqrt2 / 2);
        const QPointF across(std::numbers::sqrt2 / 2, std::numbers::sqrt2 / 2);
        QPainterPath needle = polyline(
            {centre + along * 6.2, centre + across * 2.1, centre - along * 6.2, centre - across * 2.1});
        needle.closeSubpath();
        return ring().united(needle);
    }
    case Symbol::scope: {
        QPainterPath ticks;
        for (const auto &[from, to] :
             {std::pair{QPointF(12, 1.6), QPointF(12, 6.2)}, std::pair{QPointF(12, 17.8), QPointF(12, 22.4)},
              std::pair{QPointF(1.6, 12), QPointF(6.2, 12)}, std::pair{QPointF(17.8, 12), QPointF(22.4, 12)}})
            ticks.addPath(polyline({from, to}));
        // The four ticks are gathered with addPath and stroked as one path, then united with the
        // ring and the centre dot.
        return stroked(disc(centre, 7.6)).united(stroked(ticks)).united(disc(centre, 1.8));
    }
    case Symbol::sidebarRight:
        return stroked(roundedRect(QRectF(2.4, 4, 19.2, 16), 3))
            .united(stroked(polyline({QPointF(14.6, 4), QPointF(14.6, 20)})))
            .united(stroked(polyline({QPointF(17, 8), QPointF(19, 8)}), 1.6))
            .united(stroked(polyline({QPointF(17, 11), QPointF(19, 11)}), 1.6));
    case Symbol::sparkles:
        return star(QPointF(9.6, 13.6), 8)
            .united(star(QPointF(18.4, 5.6), 4))
            .united(star(QPointF(19, 18.4), 2.8));
    case Symbol::squareAndPencil: {
        QPainterPath pencil = stroked(polyline({QPointF(12.4, 11.6), QPointF(20.2, 3.8)}), 3.2);
        QPainterPath tip = polyline({QPointF(10.2, 11.6), QPointF(12.4, 13.8), QPointF(9.4, 14.6)});
        tip.closeSubpath();
        return stroked(polyline({QPointF(12.5, 4.6), QPointF(6.6, 4.6), QPointF(4.2, 7), QPointF(4.2, 17.4),
                                 QPointF(6.6, 19.8), QPointF(17, 19.8), QPointF(19.4, 17.4),
                                 QPointF(19.4, 11.5)}))
            .united(pencil)
            .united(tip);
    }
    case Symbol::squareGrid2x2: {
        QPainterPath squares;
        for (double x : {3.0, 13.4}) {
            for (double y : {3.0, 13.4})
                squares.addPath(roundedRect(QRectF(x, y, 7.6, 7.6), 2));
        }
        return stroked(squares);
    }
    case Symbol::tablecells:
        return stroked(roundedRect(QRectF(2.4, 4, 19.2, 16), 2.4))
            .united(stroked(polyline({QPointF(2.4, 9.4), QPointF(21.6, 9.4)})))
            .united(stroked(polyline({QPointF(2.4, 14.6), QPointF(21.6, 14.6)})))
            .united(stroked(polyline({QPointF(8.8, 4), QPointF(8.8, 20)})))
            .united(stroked(polyline({QPointF(15.2, 4), QPointF(15.2, 20)})));
    case Symbol::xmarkCircle:
        return ring().united(stroked(xmark(), 2.2));
    case Symbol::xmarkCircleFill:
        return circle().subtracted(stroked(xmark(), 2.4));
    case Symbol::xmarkSealFill:
        return seal().subtracted(stroked(xmark(3.2), 2.4));
    }
    // Reached only for a value outside the enumeration: an empty path, which paints nothing.
    return {};
}

// Built once, on first use; QPainterPath is implicitly shared, so copies are cheap.
const QPainterPath &cachedGlyph(Symbol symbol)
{
    // A function-local static is initialised once, on the first call, and the language makes that
    // initialisation safe across threads. Every glyph is built then, not just the one asked for.
    static const std::array<QPainterPath, entries.size()> glyphs = [] {
        std::array<QPainterPath, entries.size()> built;
        for (const Entry &each : entries)
            built[std::size_t(each.symbol)] = glyph(each.symbol);
        return built;
    }();
    return glyphs[std::size_t(symbol)];
}

class SymbolIconEngine : public QIconEngine
{
public:
    // Without a colour the engine follows the palette at paint time; with one it always paints in
    // that colour, apart from the disabled fade.
    SymbolIconEngine(Symbol symbol, std::optional<QColor> colour)
        : m_symbol(symbol)
        , m_colour(std::move(colour))
    {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        Symbols::paint(*painter, rect, m_symbol, colour(mode));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        // Scale 1: the size asked for is taken as device pixels.
        return scaledPixmap(size, mode, state, 1);
    }

    // `size` is in device pixels here; QIcon sets the pixmap's ratio itself.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal) override
    {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        Symbols::paint(painter, QRectF(QPointF(0, 0), QSizeF(size)), m_symbol, colour(mode));
        return pixmap;
    }

    // A vector glyph fits any size, so the size asked for is the size given.
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    // A copy keeps the same symbol and the same optional colour.
    QIconEngine *clone() const override { return new SymbolIconEngine(m_symbol, m_colour); }
    QString key() const override { return QStringLiteral("QuillmartenSymbol"); }
    QString iconName() override { return name(m_symbol); }

private:
    QColor colour(QIcon::Mode mode) const
    {
        const QPalette palette = QGuiApplication::palette();
        // Read at each paint, so a palette change, such as a switch of theme, reaches icons
        // already made.
        QColor colour = m_colour.value_or(palette.color(QPalette::Active, QPalette::WindowText));
        // Example: opaque text in a disabled icon is painted at alpha 0.4. A selected icon
        // switches to the highlighted-text role only when it follows the palette; a fixed colour
        // stays as it is.
        if (mode == QIcon::Disabled)
            colour.setAlphaF(colour.alphaF() * 0.4f);
        else if (mode == QIcon::Selected && !m_colour)
            colour = palette.color(QPalette::Active, QPalette::HighlightedText);
        return colour;
    }

    Symbol m_symbol;
    std::optional<QColor> m_colour;
};

} // namespace

std::span<const Symbol> all()
{
    return allSymbols;
}

QString name(Symbol symbol)
{
    return QString::fromUtf16(entry(symbol).name);
}

QString themeName(Symbol symbol)
{
    return QString::fromUtf16(entry(symbol).themeName);
}

QIcon icon(Symbol symbol)
{
    const QString theme = themeName(symbol);
    // A theme icon is used only when the table names one and the current theme has it; otherwise
    // the drawn glyph, in the palette's text colour.
    if (!theme.isEmpty() && QIcon::hasThemeIcon(theme))
        return QIcon::fromTheme(theme);
    return QIcon(new SymbolIconEngine(symbol, std::nullopt));
}

QIcon icon(Symbol symbol, const QColor &colour)
{
    // Always the drawn glyph, even where a theme icon exists, so the colour asked for is kept.
    return QIcon(new SymbolIconEngine(symbol, colour));
}

void paint(QPainter &painter, const QRectF &rect, Symbol symbol, const QColor &colour)
{
    // The glyph is square: it takes the shorter side of `rect` and is centred along the longer
    // one. An empty or negative rectangle paints nothing.
    const double side = std::min(rect.width(), rect.height());
    if (side <= 0)
        return;
    // save() and restore() leave the caller's painter state as it was.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Example: a 40 by 20 rectangle at the origin gives side 20, an origin of (10, 0) and a scale
    // of 20/24, so the 24-unit grid fills the 20-pixel square.
    painter.translate(rect.center() - QPointF(side, side) / 2);
    painter.scale(side / grid, side / grid);
    // No pen: each glyph is already an outline, and a pen would thicken it.
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(cachedGlyph(symbol));
    painter.restore();
}

QPixmap pixmap(Symbol symbol, qreal side, const QColor &colour, qreal devicePixelRatio)
{
    // At least one pixel. Example: side 16 at ratio 1.5 gives 24 pixels, painted into 24 / 1.5 =
    // 16 logical units, so the glyph fills the whole pixmap even when the pixel count was rounded.
    const int pixels = std::max(1, qRound(side * devicePixelRatio));
    QPixmap pixmap(pixels, pixels);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(painter, QRectF(0, 0, pixels / devicePixelRatio, pixels / devicePixelRatio), symbol, colour);
    return pixmap;
}

} // namespace Quillmarten::Symbols
