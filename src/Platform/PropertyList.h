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

} // namespace Quillmarten::PropertyList
