#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace Quillmarten {

// The developer's name from the common name of the certificate that signed a bundle: the
// certificate-kind prefixes and the trailing team identifier go, and the names under which the
// platform's maker signs its own software give none (they name no developer).
std::optional<QString> cleanCertificateName(const QString &commonName);

// The cleaned common name of the leaf certificate that signed the bundle at the file URL; none
// for an unsigned or ad-hoc-signed bundle, or one whose signature cannot be read. Reads the
// executable, so callers keep it off the main thread.
std::optional<QString> signingDeveloperName(const QUrl &bundleURL);

} // namespace Quillmarten
