#pragma once

#include <QStringView>
#include <QUrl>

namespace Quillmarten {

// `base` with `path` appended to its path, whether or not the base ends in "/": a deployment
// address may carry a path prefix of its own (a service behind a reverse proxy).
QUrl urlByAppendingPath(const QUrl &base, QStringView path);

} // namespace Quillmarten
