#pragma once

#include <QByteArray>

namespace Quillmarten {

// A compact catalog document shaped like the live one: per record 1 to 6 releases with 1 to 4
// versions each (three counts, result, total, updated_at), one or two bundle identifiers, and a
// developer statement on every fifth record. The same seed always gives the same bytes.
QByteArray generateCatalog(int records = 10000, unsigned seed = 1);

} // namespace Quillmarten
