/*
 * Paints the sidebar list's rows from SidebarListModel's roles. Rows with SectionHeaderRole set
 * are drawn as small secondary-coloured captions; the rest as a rounded highlight when selected or
 * hovered, with an optional symbol, an elided title and an optional pill badge at the trailing
 * edge. sizeHint gives headers their caption height plus the space above and below, and items the
 * taller of the text and the symbol plus padding, leaving the width 0 for the view to decide.
 * paint saves and restores the painter around either path, so the pens, brushes and fonts set
 * inside do not carry over to the next row.
 */
#include "Views/Main/SidebarItemDelegate.h"

#include "Views/Common/Palette.h"
#include "Views/Common/Symbols.h"
#include "Views/Common/TextStyles.h"
#include "Views/Main/SidebarListModel.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Quillmarten {

namespace {

// The highlight stands this far inside the list's edges; the content this far inside the highlight.
constexpr qreal outerInset = 8;
// Symbol and title start this far inside the highlight, and the badge's padding is measured from
// it too.
constexpr qreal innerInset = 8;
constexpr qreal symbolSide = 16;
constexpr qreal symbolGap = 7;
constexpr qreal badgeGap = 6;
constexpr qreal badgePadding = 6;
constexpr qreal rowPadding = 10;
constexpr qreal headerSpaceAbove = 10;
constexpr qreal headerSpaceBelow = 3;
constexpr qreal cornerRadius = 5;

QFont headerFont()
{
    return TextStyles::font(TextStyle::caption, QFont::DemiBold);
}

QFont badgeFont()
{
    return TextStyles::font(TextStyle::caption, QFont::DemiBold);
}

bool isHeader(const QModelIndex &index)
{
    return index.data(SidebarListModel::SectionHeaderRole).toBool();
}

} // namespace

// Height is the rounded-up text height plus 2, and width at least 1.4 times that so short text
// still makes a pill: text 7 wide and 13.2 high gives height 16 and width max(22.4, 19) = 22.4.
// The right edge sits half a padding beyond the content inset, 13 inside the row.
QRectF SidebarItemDelegate::badgeRect(const QRectF &rowRect, qreal textWidth, qreal textHeight)
{
    const qreal height = std::ceil(textHeight) + 2;
    const qreal width = std::max(height * 1.4, std::ceil(textWidth) + 2 * badgePadding);
    const qreal right = rowRect.right() - outerInset - innerInset + badgePadding / 2;
    return QRectF(right - width, rowRect.center().y() - height / 2, width, height);
}

QSize SidebarItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (isHeader(index)) {
        const qreal height = QFontMetricsF(headerFont()).height() + headerSpaceAbove + headerSpaceBelow;
        // Width 0 leaves the width to the list view.
        return QSize(0, int(std::ceil(height)));
    }
    const qreal text = QFontMetricsF(option.font).height();
    // E.g. a 14-point-high font gives ceil(16 + 10) = 26.
    return QSize(0, int(std::ceil(std::max(text, symbolSide) + rowPadding)));
}

void SidebarItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (isHeader(index))
        paintHeader(*painter, option, index);
    else
        paintItem(*painter, option, index);
    painter->restore();
}

void SidebarItemDelegate::paintHeader(QPainter &painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    const QRectF area =
        QRectF(option.rect)
            .adjusted(outerInset + innerInset / 2, headerSpaceAbove, -outerInset, -headerSpaceBelow);
    painter.setFont(headerFont());
    painter.setPen(Palette::secondaryText(option.palette));
    const QString title = index.data(Qt::DisplayRole).toString();
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(headerFont()).elidedText(title, Qt::ElideRight, area.width()));
}

void SidebarItemDelegate::paintItem(QPainter &painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    // The selection takes the accent colour while the list has the keyboard focus, as the table's
    // does, and a faint shade otherwise: so the list shows when the arrow keys move it.
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    // Emphasis needs selection, an active window and keyboard focus on the list itself; with no
    // widget in the option it is never emphasised.
    const bool emphasised =
        selected && option.state.testFlag(QStyle::State_Active) && option.widget && option.widget->hasFocus();
    // One point in from the top and bottom leaves a gap between neighbouring highlights.
    const QRectF row = QRectF(option.rect).adjusted(outerInset, 1, -outerInset, -1);
    if (selected || hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(selected ? Palette::selection(option.palette, emphasised)
                                  : Palette::cardFill(option.palette));
        painter.drawRoundedRect(row, cornerRadius, cornerRadius);
    }
    // Text on the accent colour is the highlighted text; on the faint shade it stays as it is.
    const QColor onSelection = option.palette.color(QPalette::Active, QPalette::HighlightedText);
    const QColor textColour = emphasised ? onSelection : Palette::primaryText(option.palette);

    const QVariant symbol = index.data(SidebarListModel::SymbolRole);
    const QRectF symbolRect(row.left() + innerInset, row.center().y() - symbolSide / 2, symbolSide,
                            symbolSide);
    // Without a symbol nothing is drawn, but the title still starts after the symbol's space, so
    // titles line up.
    if (symbol.isValid())
        Symbols::paint(painter, symbolRect, Symbol(symbol.toInt()),
                       emphasised ? onSelection : Palette::accent(option.palette));

    // Without a badge the title runs to the content inset.
    qreal textRight = row.right() - innerInset;
    if (const QVariant badge = index.data(SidebarListModel::BadgeRole); badge.isValid()) {
        const QString text = badge.toString();
        const QFontMetricsF metrics(badgeFont());
        // Placed from the full option rectangle; badgeRect itself subtracts the outer and inner
        // insets.
        const QRectF badgeArea = badgeRect(option.rect, metrics.horizontalAdvance(text), metrics.height());
        painter.setPen(Qt::NoPen);
        // A translucent pill: a quarter of the highlighted text colour on the accent, a fifth of
        // the secondary text colour elsewhere.
        painter.setBrush(emphasised ? Palette::withOpacity(onSelection, 0.25)
                                    : Palette::withOpacity(Palette::secondaryText(option.palette), 0.2));
        painter.drawRoundedRect(badgeArea, badgeArea.height() / 2, badgeArea.height() / 2);
        painter.setFont(badgeFont());
        painter.setPen(emphasised ? onSelection : Palette::secondaryText(option.palette));
        painter.drawText(badgeArea, Qt::AlignCenter, text);
        // The title then stops one badge gap before the pill.
        textRight = badgeArea.left() - badgeGap;
    }

    const QRectF titleRect(symbolRect.right() + symbolGap, row.top(),
                           std::max(0.0, textRight - symbolRect.right() - symbolGap), row.height());
    painter.setFont(option.font);
    painter.setPen(textColour);
    const QString title = index.data(Qt::DisplayRole).toString();
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(option.font).elidedText(title, Qt::ElideRight, titleRect.width()));
}

} // namespace Quillmarten
