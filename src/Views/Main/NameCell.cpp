/*
 * Draws the name column's cell and builds the subtitle and accessibility label that go with it.
 * appSubtitle chooses the second line from the row's read failure, its catalog match's developer
 * and the installed version; both nameAccessibilityLabel and paint call it, so what is spoken and
 * what is drawn agree. paint places the icon and two text lines around the cell's vertical centre
 * and mirrors the layout for right-to-left text.
 */
#include "Views/Main/NameCell.h"

#include "Views/Common/AppIconView.h"
#include "Views/Common/OutsideText.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>

namespace Quillmarten {

QString appSubtitle(const AppRow &row)
{
    // Its name is only the file name and nothing else is known; saying "Not in catalog" would
    // claim what nobody checked.
    if (row.installed.readFailure)
        return QCoreApplication::translate("AppMatrixView", "Couldn't be read");
    const std::optional<QString> developer = row.match ? row.match->catalogApp.developer : std::nullopt;
    const std::optional<QString> &version = row.installed.version;
    // Both present, e.g. "<developer> · <version>".
    if (developer && version)
        return *developer + u" \u00b7 " + *version;
    if (developer)
        return *developer;
    if (version)
        return *version;
    // A match without a developer has nothing to say here; only a missing match is worth a word.
    return row.match ? QString() : QStringLiteral("Not in catalog");
}

QString nameAccessibilityLabel(const AppRow &row)
{
    const QString subtitle = appSubtitle(row);
    // An empty subtitle leaves the bare name, with no trailing ", ".
    return subtitle.isEmpty() ? row.installed.name : row.installed.name + u", " + subtitle;
}

qreal NameCell::textHeight() const
{
    // Name line, one point of spacing and subtitle line, used to centre the two lines as a block.
    return QFontMetricsF(nameFont).height() + lineSpacing + QFontMetricsF(subtitleFont).height();
}

void NameCell::paint(QPainter &painter, const QRectF &cellRect, const AppRow &row, AppIconCache &icons,
                     Qt::LayoutDirection direction) const
{
    const bool rightToLeft = direction == Qt::RightToLeft;
    // Right to left, the icon sits the inset away from the cell's right edge instead of its left.
    const qreal iconLeft =
        rightToLeft ? cellRect.right() - leadingInset - iconSize : cellRect.left() + leadingInset;
    const QRectF icon(iconLeft, cellRect.center().y() - iconSize / 2, iconSize, iconSize);
    AppIconView::paintIcon(painter, icon, row.id(), icons);

    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF subtitleMetrics(subtitleFont);
    // Clamped at zero: a 40-wide cell gives 40 - 6 - 28 - 8 = -2, so 0 and the elided text comes
    // out empty.
    const qreal textWidth = std::max<qreal>(0, cellRect.width() - leadingInset - iconSize - spacing);
    // Right to left, the text starts at the cell's left edge, and with this width it ends exactly
    // `spacing` before the icon's left edge.
    const qreal textLeft = rightToLeft ? cellRect.left() : icon.right() + spacing;
    // The text block is centred on the cell's middle, as the icon is.
    const qreal top = cellRect.center().y() - textHeight() / 2;
    const Qt::Alignment alignment = Qt::AlignVCenter | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    const QRectF nameRect(textLeft, top, textWidth, nameMetrics.height());
    const QRectF subtitleRect(textLeft, nameRect.bottom() + lineSpacing, textWidth, subtitleMetrics.height());

    // drawText never reads rich text, so catalog names show exactly as they are.
    painter.save();
    painter.setFont(nameFont);
    painter.setPen(nameColour);
    painter.drawText(
        nameRect, alignment,
        nameMetrics.elidedText(OutsideText::shown(row.installed.name), Qt::ElideRight, textWidth));
    painter.setFont(subtitleFont);
    painter.setPen(subtitleColour);
    painter.drawText(
        subtitleRect, alignment,
        subtitleMetrics.elidedText(OutsideText::shown(appSubtitle(row)), Qt::ElideRight, textWidth));
    // Restores the caller's font and pen changed above.
    painter.restore();
}

} // namespace Quillmarten
