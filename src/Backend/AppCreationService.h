#pragma once

#include "Backend/FirebaseDatabaseClient.h"
#include "Backend/IconUploading.h"
#include "Models/CreatedApp.h"
#include "Models/InstalledApp.h"
#include "Platform/Clock.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace Quillmarten {

// Makes sure an installed application has a catalog record before a report on it is written:
// finds the record under the slug of the application's name, or creates it with the next free
// unique identifier, the developer name from the code signature and the uploaded icon.
//
// Reads "v3/apps/<slug>", the last record of "v3/apps" by priority and
// "joins/uniqueIds_slugs/<id>"; a creation writes "joins/uniqueIds_slugs/<id>",
// "v3/apps/<slug>" and "v3/apps_meta/<slug>" in one update. Nothing reserves the identifier
// between the probe and the write. Lives on the main thread; the developer name and the icon
// are made on the global thread pool. A running operation holds what it needs, so it finishes
// even when the service is destroyed meanwhile.
class AppCreationService : public QObject
{
    Q_OBJECT

public:
    using DeveloperLookup = std::function<std::optional<QString>(const QUrl &bundleURL)>;
    using IconRenderer = std::function<std::optional<QByteArray>(const QUrl &bundleURL)>;
    using RandomHex = std::function<QString()>;

    // Identifiers tried after the highest one in the catalog before giving up.
    static constexpr int maxUniqueIdProbes = 20;
    // The developer of a record whose application names none.
    static constexpr QStringView unknownDeveloper = u"Unknown";
    // The largest side of an uploaded icon, in points.
    static constexpr double iconSize = 512;

    AppCreationService(std::shared_ptr<FirebaseDatabaseClient> client,
                       std::shared_ptr<IconUploading> iconUploader, QString appShortVersion,
                       DeveloperLookup developerFor = defaultDeveloperFor(),
                       IconRenderer iconPNGFor = defaultIconPNGFor(),
                       RandomHex randomHex = defaultRandomHex(),
                       std::shared_ptr<Clock> clock = Clock::system(), QObject *parent = nullptr);
    ~AppCreationService() override;

    // The record for `app`: found (no catalog record in the result, wasCreated false) or newly
    // written (with the record the library store merges, wasCreated true). `createdBy` is the
    // signed-in user's name. Throws AppCreationError before any database access when the
    // application has no bundle identifier or its name gives no slug; throws
    // uniqueIdAllocationFailed, and the database client's errors unchanged.
    virtual QCoro::Task<CreatedApp> ensureCatalogApp(InstalledApp app, QString createdBy);
    // The first identifier after the catalog's highest that no slug owns. Throws
    // AppCreationError::uniqueIdAllocationFailed after maxUniqueIdProbes taken ones.
    virtual QCoro::Task<qint64> allocateUniqueId();
    // The public address of the application's uploaded icon; none when there is no icon or the
    // upload failed (the failure is dropped; one that is not set up is logged as a warning naming
    // what the settings lack). Never throws.
    virtual QCoro::Task<std::optional<QString>> uploadIcon(InstalledApp app, QString slug);

    // signingDeveloperName(), appIconPNG() at iconSize, and eight lower-case hexadecimal digits
    // of a random 32-bit value from the system's source.
    static DeveloperLookup defaultDeveloperFor();
    static IconRenderer defaultIconPNGFor();
    static RandomHex defaultRandomHex();
    // `value` as exactly eight lower-case hexadecimal digits, zeros in front.
    static QString hexText(quint32 value);

private:
    struct Parts;

    static QCoro::Task<CreatedApp> ensure(std::shared_ptr<const Parts> parts, InstalledApp app,
                                          QString createdBy);
    static QCoro::Task<qint64> allocate(std::shared_ptr<const Parts> parts);
    static QCoro::Task<std::optional<QString>> upload(std::shared_ptr<const Parts> parts, InstalledApp app,
                                                      QString slug);

    // Shared with every running operation.
    std::shared_ptr<const Parts> m_parts;
};

} // namespace Quillmarten
