#pragma once

#include <QString>
#include <QStringList>

namespace Quillmarten {

// Whether `text` still quotes one of `secrets` once every spelling the program knows how to undo
// is undone: the last, fail-safe test of a server's words, after the known spellings have been
// cut.
//
// The text is read in every way it may be taken apart: percent-encoded bytes (UTF-8, or Latin-1
// where they are not UTF-8), "%u00e4", HTML character references (decimal, hex and named),
// JSON, C and Python escapes ("\u00e4", "\U000000e4", "\u{e4}", "\xc3\xa4", octal "\303\244"),
// quoted-printable bytes ("=C3=A4") and IDNA labels ("xn--…"), each applied again to what the
// last round gave (an escape escaped twice); runs of Base64 (standard and URL-safe, at every
// alignment) and of hex digits decoded as text (UTF-8, Latin-1 or UTF-16). Each reading is compared after
// Unicode compatibility composition, case folding, and with blanks, "+", invisible format characters and
// controls left out, so that a secret broken across lines, spaced with a no-break space or a tab,
// decomposed or written in full-width letters is found all the same.
//
// A secret of eight characters or more counts wherever it stands; a shorter one only where it
// stands whole (see standsWhole()), so that a one-letter password does not withhold every answer.
// Takes time in proportion to the size of `text`.
bool quotesSecret(const QString &text, const QStringList &secrets);

// Whether one of the `mark`s that stand where secrets were cut out of `text` stands inside a word
// (see standsWhole()) in one of the readings quotesSecret() compares, its escapes undone: a letter
// beside it, written as it is, percent-encoded, as an escape or a character reference, in another
// script or full-width, or behind an invisible character.
bool cutInsideWord(const QString &text, QChar mark);

} // namespace Quillmarten
