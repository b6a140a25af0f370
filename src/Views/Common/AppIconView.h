#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

class QPainter;

namespace Quillmarten {

class AppIconCache;

// An application's icon, `size` points square, from the process-wide icon cache. Decorative:
// assistive technologies skip it, since the texts beside it name the application.
class AppIconView : public QWidget
{
    Q_OBJECT

public:
    AppIconView(const QUrl &bundleURL, qreal size, QWidget *parent = nullptr);
    AppIconView(const QUrl &bundleURL, qreal size, AppIconCache &cache, QWidget *parent = nullptr);

    // The cache key: the URL's path, so that URLs with the same path share one icon.
    QString bundlePath() const { return m_bundlePath; }
    void setBundleURL(const QUrl &bundleURL);

    QSize sizeHint() const override;

    // Draws the icon of `bundlePath` stretched to `frame`; false, drawing nothing, while the
    // icon is still being decoded. Table cells draw icons through this too.
    static bool paintIcon(QPainter &painter, const QRectF &frame, const QString &bundlePath,
                          AppIconCache &cache);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppIconCache &m_cache;
    QString m_bundlePath;
    qreal m_size;
};

} // namespace Quillmarten
