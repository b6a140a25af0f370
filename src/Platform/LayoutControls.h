#pragma once

#include <QChar>

namespace Quillmarten {

// Whether `character` changes how the text around it is laid out instead of standing for
// itself: a control character (C0, DEL, C1), a line or paragraph separator, or a bidirectional
// control (the Arabic letter mark, the direction marks, the embeddings and overrides, the
// isolates). Outside text uses them to break a line where none should be, to move a terminal's
// cursor, or to make a reader see characters in another order than they are stored.
bool isLayoutControl(QChar character);

} // namespace Quillmarten
