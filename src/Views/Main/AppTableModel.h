#pragma once

#include "Models/AppRow.h"
#include "ViewModels/AppRowList.h"
#include "Views/Main/AppTableColumn.h"
#include "Views/Main/MatrixCellView.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace Quillmarten {

// The rows and columns of the table in one lens. Rows are known by their bundle path: a new list
// of rows is merged into the one shown, so rows that come or go are inserted or removed, rows that
// move are moved as one layout change, and rows that only changed announce dataChanged. Selection,
// scroll position and open menus of a view over it therefore survive the many row patches the
// library store publishes while application facts and update results arrive. Cells are painted by
// the table's delegate; the model answers the display text, the help text (Qt::ToolTipRole) and
// what assistive technologies read (Qt::AccessibleTextRole, and the verdict cells' value as
// Qt::AccessibleDescriptionRole).
class AppTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit AppTableModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    const AppRow &row(int row) const { return *m_rows.at(row); }
    // The row's identity, its bundle path.
    const QString &rowID(int row) const { return m_ids.at(row); }
    // -1 when no shown row has that identity.
    int rowOf(const QString &id) const { return m_rowByID.value(id, -1); }
    const AppTableColumn &column(int column) const { return m_columns.at(column); }
    const QList<AppTableColumn> &columns() const { return m_columns; }
    // The release whose column the compatibility lens tints.
    const QString &focusKey() const { return m_focusKey; }

    // The cell of `row` in a verdict column; the table fills in what depends on how it is drawn
    // (focus, stripe, selection).
    MatrixCellView verdictCell(const AppRow &row, const AppTableColumn &column) const;

    // Merges `rows` (unique bundle paths) into the rows shown, in their order.
    void setRows(const AppRowList &rows);

protected:
    void setColumns(const QList<AppTableColumn> &columns);
    void setFocusKey(const QString &key);

private:
    // The slow path of setRows(): rows came, went or moved.
    void restructureRows();
    void announceChangedRows();
    void rebuildRowIndex();
    void announceVerdictColumns();

    // The rows shown point into the list last handed in, which this keeps alive: a new list costs
    // a pointer per row rather than a copy of each.
    AppRowList m_shown;
    QList<const AppRow *> m_rows;
    QStringList m_ids;
    QHash<QString, int> m_rowByID;
    // The identities of the rows of the list the shown rows are picked from (the list m_shown
    // holds), by their place there, worked out as rows are shown (null until then): each key typed
    // into the search field picks other rows of the same list.
    QStringList m_sourceIDs;
    QList<AppTableColumn> m_columns;
    QString m_focusKey;
};

} // namespace Quillmarten
