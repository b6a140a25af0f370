#pragma once

#include <QByteArray>
#include <QVariant>

#include <optional>

namespace Quillmarten::PropertyList {

// Decodes an XML or binary property list (a leading UTF-8 byte-order mark is allowed) into Qt
// values: string -> QString, integer -> qint64, real -> double, boolean -> bool,
// date -> QDateTime (UTC), data -> QByteArray, array -> QVariantList, dictionary -> QVariantMap.
// A UID node becomes a null QVariant. Bytes that do not decode, or that nest deeper than any
// real property list does, give none.
std::optional<QVariant> parse(const QByteArray &bytes);

// parse() in its two roads, apart for tests that hold one against the other. Nearly every XML
// property list has one plain form: the standard declarations, then a dictionary or an array of
// keys, strings, decimal integers, booleans, dictionaries and arrays, with no attributes but on
// <plist>, no comments, CDATA sections or character references, and no blanks inside tags.
// readCommonXml() reads that form directly, as the library would, and gives none for anything
// else. readCommonBinary() does the same for binary lists of those types whose texts are ASCII or
// UTF-16 without surrogates and whose keys are ASCII. parseWithLibrary() reads every form through
// the library.
std::optional<QVariant> readCommonXml(const QByteArray &bytes);
std::optional<QVariant> readCommonBinary(const QByteArray &bytes);
std::optional<QVariant> parseWithLibrary(const QByteArray &bytes);

} // namespace Quillmarten::PropertyList
