#pragma once

#include "Views/Main/MatrixCellView.h"

#include <QStyledItemDelegate>

namespace Quillmarten {

class AppIconCache;

// Paints every cell of the table from the model's rows, without a widget per cell: the name cell
// (icon, name, subtitle), the verdict cells and the information lens's facts.
class AppTableDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int rowHeight = 44;

    explicit AppTableDelegate(AppIconCache &icons, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Help texts carry catalog texts, so they are shown as plain text, never as rich text.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // How the row's selection is drawn in a cell with this option: emphasised while the table
    // has the keyboard focus in the active window.
    static BackgroundProminence prominence(const QStyleOptionViewItem &option);
    static ControlActiveState activeState(const QStyleOptionViewItem &option);

private:
    AppIconCache &m_icons;
};

} // namespace Quillmarten
