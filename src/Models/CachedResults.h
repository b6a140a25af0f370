#pragma once

#include "Models/InstalledApp.h"
#include "Platform/BackgroundThreads.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <utility>

namespace Quillmarten {

// What a cache of results by bundle path holds for a list of applications.
template<typename Entry> struct CachedResults
{
    QSet<QString> bundlePaths;                // of every application
    QList<std::pair<QString, Entry>> holding; // the entries that still hold, by bundle path
    QList<InstalledApp> others;               // the applications without one, in order
};

// Sorts the applications by whether `holds(entry, app)` for their entry in `cache`. Touches nothing
// but its arguments.
template<typename Entry, typename Holds>
CachedResults<Entry> cachedResults(const QList<InstalledApp> &apps, const QHash<QString, Entry> &cache,
                                   Holds holds)
{
    CachedResults<Entry> results;
    results.bundlePaths.reserve(apps.size());
    for (const InstalledApp &app : apps) {
        QString bundlePath = bundlePathText(app.path);
        results.bundlePaths.insert(bundlePath);
        if (const auto entry = cache.constFind(bundlePath); entry != cache.constEnd() && holds(*entry, app))
            results.holding.append({std::move(bundlePath), *entry});
        else
            results.others.append(app);
    }
    return results;
}

// cachedResults() on a background thread: a few thousand applications, each perhaps with a
// file-system call, are no work for the main thread. `holds` must be safe on any thread.
template<typename Entry, typename Holds>
QFuture<CachedResults<Entry>> cachedResultsOnWorker(QList<InstalledApp> apps, QHash<QString, Entry> cache,
                                                    Holds holds)
{
    return runAtLowPriority(backgroundPool(),
                            [apps = std::move(apps), cache = std::move(cache), holds = std::move(holds)] {
                                return cachedResults(apps, cache, holds);
                            });
}

} // namespace Quillmarten
