#include "Platform/LayoutControls.h"

namespace Quillmarten {

bool isLayoutControl(QChar character)
{
    // Cheapest first: nearly every character of a name is printable ASCII.
    const char16_t code = character.unicode();
    if (code < 0x7f)
        return code < 0x20;
    if (code <= 0x9f)
        return true; // DEL and the C1 controls
    // The Arabic letter mark, the direction marks, the line and paragraph separators, the
    // embeddings and overrides, and the isolates.
    return code == 0x061c || code == 0x200e || code == 0x200f || (code >= 0x2028 && code <= 0x202e) ||
           (code >= 0x2066 && code <= 0x2069);
}

} // namespace Quillmarten
