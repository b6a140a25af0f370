#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace Quillmarten {

// The processor code a bundle's executable holds.
enum class AppArchitecture
{
    appleSilicon,
    intel,
    universal,
    unknown,
};

QString rawValue(AppArchitecture architecture);
// Exact, case-sensitive; any other text gives no value.
std::optional<AppArchitecture> appArchitectureFromRawValue(QStringView raw);
// Short form for the table and the detail pane's version line.
QString label(AppArchitecture architecture);
// Long form for the detail pane's general facts.
QString detailLabel(AppArchitecture architecture);

} // namespace Quillmarten
