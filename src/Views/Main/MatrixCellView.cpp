/*
 * Paints one compatibility cell and builds its help and accessibility texts from an optional
 * VersionCell. The community aggregate gives the badge's colour, glyph and verdict words, and the
 * developer statement gives the seal and an extra text line. paint() first fills the focus tint
 * chosen by background(), then copies a cached badge picture centred in the cell and, when there
 * is a statement, a cached seal picture at the badge's corner. Pictures are kept in QPixmapCache
 * under keys built from colour, glyph or symbol, size and device pixel ratio, so each combination
 * is drawn once and reused while a table scrolls. Every member function is const or static, so a
 * view can be filled and dropped per cell.
 */
#include "Views/Main/MatrixCellView.h"

#include "Views/Common/CompatibilityTexts.h"
#include "Views/Common/OutsideText.h"
#include "Views/Common/Palette.h"
#include "Views/Common/TextStyles.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

#include <cmath>

namespace Quillmarten {

namespace {

// The glyph's point size inside the badge, handed to paintVerdictBadge.
constexpr qreal glyphSize = 12;
// The seal symbol's font size.
constexpr qreal sealPoints = 11;
// The seal's disc reaches one point beyond the symbol on every side.
constexpr qreal sealDiscMargin = 1;
// The seal sits this far right of and above the badge's corner, without moving anything else.
constexpr qreal sealShift = 4;
// The share of the accent colour mixed into the focus column's stripe; 0.1 is the tenth the header
// speaks of.
constexpr double focusTintShare = 0.1;

// Compared case-sensitively in helpText, so any other spelling takes the quoted branch.
const QString supported = QStringLiteral("supported");

// Without a paint device the ratio falls back to 1.0, one pixel per point.
qreal pixelRatio(const QPainter &painter)
{
    const QPaintDevice *device = painter.device();
    return device ? device->devicePixelRatio() : 1.0;
}

// A table repaints hundreds of badges while it scrolls; each picture is drawn once per colour,
// glyph, size and screen density and then copied.
template<typename Paint> QPixmap cachedPixmap(const QString &key, qreal side, qreal ratio, Paint paint)
{
    QPixmap pixmap;
    // A hit returns the stored picture without painting anything.
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    // The side in device pixels is rounded up and kept at one pixel or more: a 22-point badge at
    // ratio 1.5 gives 33 pixels, and 22.5 points at 1.5 gives ceil(33.75) = 34.
    const int pixels = std::max(1, int(std::ceil(side * ratio)));
    pixmap = QPixmap(pixels, pixels);
    // With the ratio set, the pixmap measures `side` points when drawn, so drawPixmap places it at
    // its logical size.
    pixmap.setDevicePixelRatio(ratio);
    // A transparent start lets the antialiased edges blend over the tint or row background
    // beneath.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    // The painter is ended before the pixmap is stored, so the cache holds the finished picture.
    painter.end();
    // If the cache drops or refuses the entry, the next call simply paints it again.
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QPixmap badgePixmap(const QColor &fill, const QString &glyph, qreal diameter, qreal ratio)
{
    // HexArgb keeps the alpha in the key, so colours that differ only in opacity get separate
    // pictures.
    const QString key = u"quillmarten-badge:" + fill.name(QColor::HexArgb) + u':' + glyph + u':' +
                        QString::number(diameter) + u':' + QString::number(ratio);
    return cachedPixmap(key, diameter, ratio, [&](QPainter &painter) {
        painter.setRenderHint(QPainter::TextAntialiasing);
        // The badge fills the whole square picture.
        paintVerdictBadge(painter, QRectF(0, 0, diameter, diameter), fill, glyph, glyphSize);
    });
}

QPixmap sealPixmap(const MatrixCellView::Seal &seal, const QColor &disc, qreal ratio)
{
    // The disc colour is part of the key, so a new window background yields new pictures rather
    // than stale ones.
    const QString key = u"quillmarten-seal:" + Symbols::name(seal.symbol) + u':' +
                        seal.colour.name(QColor::HexArgb) + u':' + disc.name(QColor::HexArgb) + u':' +
                        QString::number(ratio);
    const qreal sealSide = verdictSealSide(sealPoints);
    // The picture is the symbol's side plus one margin on each side; sealDiscRect grows the symbol
    // rectangle by the same margin, which keeps this size and the drawn position in step.
    return cachedPixmap(key, sealSide + 2 * sealDiscMargin, ratio, [&](QPainter &painter) {
        paintVerdictSeal(painter, QRectF(sealDiscMargin, sealDiscMargin, sealSide, sealSide), sealDiscMargin,
                         seal, disc);
    });
}

} // namespace

// The row background for `true` goes first and `false` second; rowBackgroundColour reads index 0
// for even rows.
CellBackgroundColours CellBackgroundColours::from(const QPalette &palette)
{
    return {{Palette::rowBackground(palette, true), Palette::rowBackground(palette, false)},
            Palette::textBackground(palette),
            Palette::accent(palette)};
}

// None when there is no cell or no community aggregate; that none is passed on to the colour,
// glyph and verdict-word helpers.
std::optional<CommunityResult> MatrixCellView::result() const
{
    if (!cell || !cell->community)
        return std::nullopt;
    return cell->community->result;
}

QColor MatrixCellView::badgeColour() const
{
    return Palette::verdictColor(result(), Palette::VerdictSurface::cell);
}

QString MatrixCellView::glyph() const
{
    // An empty string when the palette offers no glyph for this verdict.
    return Palette::verdictGlyph(result(), Palette::VerdictSurface::cell).value_or(QString());
}

std::optional<MatrixCellView::Seal> MatrixCellView::seal() const
{
    if (!cell || !cell->developer)
        return std::nullopt;
    // Only the exact word counts; "Supported" is some other statement.
    return developerSeal(*cell->developer);
}

std::optional<QColor> MatrixCellView::background(const CellBackgroundColours &colours) const
{
    // With increased prominence the emphasised selection is painted instead, so the tint is left
    // out.
    if (backgroundProminence == BackgroundProminence::increased)
        return std::nullopt;
    if (!isFocus)
        return std::nullopt;
    // A selected row in a window that is not key also shows no tint; a selected row in the key
    // window keeps it.
    if (isSelected && controlActiveState != ControlActiveState::key)
        return std::nullopt;
    return rowBackgroundColour(colours, isEvenRow);
}

// With no stripes the text background is used; the modulo keeps the index in range, so with a
// one-entry list an odd row reads 1 % 1 = 0.
QColor MatrixCellView::rowBackgroundColour(const CellBackgroundColours &colours, bool isEvenRow)
{
    const QColor base = colours.alternating.isEmpty()
                            ? colours.textBackground
                            : colours.alternating.at((isEvenRow ? 0 : 1) % colours.alternating.size());
    // A colour that cannot be mixed leaves the stripe as it is.
    if (!base.isValid() || !colours.accent.isValid())
        return base;
    // Mixes a tenth of the accent into the stripe.
    return Palette::blend(base, colours.accent, focusTintShare);
}

QString MatrixCellView::helpText() const
{
    // A missing cell counts as no aggregate, so verdictLine still produces a line.
    const std::optional<VersionAggregate> aggregate = cell ? cell->community : std::nullopt;
    QString text = verdictLine(aggregate);
    if (cell && cell->developer) {
        const DeveloperStatus &statement = *cell->developer;
        // The catalog's words stay on their line of the text.
        text += statement.status == supported ? QStringLiteral("\nDeveloper: supported")
                                              : u"\nDeveloper: " + OutsideText::shown(statement.status);
        // A version, when given, follows in parentheses, as in "Developer: supported (<version>)".
        if (statement.appVersion)
            text += u" (" + OutsideText::shown(*statement.appVersion) + u')';
    }
    return text;
}

QString MatrixCellView::accessibilityLabel() const
{
    return cellAccessibilityLabel(appName, versionName, result());
}

QString MatrixCellView::accessibilityValue() const
{
    // Missing cell and missing aggregate both reach countsSentence as none.
    QString value = countsSentence(cell ? cell->community : std::nullopt);
    // The developer sentence is joined with ". " only when developerSentence returns one.
    if (const std::optional<QString> sentence = developerSentence(cell ? cell->developer : std::nullopt))
        value += u". " + *sentence;
    return value;
}

// With only a release name it reads "<release>: <word>"; with neither name, the verdict word
// alone.
QString MatrixCellView::cellAccessibilityLabel(const std::optional<QString> &appName,
                                               const std::optional<QString> &versionName,
                                               std::optional<CommunityResult> result)
{
    const QString word = verdictWord(result);
    if (appName && versionName)
        return *appName + u", " + *versionName + u": " + word;
    if (appName)
        return *appName + u": " + word;
    if (versionName)
        return *versionName + u": " + word;
    return word;
}

// Centres a square of badgeSize on the cell's centre: a 64 by 44 cell at the origin with the
// default 22 gives the rectangle (21, 11, 22, 22).
QRectF MatrixCellView::badgeRect(const QRectF &cellRect) const
{
    // The badge is the stack's size; the stack is centred in its frame, and the frame in the cell.
    const QPointF centre = cellRect.center();
    return QRectF(centre.x() - badgeSize / 2, centre.y() - badgeSize / 2, badgeSize, badgeSize);
}

// The symbol's square comes from verdictSealRect at the badge's corner, shifted by sealShift and
// mirrored by `direction`.
QRectF MatrixCellView::sealDiscRect(const QRectF &cellRect, Qt::LayoutDirection direction) const
{
    const QRectF symbol =
        verdictSealRect(badgeRect(cellRect), verdictSealSide(sealPoints), sealShift, direction);
    // Growing by the margin gives the disc's outer square, the same size as sealPixmap's picture,
    // so its top-left is where paint draws it.
    return symbol.adjusted(-sealDiscMargin, -sealDiscMargin, sealDiscMargin, sealDiscMargin);
}

void MatrixCellView::paint(QPainter &painter, const QRectF &cellRect, const QPalette &palette,
                           const CellBackgroundColours &colours, Qt::LayoutDirection direction) const
{
    // The tint is filled before the badge so the badge sits on top of it.
    if (const std::optional<QColor> tint = background(colours))
        painter.fillRect(cellRect, *tint);
    // The ratio comes from the painter's device, so the cached picture matches the screen it lands
    // on.
    const qreal ratio = pixelRatio(painter);
    painter.drawPixmap(badgeRect(cellRect).topLeft(), badgePixmap(badgeColour(), glyph(), badgeSize, ratio));
    if (const std::optional<Seal> statement = seal()) {
        // The disc takes the window background colour, set apart from the badge behind it.
        painter.drawPixmap(sealDiscRect(cellRect, direction).topLeft(),
                           sealPixmap(*statement, Palette::windowBackground(palette), ratio));
    }
}

} // namespace Quillmarten
