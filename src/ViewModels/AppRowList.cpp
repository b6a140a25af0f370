/*
 * Flattens a picked list into plain rows, and compares two picked lists by the rows they show
 * rather than by their sources.
 */
#include "ViewModels/AppRowList.h"

#include <algorithm>

namespace Quillmarten {

QList<AppRow> AppRowList::toList() const
{
    QList<AppRow> rows;
    rows.reserve(size());
    for (const AppRow &row : *this)
        rows.append(row);
    return rows;
}

bool AppRowList::operator==(const AppRowList &other) const
{
    // The sizes are checked first because this std::equal form reads only as far as the left list
    // reaches.
    return size() == other.size() && std::equal(begin(), end(), other.begin());
}

} // namespace Quillmarten
