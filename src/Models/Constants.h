#pragma once

#include <QUrl>

namespace Quillmarten {

struct BackendConfig;

// The program's fixed addresses, built from the deployment hosts. The overloads without a
// settings argument use BackendConfig::shared() and build each address once per process.
namespace Constants {

// The catalog document: the database node "v3/apps" in its REST form.
QUrl catalogURL();
QUrl websiteURL();
QUrl helpURL();
QUrl feedbackURL();
QUrl bugReportURL();

QUrl catalogURL(const BackendConfig &config);
QUrl websiteURL(const BackendConfig &config);
QUrl helpURL(const BackendConfig &config);
QUrl feedbackURL(const BackendConfig &config);
QUrl bugReportURL(const BackendConfig &config);

} // namespace Constants

} // namespace Quillmarten
