#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class QThreadPool;

namespace Quillmarten {

// Application icons by bundle path, for the whole process. An icon is decoded once per path,
// off the main thread, and kept until the process ends; it is never looked up again, also when
// the bundle changes.
class AppIconCache : public QObject
{
    Q_OBJECT

public:
    // Gives the icon for a bundle path; runs on a pool thread and touches nothing else.
    using Loader = std::function<QImage(const QString &bundlePath)>;

    // Icons are kept at most this many pixels square: enough for the largest view on a
    // high-density screen, and a few hundred applications stay small in memory.
    static constexpr int largestSide = 128;

    explicit AppIconCache(Loader loader, QThreadPool *pool = nullptr, QObject *parent = nullptr);

    // The one cache of the process, made on first use; it decodes on the background pool.
    static AppIconCache &shared();

    // The icon of the bundle at `bundlePath` (its path text, not a URL). None while it is being
    // decoded: iconReady() follows once it is there.
    std::optional<QImage> icon(const QString &bundlePath);

    // The bundle's own icon, or the generic application icon when it has none that decodes.
    static QImage loadIcon(const QString &bundlePath);

Q_SIGNALS:
    void iconReady(const QString &bundlePath);

private:
    Loader m_loader;
    QThreadPool *m_pool;
    QHash<QString, QImage> m_icons;
    QSet<QString> m_pending;
};

} // namespace Quillmarten
