#pragma once

#include <QMetaType>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace Quillmarten {

// Which column set the table shows; the View menu offers the lenses in this order.
enum class TableLens
{
    compatibility,
    info,
};

inline constexpr std::array<TableLens, 2> allTableLenses = {TableLens::compatibility, TableLens::info};

// "compatibility" or "info", also the stored form.
QString rawValue(TableLens lens);
// Exact, case-sensitive; any other text gives no value.
std::optional<TableLens> tableLensFromRawValue(QStringView raw);

} // namespace Quillmarten

Q_DECLARE_METATYPE(Quillmarten::TableLens)
