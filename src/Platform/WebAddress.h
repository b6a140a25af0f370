#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace Quillmarten {

// Addresses that come from outside (catalog records, bundles, update answers) are only followed
// when they lead to a web page: a file, a custom scheme or a relative address could make a click
// start a program or read a local file.

// `text` as an absolute http or https address with a host; none for anything else.
std::optional<QUrl> webAddress(const QString &text);
// Whether `url` is an absolute http or https address with a host.
bool isWebAddress(const QUrl &url);

} // namespace Quillmarten
