#include "Updates/AppcastUpdateController.h"

#include "Models/ProgramFacts.h"
#include "Models/SparkleVersionComparator.h"
#include "Platform/BackendConfig.h"
#include "Platform/Error.h"
#include "Platform/SystemFacts.h"
#include "Platform/WebAddress.h"
#include "Updates/LiveSparkleAppcastClient.h"
#include "Updates/UpdateCheckService.h"

#include <QPointer>
#include <QThread>

#include <algorithm>

namespace Quillmarten {

AppcastUpdateController::Dependencies AppcastUpdateController::Dependencies::live()
{
    Dependencies dependencies;
    dependencies.feedURL = [] { return BackendConfig::shared().updateFeedURL; };
    dependencies.currentVersion = [] { return appShortVersion(); };
    dependencies.appcastClient = std::make_shared<LiveSparkleAppcastClient>();
    dependencies.currentOSVersion =
        UpdateCheckService::Dependencies::runningMacOSVersion(SystemFacts::live());
    dependencies.currentArchitecture =
        UpdateCheckService::Dependencies::appcastArchitecture(SystemFacts::live());
    return dependencies;
}

AppcastUpdateController::AppcastUpdateController(Dependencies dependencies, QObject *parent)
    : UpdateController(parent)
    , m_dependencies(std::move(dependencies))
{}

void AppcastUpdateController::checkForUpdates()
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, &AppcastUpdateController::checkForUpdates, Qt::QueuedConnection);
        return;
    }
    if (!canCheckForUpdates())
        return;
    setCanCheckForUpdates(false);
    // Nothing waits for the check: it announces its own end.
    check();
}

QCoro::Task<void> AppcastUpdateController::check()
{
    const QPointer<AppcastUpdateController> self(this);
    const Dependencies dependencies = m_dependencies;
    QString currentVersion;
    UpdateCheckResult result;
    try {
        currentVersion = dependencies.currentVersion();
        QUrl feedURL = dependencies.feedURL();
        CancellationToken cancellation;
        const QList<AppcastItem> items =
            co_await dependencies.appcastClient->fetchItems(std::move(feedURL), std::move(cancellation));
        result =
            resultFor(items, currentVersion, dependencies.currentOSVersion, dependencies.currentArchitecture);
    } catch (const Error &error) {
        result = failure(currentVersion, error.message());
    } catch (...) {
        result = failure(currentVersion, tr("Something went wrong while checking for updates."));
    }
    if (!self)
        co_return;
    switch (result.outcome) {
    case UpdateCheckResult::Outcome::upToDate:
        dependencies.logger.info(QStringLiteral("update check: %1 is up to date").arg(currentVersion));
        break;
    case UpdateCheckResult::Outcome::updateAvailable:
        dependencies.logger.info(QStringLiteral("update check: %1 available, running %2")
                                     .arg(*result.availableVersion, currentVersion));
        break;
    case UpdateCheckResult::Outcome::failed:
        dependencies.logger.error(QStringLiteral("update check failed: ") + result.message);
        break;
    }
    self->finish(result);
}

void AppcastUpdateController::finish(const UpdateCheckResult &result)
{
    // Enabled again before the result is shown, so that whoever shows it may start another check.
    setCanCheckForUpdates(true);
    Q_EMIT checkFinished(result);
}

UpdateCheckResult AppcastUpdateController::resultFor(const QList<AppcastItem> &items,
                                                     const QString &currentVersion,
                                                     const std::optional<QString> &osVersion,
                                                     const QString &architecture)
{
    // A page that is not a feed reads as one without items; saying "up to date" then would hide
    // that the check learnt nothing.
    if (items.isEmpty())
        return failure(currentVersion, tr("The update information from the server could not be read."));

    // A release whose version is not a number (a feed with only a display version in markup, or
    // "Next Release") ranks below every number, beside the program's version as beside the other
    // releases: whichever release then reads as the newest, "up to date" would be a guess.
    const bool unranked = std::any_of(items.cbegin(), items.cend(), [&](const AppcastItem &item) {
        return isApplicable(item, osVersion, architecture) &&
               !SparkleVersionComparator::beginsWithNumber(item.rankingVersion());
    });
    if (unranked)
        return failure(currentVersion, tr("A release in the update information has no version that can "
                                          "be compared with this one."));

    UpdateCheckResult result;
    result.currentVersion = currentVersion;
    const std::optional<AppcastItem> newest = latestApplicableItem(items, osVersion, architecture);
    // The feed's own version, which chose the newest release, also decides whether it is newer
    // than the program: the version shown to users is only a label, and one holding markup or
    // other text ranked below every number.
    if (!newest || SparkleVersionComparator::compare(currentVersion, newest->rankingVersion()) >= 0) {
        result.outcome = UpdateCheckResult::Outcome::upToDate;
        result.headline = tr("You're up to date");
        result.message = tr("Quillmarten %1 is the newest version available.").arg(currentVersion);
        return result;
    }
    const QString offered = newest->shownVersion();
    result.outcome = UpdateCheckResult::Outcome::updateAvailable;
    result.availableVersion = offered;
    result.downloadPage = newest->link ? webAddress(*newest->link) : std::nullopt;
    result.headline = tr("A new version of Quillmarten is available");
    result.message = result.downloadPage
                         ? tr("Quillmarten %1 is available; you have %2. Would you like to open its "
                              "download page?")
                               .arg(offered, currentVersion)
                         : tr("Quillmarten %1 is available; you have %2.").arg(offered, currentVersion);
    return result;
}

UpdateCheckResult AppcastUpdateController::failure(const QString &currentVersion, const QString &reason)
{
    UpdateCheckResult result;
    result.outcome = UpdateCheckResult::Outcome::failed;
    result.currentVersion = currentVersion;
    result.headline = tr("Couldn't check for updates");
    result.message = reason;
    return result;
}

} // namespace Quillmarten
