/*
 * Draws an application's icon from an AppIconCache, keyed by the path text of the bundle URL. Each
 * paint asks the cache again: while the icon is decoding nothing is drawn, and the iconReady
 * connection repaints once the cache reports that path. paintIcon is static so that other painters
 * use the same lookup and drawing.
 */
#include "Views/Common/AppIconView.h"

#include "Models/InstalledApp.h"
#include "Views/Common/Accessibility.h"
#include "Views/Common/AppIconCache.h"

#include <QPainter>

#include <cmath>

namespace Quillmarten {

AppIconView::AppIconView(const QUrl &bundleURL, qreal size, QWidget *parent)
    : AppIconView(bundleURL, size, AppIconCache::shared(), parent)
{}

AppIconView::AppIconView(const QUrl &bundleURL, qreal size, AppIconCache &cache, QWidget *parent)
    : QWidget(parent)
    , m_cache(cache)
    , m_bundlePath(bundlePathText(bundleURL))
    , m_size(size)
{
    // Fractional sizes round up, so 31.5 points gives a 32-pixel square that holds the whole icon.
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
    Accessibility::setHidden(this);
    // Every view hears every iconReady; the path check repaints only views of that bundle.
    connect(&m_cache, &AppIconCache::iconReady, this, [this](const QString &path) {
        if (path == m_bundlePath)
            update();
    });
}

void AppIconView::setBundleURL(const QUrl &bundleURL)
{
    const QString path = bundlePathText(bundleURL);
    if (path == m_bundlePath)
        return;
    // No request is made here; the repaint asks the cache for the new path.
    m_bundlePath = path;
    update();
}

QSize AppIconView::sizeHint() const
{
    const int side = int(std::ceil(m_size));
    return QSize(side, side);
}

bool AppIconView::paintIcon(QPainter &painter, const QRectF &frame, const QString &bundlePath,
                            AppIconCache &cache)
{
    const std::optional<QImage> icon = cache.icon(bundlePath);
    if (!icon)
        return false;
    painter.save();
    // The cached image, at most 128 pixels square, is stretched to the frame.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(frame, *icon);
    // Restoring keeps the render hint out of the caller's painter, such as a table cell's.
    painter.restore();
    return true;
}

void AppIconView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintIcon(painter, QRectF(0, 0, m_size, m_size), m_bundlePath, m_cache);
}

} // namespace Quillmarten
