#pragma once

#include <QStyledItemDelegate>

namespace Quillmarten {

// Draws the sidebar's rows: a section header as small secondary text; a scope or filter row as
// its symbol and title with the count in a badge at the trailing end, on a rounded highlight
// while selected. Reads the roles of SidebarListModel.
class SidebarItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where a row's badge goes, for a badge text of that size.
    static QRectF badgeRect(const QRectF &rowRect, qreal textWidth, qreal textHeight);

private:
    void paintHeader(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintItem(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
};

} // namespace Quillmarten
