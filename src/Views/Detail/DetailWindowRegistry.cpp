/*
 * Keeps one top-level window per bundle path, made on demand by the factory and held through
 * QPointer, so a window deleted on close reads as null. open() reuses a live window or makes and
 * registers a new one, then shows, raises and activates it; each new window's destroyed signal
 * clears its own entry.
 */
#include "Views/Detail/DetailWindowRegistry.h"

namespace Quillmarten {

DetailWindowRegistry::DetailWindowRegistry(Factory factory, QObject *parent)
    : QObject(parent)
    , m_factory(std::move(factory))
{}

DetailWindowRegistry::~DetailWindowRegistry()
{
    // The map is emptied first, so the destroyed handlers fired by these deletions find no entry
    // to remove while the copy is walked.
    const QHash<QString, QPointer<QWidget>> windows = std::exchange(m_windows, {});
    for (const QPointer<QWidget> &window : windows)
        delete window.data();
}

QWidget *DetailWindowRegistry::window(const QString &bundlePath) const
{
    return m_windows.value(bundlePath).data();
}

QWidget *DetailWindowRegistry::open(const QString &bundlePath)
{
    if (bundlePath.isEmpty())
        return nullptr;
    QWidget *shown = window(bundlePath);
    if (!shown) {
        shown = m_factory ? m_factory(bundlePath) : nullptr;
        if (!shown)
            return nullptr;
        // A window's state (its coordinator, its sheets) ends with the window.
        shown->setAttribute(Qt::WA_DeleteOnClose);
        m_windows.insert(bundlePath, shown);
        // The path is captured by value, since the handler runs long after this call returns.
        connect(shown, &QObject::destroyed, this, [this, bundlePath] {
            // A window made since for the same path stays.
            const auto entry = m_windows.constFind(bundlePath);
            if (entry != m_windows.constEnd() && entry->isNull())
                m_windows.remove(bundlePath);
        });
    }
    // showNormal restores a minimized window; show alone would leave it minimized.
    if (shown->isMinimized())
        shown->showNormal();
    else
        shown->show();
    shown->raise();
    shown->activateWindow();
    return shown;
}

} // namespace Quillmarten
