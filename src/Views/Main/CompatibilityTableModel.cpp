/*
 * Rebuilds the compatibility lens in one call: the release columns first, then the tinted focus
 * release, and last the rows merged in by bundle path.
 */
#include "Views/Main/CompatibilityTableModel.h"

namespace Quillmarten {

void CompatibilityTableModel::show(const AppRowList &rows, const QStringList &releaseKeys,
                                   const QString &focusKey)
{
    setColumns(AppTableColumn::compatibilityColumns(releaseKeys));
    setFocusKey(focusKey);
    setRows(rows);
}

} // namespace Quillmarten
