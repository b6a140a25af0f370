#include "Inventory/CatalogService.h"

#include "Models/CatalogDecoder.h"
#include "Platform/StandardFolders.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

#include "Platform/CacheFile.h"

namespace Quillmarten {

namespace {

// What one piece of work on the decoding pool produced; nothing is thrown across threads.
struct Decoded
{
    std::optional<CatalogIndex> index;
    std::exception_ptr error; // why the bytes did not decode; none when there were no bytes
};

Decoded decode(const QByteArray &document)
{
    try {
        return {CatalogIndex(decodeCatalog(document)), nullptr};
    } catch (...) {
        return {std::nullopt, std::current_exception()};
    }
}

Decoded decodeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return decode(file.readAll());
}

// Only a document that decoded replaces the cache: an error page or a cut-off answer must never
// take the place of the last good catalog.
Decoded decodeAndKeep(const QByteArray &document, const QString &cachePath)
{
    Decoded decoded = decode(document);
    if (decoded.index)
        CacheFile::write(cachePath, document);
    return decoded;
}

} // namespace

// The operations are free coroutines over a copy of the service's settings; the service keeps
// only the index they hand back.
class CatalogServiceOperations
{
public:
    struct Operation
    {
        QPointer<CatalogService> service;
        CatalogService::Settings settings;
    };

    static Operation operation(CatalogService &service) { return Operation{&service, service.m_settings}; }

    static QFuture<Decoded> decodeCache(const Operation &operation)
    {
        return QtConcurrent::run(operation.settings.decodePool.get(), decodeFile,
                                 operation.settings.cacheURL.toLocalFile());
    }

    static CatalogIndex keep(const Operation &operation, CatalogIndex index)
    {
        if (operation.service)
            operation.service->m_index = index;
        return index;
    }

    static QCoro::Task<CatalogIndex> load(Operation operation)
    {
        const CatalogService::Settings &settings = operation.settings;
        const std::optional<QDateTime> modified = cacheModificationDate(settings.cacheURL.toLocalFile());
        if (modified && modified->msecsTo(settings.clock->now()) <= settings.refreshInterval.count()) {
            Decoded cached = co_await decodeCache(operation);
            if (cached.index)
                co_return keep(operation, std::move(*cached.index));
            // A fresh file that no longer decodes would otherwise stand in for the catalog until
            // it ages out; a fetch replaces it.
        }
        co_return co_await refresh(std::move(operation));
    }

    static QCoro::Task<CatalogIndex> refresh(Operation operation)
    {
        const CatalogService::Settings &settings = operation.settings;
        std::exception_ptr failure;
        try {
            HttpOptions options;
            options.maxBodyBytes = CatalogService::maxCatalogBytes;
            const HttpResponse response = co_await settings.session->get(settings.url, std::move(options));
            Decoded fetched = co_await QtConcurrent::run(settings.decodePool.get(), decodeAndKeep,
                                                         response.body, settings.cacheURL.toLocalFile());
            if (fetched.index) {
                settings.logger.info(
                    QStringLiteral("catalog refreshed: %1 apps").arg(fetched.index->apps.size()));
                co_return keep(operation, std::move(*fetched.index));
            }
            failure = fetched.error;
        } catch (...) {
            failure = std::current_exception();
        }

        Decoded cached = co_await decodeCache(operation);
        if (cached.index) {
            settings.logger.error(QStringLiteral("catalog fetch failed; served %1 apps from cache")
                                      .arg(cached.index->apps.size()));
            co_return keep(operation, std::move(*cached.index));
        }
        settings.logger.error(QStringLiteral("catalog fetch failed and no cache available"));
        if (!failure)
            throw Error(QStringLiteral("catalog.unavailable"),
                        QStringLiteral("The catalog could not be loaded."));
        std::rethrow_exception(failure);
    }

    static std::optional<QDateTime> cacheModificationDate(const QString &path)
    {
        const QFileInfo info(path);
        const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
        if (!modified.isValid())
            return std::nullopt;
        return modified;
    }
};

CatalogService::CatalogService(QUrl url, std::chrono::milliseconds refreshInterval, QUrl cacheURL,
                               std::shared_ptr<HttpClient> session, std::shared_ptr<const Clock> clock,
                               AppLogger logger, QObject *parent)
    : QObject(parent)
    , m_settings{std::move(url),
                 refreshInterval,
                 std::move(cacheURL),
                 std::move(session),
                 std::move(clock),
                 std::move(logger),
                 std::make_shared<QThreadPool>()}
{
    // One thread: decodes run one after the other, and so do the cache writes that follow them.
    m_settings.decodePool->setMaxThreadCount(1);
}

CatalogService::~CatalogService() = default;

QUrl CatalogService::defaultCacheURL()
{
    const QString folder = StandardFolders::applicationSupport();
    QDir().mkpath(folder);
    return QUrl::fromLocalFile(folder + QStringLiteral("/catalog.json"));
}

QCoro::Task<CatalogIndex> CatalogService::load()
{
    return CatalogServiceOperations::load(CatalogServiceOperations::operation(*this));
}

QCoro::Task<CatalogIndex> CatalogService::refresh()
{
    return CatalogServiceOperations::refresh(CatalogServiceOperations::operation(*this));
}

std::optional<QDateTime> CatalogService::cacheModificationDate() const
{
    return CatalogServiceOperations::cacheModificationDate(m_settings.cacheURL.toLocalFile());
}

} // namespace Quillmarten
