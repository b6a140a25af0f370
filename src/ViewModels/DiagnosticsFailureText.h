#pragma once

#include "Backend/DiagnosticsExport.h"

#include <QString>

namespace Quillmarten {

// What the window says when the diagnostics report could not be written: which file and why, and
// what happens next. The path and the reason come from the system: show them as plain text.
QString diagnosticsFailureMessage(const DiagnosticsFailure &failure);

} // namespace Quillmarten
