#pragma once

#include <QString>

namespace Quillmarten {

// Texts that come from outside (bundles, the catalog, feeds, server replies) pass through here on
// their way to the screen, in table cells, labels, window titles, tooltips and accessible texts.
namespace OutsideText {

// The text without the bidirectional controls (embeddings, overrides, isolates and direction
// marks) that would let it reorder what the user reads: "exe.lanimreT" behind a right-to-left
// override shows as "Terminal.exe". The letters keep their own direction.
QString shown(const QString &text);

// The text as a tooltip or help text. Qt draws such a text as markup whenever it merely looks like
// markup, and markup draws images from local files; a text that would be taken for markup is
// escaped, so that it shows exactly as written. Other texts are left as they are.
QString helpText(const QString &text);

} // namespace OutsideText

} // namespace Quillmarten
