#pragma once

#include <QString>

namespace Quillmarten {

// `text` on one line, as every log entry is, whatever outside text (a bundle's name, a catalog
// key, a server's answer) it quotes: line feed, carriage return and tab read "\n", "\r" and "\t";
// the other control characters (C0, DEL, C1) "\x1b"; the line and paragraph separators and the
// bidirectional controls, which would let a viewer reorder what a line seems to say, "\u{2028}".
// A backslash stays as it is: the escapes keep an entry on its line, they are not meant to be
// read back. A text that needs none is handed back as it is.
QString oneLogLine(const QString &text);

// A message as the log writes it, to the file and to the system log: on one line, and without
// what no log line may carry (see withoutSecrets()).
QString logMessage(const QString &message);

} // namespace Quillmarten
