#pragma once

#include "Logging/AppLogger.h"
#include "Platform/UpdateController.h"
#include "Updates/AppcastItem.h"
#include "Updates/SparkleAppcastClient.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace Quillmarten {

// The program's updater over its own appcast feed: the newest release this machine can run is
// compared with the program's version, and the result names the release's web page for the user
// to open. Release downloads are never fetched.
class AppcastUpdateController : public UpdateController
{
    Q_OBJECT

public:
    struct Dependencies
    {
        // Both asked at the start of every check. A thrown Error fails that check with its message
        // (a missing settings file at start-up then costs only the update check).
        std::function<QUrl()> feedURL;
        std::function<QString()> currentVersion;
        std::shared_ptr<SparkleAppcastClient> appcastClient;
        // As for other applications' feeds: none on systems other than macOS.
        std::optional<QString> currentOSVersion;
        QString currentArchitecture;
        // The program's own update check logs where the other update checks do.
        AppLogger logger = AppLogger::inventory();

        // The feed of the deployment settings, the program's own version and the live machine.
        static Dependencies live();
    };

    explicit AppcastUpdateController(Dependencies dependencies, QObject *parent = nullptr);

    // May be called from any thread; the check itself runs on the controller's thread.
    void checkForUpdates() override;

    // What the items of the feed say about the version `currentVersion`.
    static UpdateCheckResult resultFor(const QList<AppcastItem> &items, const QString &currentVersion,
                                       const std::optional<QString> &osVersion, const QString &architecture);
    static UpdateCheckResult failure(const QString &currentVersion, const QString &reason);

private:
    QCoro::Task<void> check();
    void finish(const UpdateCheckResult &result);

    Dependencies m_dependencies;
};

} // namespace Quillmarten
