/*
 * Defines the abstract save dialog's virtual destructor out of line.
 */
#include "Platform/SaveDialog.h"

namespace Quillmarten {

SaveDialog::~SaveDialog() = default;

} // namespace Quillmarten
