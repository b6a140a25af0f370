#include "Models/CatalogIndex.h"

#include "Models/TextCase.h"

#include <vector>

namespace Quillmarten {

namespace {

void prefetch(const void *address)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    Q_UNUSED(address);
#endif
}

} // namespace

CatalogIndex::CatalogIndex(CatalogApps records)
    : apps(std::move(records))
{
    byBundleId.reserve(apps.size() * 2);
    byName.reserve(apps.size());

    // A record spreads over several allocations, and a freshly decoded catalog is long out of the
    // cache: fetch each record's parts some records ahead, in stages, so the waits overlap.
    std::vector<CatalogApps::const_iterator> entries;
    entries.reserve(size_t(apps.size()));
    for (auto it = apps.cbegin(); it != apps.cend(); ++it)
        entries.push_back(it);
    constexpr size_t recordAhead = 24;
    constexpr size_t listsAhead = 12;
    constexpr size_t textsAhead = 6;
    const size_t count = entries.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + recordAhead < count)
            prefetch(&entries[i + recordAhead].value());
        if (i + listsAhead < count) {
            const CatalogApp &app = entries[i + listsAhead].value();
            prefetch(entries[i + listsAhead].key().constData());
            if (app.bundleIdOsx)
                prefetch(app.bundleIdOsx->constData());
            if (app.name)
                prefetch(app.name->constData());
        }
        if (i + textsAhead < count) {
            const CatalogApp &app = entries[i + textsAhead].value();
            if (app.bundleIdOsx) {
                for (const QString &bundleId : *app.bundleIdOsx)
                    prefetch(bundleId.constData());
            }
        }
        const CatalogApp &app = entries[i].value();
        const QString &key = entries[i].key();
        if (app.bundleIdOsx) {
            for (const QString &bundleId : *app.bundleIdOsx)
                byBundleId.insert(lowercasedComposed(bundleId), key);
        }
        if (app.name)
            byName.insert(lowercasedComposed(*app.name), key);
    }
}

} // namespace Quillmarten
