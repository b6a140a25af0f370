/*
 * Turns table lenses into their stored text and back; any value other than info is stored as
 * "compatibility".
 */
#include "ViewModels/TableLens.h"

#include "ViewModels/RawValueLookup.h"

namespace Quillmarten {

QString rawValue(TableLens lens)
{
    return lens == TableLens::info ? QStringLiteral("info") : QStringLiteral("compatibility");
}

std::optional<TableLens> tableLensFromRawValue(QStringView raw)
{
    return caseFromRawValue(raw, allTableLenses);
}

} // namespace Quillmarten
