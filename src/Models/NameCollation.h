#pragma once

#include <QCollator>

namespace Quillmarten {

// The localized, case-insensitive comparison that every name sort of the program uses. Under the
// C or POSIX locale (the default of containers and services) Qt would compare code points, which
// puts "éclair" after "Zeta"; there the root collation of the Unicode collation algorithm is used.
QCollator nameCollator();
// The same for the given locale; tests pass QLocale::c().
QCollator nameCollator(const QLocale &locale);

} // namespace Quillmarten
