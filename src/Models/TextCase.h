#pragma once

#include <QString>
#include <QStringView>

namespace Quillmarten {

// The full, locale-independent Unicode lower-case mapping of the whole text (U+0130 becomes two
// code points, a word-final capital sigma becomes final sigma). Catalog lookups fold keys with this
// so that the result never depends on the user's language settings.
QString lowercased(QStringView text);
// The same; a text that is already lower case comes back shared rather than copied.
QString lowercased(const QString &text);

// lowercased(), then canonically composed (NFC), so that texts that are canonically equal fold to
// one key: "é" as one code point or as "e" and a combining accent. Catalog names and identifiers
// are indexed, looked up and split into words in this form.
QString lowercasedComposed(QStringView text);
QString lowercasedComposed(const QString &text);
// Appends lowercasedComposed(text) to `to`, without a text of its own in between where it can.
void appendLowercasedComposed(QStringView text, QString &to);

} // namespace Quillmarten
