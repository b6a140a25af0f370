/*
 * Builds the display cell for each facts column of a row and paints it. The factory functions read
 * the row's installed version, update state, computed info and architecture, and pick the text,
 * tone, capsule and accessible text. of() dispatches on the column kind and gives an empty cell
 * for columns that are not facts columns. paint() elides the text to fit the cell less its insets
 * and capsule padding, sizes a capsule around the result, and places it at the leading edge for
 * the layout direction. It then draws the fill and the text in the colours from capsuleFill() and
 * textColour().
 */
#include "Views/Main/InfoCell.h"

#include "Models/AppArchitecture.h"
#include "Models/AppFramework.h"
#include "ViewModels/ByteCountFormatter.h"
#include "Views/Common/OutsideText.h"
#include "Views/Common/Palette.h"

#include <QFontMetricsF>
#include <QPainter>

namespace Quillmarten {

namespace {

const QString dash = QStringLiteral("\u2014");

// Qt offers no font feature for tabular figures here, so each digit gets the width of the widest.
qreal tabularAdvance(const QFontMetricsF &metrics, const QString &text, qreal digitWidth)
{
    // Measures the text the way drawTabular lays it out, so the capsule width matches what is
    // drawn: digits take digitWidth, other characters their own advance.
    qreal width = 0;
    for (const QChar character : text)
        width += character.isDigit() ? digitWidth : metrics.horizontalAdvance(character);
    return width;
}

void drawTabular(QPainter &painter, const QFontMetricsF &metrics, const QRectF &rect, const QString &text,
                 qreal digitWidth)
{
    qreal x = rect.left();
    // Centres the line box vertically on the rect and puts the baseline one ascent below the top
    // of that box.
    const qreal baseline = rect.center().y() - metrics.height() / 2 + metrics.ascent();
    for (const QChar character : text) {
        const qreal natural = metrics.horizontalAdvance(character);
        const qreal advance = character.isDigit() ? digitWidth : natural;
        // Each digit is centred in its widened slot; a digit with natural advance 6 in a slot of 7
        // starts 0.5 to the right of the slot.
        painter.drawText(QPointF(x + (advance - natural) / 2, baseline), QString(character));
        x += advance;
    }
}

qreal widestDigit(const QFontMetricsF &metrics)
{
    // Scans the ten digits for the largest advance; tabular drawing gives this width to every
    // digit.
    qreal widest = 0;
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    return widest;
}

InfoCell missing()
{
    // The shared placeholder for unknown values: a dash in the secondary tone with no capsule,
    // read as its own text.
    return InfoCell{dash, InfoCell::Tone::secondary, InfoCell::Capsule::none, std::nullopt, false};
}

} // namespace

InfoCell InfoCell::version(const AppRow &row)
{
    if (!row.installed.version)
        return missing();
    return InfoCell{OutsideText::shown(*row.installed.version), Tone::primary, Capsule::none, std::nullopt,
                    false};
}

InfoCell InfoCell::update(const AppRow &row)
{
    // With no update info the cell is empty, and paint() draws nothing for it.
    if (!row.update)
        return {};
    const UpdateAvailability state = row.update->availableVersion(row.installed.version);
    switch (state.kind) {
    // Unknown also stays empty, whereas up-to-date shows the placeholder and is read as "Up to
    // date".
    case UpdateAvailability::Kind::unknown:
        return {};
    case UpdateAvailability::Kind::upToDate: {
        InfoCell cell = missing();
        cell.accessibilityLabel = QStringLiteral("Up to date");
        return cell;
    }
    case UpdateAvailability::Kind::available: {
        // The version comes from a feed or the store.
        const QString version = OutsideText::shown(state.version);
        // The text carries an appended marker, so the accessible text spells the version out
        // instead.
        return InfoCell{version + u" \u2191", Tone::accent, Capsule::update,
                        u"Update available: version " + version, false};
    }
    }
    return {};
}

InfoCell InfoCell::size(const AppRow &row)
{
    // Info not yet computed shows a marker read as "Calculating size"; computed info without a
    // byte count shows the placeholder.
    if (!row.info)
        return InfoCell{QStringLiteral("\u2026"), Tone::secondary, Capsule::none,
                        QStringLiteral("Calculating size"), false};
    if (!row.info->sizeBytes)
        return missing();
    // Only this cell sets monospacedDigits, so sizes in different rows draw their digits at equal
    // widths.
    return InfoCell{byteCountFormatter().string(*row.info->sizeBytes), Tone::primary, Capsule::none,
                    std::nullopt, true};
}

InfoCell InfoCell::architecture(const AppRow &row)
{
    const AppArchitecture architecture = row.installed.architecture;
    // Intel builds get the rosetta capsule; assistive technologies read detailLabel instead of the
    // short label.
    return InfoCell{label(architecture), Tone::primary,
                    architecture == AppArchitecture::intel ? Capsule::rosetta : Capsule::none,
                    detailLabel(architecture), false};
}

InfoCell InfoCell::framework(const AppRow &row)
{
    if (!row.info || !row.info->framework)
        return missing();
    const AppFramework framework = *row.info->framework;
    // AppKit, SwiftUI and unknown frameworks show plain text; any other framework gets a capsule.
    const bool platformOwn = framework == AppFramework::appKit || framework == AppFramework::swiftUI ||
                             framework == AppFramework::unknown;
    return InfoCell{displayName(framework), Tone::primary, platformOwn ? Capsule::none : Capsule::framework,
                    std::nullopt, false};
}

InfoCell InfoCell::of(const AppRow &row, AppTableColumn::Kind kind)
{
    switch (kind) {
    case AppTableColumn::Kind::version:
        return version(row);
    case AppTableColumn::Kind::update:
        return update(row);
    case AppTableColumn::Kind::size:
        return size(row);
    case AppTableColumn::Kind::architecture:
        return architecture(row);
    case AppTableColumn::Kind::framework:
        return framework(row);
    case AppTableColumn::Kind::app:
    case AppTableColumn::Kind::release:
    case AppTableColumn::Kind::focus:
        break;
    }
    return {};
}

QColor InfoCell::textColour(const QPalette &palette, BackgroundProminence prominence) const
{
    // Under increased prominence the tone's colour gives way to the highlighted-text colour, with
    // secondary text at 75% opacity; the accent tone is not kept there.
    if (prominence == BackgroundProminence::increased) {
        const QColor selected = palette.color(QPalette::Active, QPalette::HighlightedText);
        return tone == Tone::secondary ? Palette::withOpacity(selected, 0.75) : selected;
    }
    switch (tone) {
    case Tone::primary:
        return palette.color(QPalette::Active, QPalette::Text);
    case Tone::secondary:
        return Palette::secondaryText(palette);
    case Tone::accent:
        return Palette::accent(palette);
    }
    return palette.color(QPalette::Active, QPalette::Text);
}

QColor InfoCell::capsuleFill(const QPalette &palette, BackgroundProminence prominence) const
{
    switch (capsule) {
    case Capsule::none:
        return Qt::transparent;
    case Capsule::rosetta:
        return Palette::withOpacity(Palette::tint(Palette::Tint::orange), 0.18);
    case Capsule::framework:
        return Palette::withOpacity(Palette::secondaryText(palette), 0.14);
    case Capsule::update:
        // Under increased prominence the update capsule turns translucent white, in step with the
        // text switching to the highlighted-text colour.
        return prominence == BackgroundProminence::increased
                   ? Palette::withOpacity(Palette::tint(Palette::Tint::white), 0.25)
                   : Palette::withOpacity(Palette::accent(palette), 0.15);
    }
    return Qt::transparent;
}

void InfoCell::paint(QPainter &painter, const QRectF &cellRect, const QPalette &palette,
                     BackgroundProminence prominence, Qt::LayoutDirection direction) const
{
    // Empty text draws nothing, not even a capsule.
    if (text.isEmpty())
        return;
    const QFontMetricsF metrics(painter.font());
    const QMarginsF padding = capsule == Capsule::none ? QMarginsF() : capsulePadding;
    // The text's room is the cell width less the inset on both sides and the capsule padding: a
    // 100 wide cell with a capsule leaves 100 - 12 - 14 = 74; negative room is clamped to zero.
    const qreal room = cellRect.width() - 2 * leadingInset - padding.left() - padding.right();
    const QString shown = metrics.elidedText(text, Qt::ElideRight, std::max<qreal>(0, room));
    const qreal digitWidth = monospacedDigits ? widestDigit(metrics) : 0;
    // The width measured is that of the elided string, so the capsule fits what is shown.
    const QSizeF textSize(monospacedDigits ? tabularAdvance(metrics, shown, digitWidth)
                                           : metrics.horizontalAdvance(shown),
                          metrics.height());
    const QSizeF outer(textSize.width() + padding.left() + padding.right(),
                       textSize.height() + padding.top() + padding.bottom());
    // In right-to-left layouts the leading edge is the right one: the capsule's right side then
    // sits leadingInset in from the cell's right.
    const qreal left = direction == Qt::RightToLeft ? cellRect.right() - leadingInset - outer.width()
                                                    : cellRect.left() + leadingInset;
    const QRectF capsuleRect(left, cellRect.center().y() - outer.height() / 2, outer.width(), outer.height());

    // save() and restore() keep the render hint, pen and brush set here from reaching the caller's
    // painter.
    painter.save();
    if (capsule != Capsule::none) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(capsuleFill(palette, prominence));
        const qreal radius = capsuleRect.height() / 2;
        painter.drawRoundedRect(capsuleRect, radius, radius);
    }
    painter.setPen(textColour(palette, prominence));
    if (monospacedDigits)
        drawTabular(painter, metrics, capsuleRect.marginsRemoved(padding), shown, digitWidth);
    else
        painter.drawText(capsuleRect.marginsRemoved(padding), Qt::AlignCenter, shown);
    painter.restore();
}

} // namespace Quillmarten
