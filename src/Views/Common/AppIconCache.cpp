#include "Views/Common/AppIconCache.h"

#include "Backend/AppIcon.h"
#include "Platform/BackgroundThreads.h"

#include <QFutureWatcher>
#include <QThread>
#include <QUrl>

namespace Quillmarten {

namespace {

QImage fitted(const QImage &image)
{
    QImage icon = image;
    if (icon.width() > AppIconCache::largestSide || icon.height() > AppIconCache::largestSide) {
        icon = icon.scaled(AppIconCache::largestSide, AppIconCache::largestSide, Qt::KeepAspectRatio,
                           Qt::SmoothTransformation);
    }
    icon.setDevicePixelRatio(1);
    return icon;
}

} // namespace

AppIconCache::AppIconCache(Loader loader, QThreadPool *pool, QObject *parent)
    : QObject(parent)
    , m_loader(std::move(loader))
    , m_pool(pool ? pool : &backgroundPool())
{}

AppIconCache &AppIconCache::shared()
{
    // Never destroyed: decodes may still be running while the process ends.
    static AppIconCache *cache = new AppIconCache(&AppIconCache::loadIcon);
    return *cache;
}

std::optional<QImage> AppIconCache::icon(const QString &bundlePath)
{
    Q_ASSERT(QThread::currentThread() == thread());
    const auto found = m_icons.constFind(bundlePath);
    if (found != m_icons.cend())
        return *found;
    if (m_pending.contains(bundlePath))
        return std::nullopt;

    m_pending.insert(bundlePath);
    // The loader is copied into the task, which then touches nothing of this object.
    const auto decode = [loader = m_loader, bundlePath] { return fitted(loader(bundlePath)); };
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, bundlePath] {
        watcher->deleteLater();
        m_pending.remove(bundlePath);
        m_icons.insert(bundlePath, watcher->result());
        Q_EMIT iconReady(bundlePath);
    });
    watcher->setFuture(runAtLowPriority(*m_pool, decode));
    return std::nullopt;
}

QImage AppIconCache::loadIcon(const QString &bundlePath)
{
    // Every bundle without an icon of its own shares this one picture.
    static const QImage generic = fitted(genericAppIcon());
    if (std::optional<QImage> own = bundleIconImage(QUrl::fromLocalFile(bundlePath)))
        return *std::move(own);
    return generic;
}

} // namespace Quillmarten
