/*
 * Builds the program's addresses from a BackendConfig: the catalog under the database host, and
 * the help and contact pages under the website host. Each overload without an argument computes
 * its address once from BackendConfig::shared() and then returns that first result for the life of
 * the process.
 */
#include "Models/Constants.h"

#include "Platform/BackendConfig.h"
#include "Platform/UrlPath.h"

namespace Quillmarten::Constants {

QUrl catalogURL(const BackendConfig &config)
{
    return urlByAppendingPath(config.databaseURL, u"/v3/apps.json");
}

QUrl websiteURL(const BackendConfig &config)
{
    return config.websiteURL;
}

QUrl helpURL(const BackendConfig &config)
{
    return urlByAppendingPath(config.websiteURL, u"/help/mac-app");
}

QUrl feedbackURL(const BackendConfig &config)
{
    return urlByAppendingPath(config.websiteURL, u"/contact");
}

QUrl bugReportURL(const BackendConfig &config)
{
    // Bug reports go to the same contact page as feedback.
    return feedbackURL(config);
}

// Function-local statics give the thread-safe one-time construction.
QUrl catalogURL()
{
    static const QUrl url = catalogURL(BackendConfig::shared());
    return url;
}

QUrl websiteURL()
{
    static const QUrl url = websiteURL(BackendConfig::shared());
    return url;
}

QUrl helpURL()
{
    static const QUrl url = helpURL(BackendConfig::shared());
    return url;
}

QUrl feedbackURL()
{
    static const QUrl url = feedbackURL(BackendConfig::shared());
    return url;
}

QUrl bugReportURL()
{
    static const QUrl url = bugReportURL(BackendConfig::shared());
    return url;
}

} // namespace Quillmarten::Constants
