/*
 * Paints the cells of an AppTableModel straight from its columns and rows. For each cell it works
 * out how the selection is emphasised, fills the selection background, then hands the cell to the
 * name, verdict or information painter according to the column's kind. Cells of any other model
 * are painted the default way. The size hint reports each column's ideal width and the fixed row
 * height. Tooltips take the model's tooltip text and show it through the plain-text help
 * formatting.
 */
#include "Views/Main/AppTableDelegate.h"

#include "Views/Common/OutsideText.h"
#include "Views/Common/Palette.h"
#include "Views/Common/TextStyles.h"
#include "Views/Main/AppTableModel.h"
#include "Views/Main/InfoCell.h"
#include "Views/Main/NameCell.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace Quillmarten {

AppTableDelegate::AppTableDelegate(AppIconCache &icons, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_icons(icons)
{}

BackgroundProminence AppTableDelegate::prominence(const QStyleOptionViewItem &option)
{
    // All three must hold: the row is selected, the window is active and the view itself has the
    // focus. A selected row in the active window while another widget has the focus draws the
    // standard selection.
    const bool emphasised = option.state.testFlag(QStyle::State_Selected) &&
                            option.state.testFlag(QStyle::State_Active) && option.widget &&
                            option.widget->hasFocus();
    return emphasised ? BackgroundProminence::increased : BackgroundProminence::standard;
}

ControlActiveState AppTableDelegate::activeState(const QStyleOptionViewItem &option)
{
    // Only the window's active state decides this, not the selection or the focus.
    return option.state.testFlag(QStyle::State_Active) ? ControlActiveState::key
                                                       : ControlActiveState::inactive;
}

void AppTableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    const auto *model = qobject_cast<const AppTableModel *>(index.model());
    // The column and row lookups below need this model; any other model is painted the default
    // way.
    if (!model) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // Worked out once and used both for the selection fill and by every kind of cell.
    const BackgroundProminence emphasis = prominence(option);
    // The view has drawn the row's stripe already.
    if (option.state.testFlag(QStyle::State_Selected))
        painter->fillRect(option.rect,
                          Palette::selection(option.palette, emphasis == BackgroundProminence::increased));

    const AppTableColumn &column = model->column(index.column());
    const AppRow &row = model->row(index.row());
    const QRectF rect(option.rect);

    switch (column.kind) {
    case AppTableColumn::Kind::app: {
        // An emphasised selection draws the name in the highlighted-text colour and the subtitle
        // in the same colour at 75% opacity. Otherwise the cell uses the normal and secondary text
        // colours.
        const bool highlighted = emphasis == BackgroundProminence::increased;
        const QColor selectedText = option.palette.color(QPalette::Active, QPalette::HighlightedText);
        const NameCell cell{
            option.font,
            TextStyles::font(TextStyle::caption, option.font),
            highlighted ? selectedText : option.palette.color(QPalette::Active, QPalette::Text),
            highlighted ? Palette::withOpacity(selectedText, 0.75) : Palette::secondaryText(option.palette),
        };
        cell.paint(*painter, rect, row, m_icons, option.direction);
        return;
    }
    case AppTableColumn::Kind::release:
    case AppTableColumn::Kind::focus: {
        MatrixCellView cell = model->verdictCell(row, column);
        // The information lens's single verdict column is never tinted.
        if (column.kind == AppTableColumn::Kind::release) {
            // A release column takes the focus tint when its key is the model's focus key.
            cell.isFocus = column.releaseKey == model->focusKey();
            // Rows 0, 2, 4 and so on count as even for the stripe.
            cell.isEvenRow = index.row() % 2 == 0;
            cell.isSelected = option.state.testFlag(QStyle::State_Selected);
        }
        cell.backgroundProminence = emphasis;
        cell.controlActiveState = activeState(option);
        cell.paint(*painter, rect, option.palette, CellBackgroundColours::from(option.palette),
                   option.direction);
        return;
    }
    default:
        // Saving and restoring keeps the font set here from reaching the cells painted after this
        // one.
        painter->save();
        painter->setFont(option.font);
        InfoCell::of(row, column.kind).paint(*painter, rect, option.palette, emphasis, option.direction);
        painter->restore();
        return;
    }
}

QSize AppTableDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The hint is the column's ideal width by the fixed row height, for example 280 by 44 for the
    // application column.
    if (const auto *model = qobject_cast<const AppTableModel *>(index.model()))
        return QSize(model->column(index.column()).widths.ideal, rowHeight);
    return QStyledItemDelegate::sizeHint(option, index);
}

bool AppTableDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                 const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // Only tooltip events are handled here; other events, and calls without an event or a view, go
    // to the base class.
    if (!event || !view || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = index.data(Qt::ToolTipRole).toString();
    // An empty text hides any tooltip already shown and ignores the event, so the cell shows none.
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    // Passing the cell's rectangle keeps the tooltip up only while the pointer stays inside that
    // cell.
    QToolTip::showText(event->globalPos(), OutsideText::helpText(text), view, option.rect);
    return true;
}

} // namespace Quillmarten
