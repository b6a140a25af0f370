/*
 * Sets the information table's columns for the focus key and update setting, then its rows.
 */
#include "Views/Main/InfoTableModel.h"

namespace Quillmarten {

void InfoTableModel::show(const AppRowList &rows, const QString &focusKey, bool checkAppUpdates)
{
    setColumns(AppTableColumn::infoColumns(focusKey, checkAppUpdates));
    setFocusKey(focusKey);
    setRows(rows);
}

} // namespace Quillmarten
