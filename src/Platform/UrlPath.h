#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>
#include <utility>

namespace Quillmarten {

using QueryItems = QList<std::pair<QString, QString>>;

// `base` with `path` appended to its path, whether or not the base ends in "/": a deployment
// address may carry a path prefix of its own (a service behind a reverse proxy).
QUrl urlByAppendingPath(const QUrl &base, QStringView path);

// "name=value&..." with every character but the unreserved ones percent-encoded, so that "+",
// "&" and "=" in a value reach the server as themselves.
QByteArray formEncoded(const QueryItems &items);

// `base` with the items appended to whatever query it has.
QUrl urlByAddingQueryItems(const QUrl &base, const QueryItems &items);

// An absolute http or https address with a host, read strictly from `text`; none for anything
// else (a file, a custom scheme, a relative address), which must not be fetched or opened when it
// comes from outside.
std::optional<QUrl> webAddress(const QString &text);

} // namespace Quillmarten
