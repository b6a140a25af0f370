#include "Backend/AppCreationService.h"

#include "Backend/AppCreationError.h"
#include "Backend/AppIcon.h"
#include "Backend/BackgroundWork.h"
#include "Backend/DeveloperName.h"
#include "Backend/S3UploadError.h"
#include "Logging/LogCategory.h"
#include "Models/DatabasePaths.h"
#include "Models/JsonCoding.h"
#include "Models/NewCatalogApp.h"
#include "Models/UTCDateFormatter.h"

#include <QRandomGenerator>

#include <limits>

namespace Quillmarten {

namespace {

QString appPath(const QString &slug)
{
    return QStringLiteral("v3/apps/") + slug;
}

QString uniqueIdOwnerPath(qint64 uniqueId)
{
    return QStringLiteral("joins/uniqueIds_slugs/") + QString::number(uniqueId);
}

// The unique identifier of the catalog's last record; 0 when it has none that is a whole number.
qint64 baseUniqueId(const std::optional<QJsonObject> &lastRecord)
{
    if (!lastRecord)
        return 0;
    try {
        return JsonCoding::integer(lastRecord->value(QStringLiteral("unique_id")),
                                   QStringLiteral("unique_id"));
    } catch (const JsonDecodingError &) {
        return 0;
    }
}

} // namespace

struct AppCreationService::Parts
{
    std::shared_ptr<FirebaseDatabaseClient> client;
    std::shared_ptr<IconUploading> iconUploader;
    QString appShortVersion;
    DeveloperLookup developerFor;
    IconRenderer iconPNGFor;
    RandomHex randomHex;
    std::shared_ptr<Clock> clock;
};

AppCreationService::AppCreationService(std::shared_ptr<FirebaseDatabaseClient> client,
                                       std::shared_ptr<IconUploading> iconUploader, QString appShortVersion,
                                       DeveloperLookup developerFor, IconRenderer iconPNGFor,
                                       RandomHex randomHex, std::shared_ptr<Clock> clock, QObject *parent)
    : QObject(parent)
    , m_parts(std::make_shared<const Parts>(
          Parts{std::move(client), std::move(iconUploader), std::move(appShortVersion),
                std::move(developerFor), std::move(iconPNGFor), std::move(randomHex), std::move(clock)}))
{}

AppCreationService::~AppCreationService() = default;

QCoro::Task<CreatedApp> AppCreationService::ensureCatalogApp(InstalledApp app, QString createdBy)
{
    return ensure(m_parts, std::move(app), std::move(createdBy));
}

QCoro::Task<qint64> AppCreationService::allocateUniqueId()
{
    return allocate(m_parts);
}

QCoro::Task<std::optional<QString>> AppCreationService::uploadIcon(InstalledApp app, QString slug)
{
    return upload(m_parts, std::move(app), std::move(slug));
}

QCoro::Task<CreatedApp> AppCreationService::ensure(std::shared_ptr<const Parts> parts, InstalledApp app,
                                                   QString createdBy)
{
    if (!app.bundleId)
        throw AppCreationError(AppCreationError::Kind::missingBundleId);
    const QString slug = makeSlug(app.name);
    // Every path below needs the slug as a segment, and an empty one would name the whole
    // catalog.
    if (slug.isEmpty())
        throw AppCreationError(AppCreationError::Kind::unusableName);

    // Whatever the record holds, the slug is taken: the report goes to that record.
    const auto existing = co_await parts->client->value(appPath(slug));
    if (existing && !existing->isNull() && !existing->isUndefined())
        co_return CreatedApp{slug, std::nullopt, false};

    const qint64 uniqueId = co_await allocate(parts);
    // Named, not a temporary of the co_await expression: GCC 12 mishandles the destruction of
    // such temporaries in coroutines.
    const std::function<std::optional<QString>()> readDeveloper = [lookup = parts->developerFor,
                                                                   url = app.path] { return lookup(url); };
    const std::optional<QString> developer = co_await runInBackground(readDeveloper);

    NewCatalogApp record;
    record.slug = slug;
    record.name = app.name;
    record.developer = developer.value_or(unknownDeveloper.toString());
    record.uniqueId = uniqueId;
    record.bundleId = *app.bundleId;
    record.iconURL = co_await upload(parts, app, slug);

    // One update, so that the identifier's claim, the record and its first revision are written
    // together or not at all.
    QJsonObject entries;
    entries.insert(uniqueIdOwnerPath(uniqueId), slug);
    entries.insert(appPath(slug), record.databaseValue());
    entries.insert(
        QStringLiteral("v3/apps_meta/") + slug,
        record.revisionValue(createdBy, internetDateTimeString(parts->clock->now()), parts->appShortVersion));
    co_await parts->client->update(entries);

    CatalogApp created;
    created.slug = slug;
    created.name = record.name;
    created.developer = record.developer;
    created.platforms = QStringList{QStringLiteral("osx")};
    created.bundleIdOsx = QStringList{record.bundleId};
    created.macosArchitecture = 64;
    co_return CreatedApp{slug, created, true};
}

QCoro::Task<qint64> AppCreationService::allocate(std::shared_ptr<const Parts> parts)
{
    // Every record's priority is its unique identifier, so the last one holds the highest.
    const qint64 base = baseUniqueId(co_await parts->client->lastByPriority(QStringLiteral("v3/apps")));
    for (int step = 1; step <= maxUniqueIdProbes; ++step) {
        if (base > std::numeric_limits<qint64>::max() - step)
            break;
        const qint64 candidate = base + step;
        const auto owner = co_await parts->client->value(uniqueIdOwnerPath(candidate));
        if (!owner || owner->isNull() || owner->isUndefined())
            co_return candidate;
    }
    throw AppCreationError(AppCreationError::Kind::uniqueIdAllocationFailed);
}

QCoro::Task<std::optional<QString>> AppCreationService::upload(std::shared_ptr<const Parts> parts,
                                                               InstalledApp app, QString slug)
{
    const std::function<std::optional<QByteArray>()> drawIcon = [render = parts->iconPNGFor, url = app.path] {
        return render(url);
    };
    const std::optional<QByteArray> png = co_await runInBackground(drawIcon);
    if (!png)
        co_return std::nullopt;

    const QString key =
        QStringLiteral("assets/icons/") + slug + u'-' + parts->randomHex() + QStringLiteral(".png");
    // An icon is a nicety: whatever makes the upload fail, the record is written without one.
    std::optional<QString> address;
    try {
        address = co_await parts->iconUploader->upload(*png, key);
    } catch (const S3UploadError &error) {
        // An upload that is not set up fails every time, so whoever deployed the program learns
        // what its settings lack (by name; their values are secret).
        if (error.kind() == S3UploadError::Kind::notConfigured)
            qCWarning(loggingCategory(LogCategory::app)).noquote() << error.message();
    } catch (...) {
    }
    co_return address;
}

AppCreationService::DeveloperLookup AppCreationService::defaultDeveloperFor()
{
    return [](const QUrl &bundleURL) { return signingDeveloperName(bundleURL); };
}

AppCreationService::IconRenderer AppCreationService::defaultIconPNGFor()
{
    return [](const QUrl &bundleURL) { return appIconPNG(bundleURL, iconSize); };
}

AppCreationService::RandomHex AppCreationService::defaultRandomHex()
{
    return [] { return hexText(QRandomGenerator::system()->generate()); };
}

QString AppCreationService::hexText(quint32 value)
{
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0'));
}

} // namespace Quillmarten
