#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace Quillmarten {

// An application's page on the catalog's web site: `website`, "/app/" and the slug as one path
// segment, whatever characters the slug holds. None when that does not make a valid address (an
// empty slug, "." or "..", or a site that is not an absolute address with a host).
std::optional<QUrl> catalogPageURL(const QUrl &website, const QString &slug);

} // namespace Quillmarten
