#pragma once

#include <QString>

namespace Quillmarten {

// Texts that come from outside (bundles, the catalog, feeds, server replies) pass through here on
// their way to the screen, in table cells, labels, window titles, tooltips and accessible texts.
namespace OutsideText {

// The text on one line, as every name, version and title shows: a line break (CR LF counts as
// one) and a tab become a space; control characters (C0, DEL, C1), which would be drawn as boxes,
// and the bidirectional controls (embeddings, overrides, isolates and direction marks), which
// would let the text reorder what the user reads, are removed. "exe.lanimreT" behind a
// right-to-left override shows as "Terminal.exe"; the letters keep their own direction. A text
// that holds none of these is handed back without a copy.
QString shown(const QString &text);

// The same, for a text that may span lines (a note, a message): its line breaks stay, as "\n".
QString shownMultiline(const QString &text);

// The text as a tooltip or help text, over as many lines as it has. Qt draws such a text as
// markup whenever it merely looks like markup, and markup draws images from local files; a text
// that would be taken for markup is escaped, so that it shows exactly as written. Other texts are
// left as they are.
QString helpText(const QString &text);

} // namespace OutsideText

} // namespace Quillmarten
