#include "Models/CatalogIndex.h"

#include "Models/TextCase.h"
#include "Platform/Parallel.h"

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

// A record spreads over several allocations, and a freshly decoded catalog is long out of the
// cache: each record's parts are fetched some records ahead, in stages, so the waits overlap.
constexpr size_t recordAhead = 24;
constexpr size_t listsAhead = 12;
constexpr size_t textsAhead = 6;

using Entries = std::vector<CatalogApps::const_iterator>;

// Calls insert(entry) for every entry in order. ahead(entry, stage) is called for the entry some
// records ahead, stage 0 before stage 1, to fetch the parts insert will read.
template<typename Ahead, typename Insert>
void forEachFetchingAhead(const Entries &entries, const Ahead &ahead, const Insert &insert)
{
    const size_t count = entries.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + recordAhead < count)
            prefetch(&entries[i + recordAhead].value());
        if (i + listsAhead < count)
            ahead(entries[i + listsAhead], 0);
        if (i + textsAhead < count)
            ahead(entries[i + textsAhead], 1);
        insert(entries[i]);
    }
}

void fillBundleIds(const Entries &entries, QHash<QString, QString> &table)
{
    table.reserve(qsizetype(entries.size()) * 2);
    forEachFetchingAhead(
        entries,
        [](CatalogApps::const_iterator entry, int stage) {
            const std::optional<QStringList> &bundleIds = entry.value().bundleIdOsx;
            if (!bundleIds)
                return;
            if (stage == 0) {
                prefetch(bundleIds->constData());
                return;
            }
            for (const QString &bundleId : *bundleIds)
                prefetch(bundleId.constData());
        },
        [&](CatalogApps::const_iterator entry) {
            if (const std::optional<QStringList> &bundleIds = entry.value().bundleIdOsx) {
                for (const QString &bundleId : *bundleIds)
                    table.insert(lowercasedComposed(bundleId), entry.key());
            }
        });
}

void fillNames(const Entries &entries, QHash<QString, QString> &table)
{
    table.reserve(qsizetype(entries.size()));
    forEachFetchingAhead(
        entries,
        [](CatalogApps::const_iterator entry, int stage) {
            if (stage != 0)
                return;
            prefetch(entry.key().constData());
            if (entry.value().name)
                prefetch(entry.value().name->constData());
        },
        [&](CatalogApps::const_iterator entry) {
            if (entry.value().name)
                table.insert(lowercasedComposed(*entry.value().name), entry.key());
        });
}

} // namespace

CatalogIndex::CatalogIndex(CatalogApps records)
    : apps(std::move(records))
{
    Entries entries;
    entries.reserve(size_t(apps.size()));
    for (auto it = apps.cbegin(); it != apps.cend(); ++it)
        entries.push_back(it);

    // The two tables are independent; for a large catalog they are filled at once, on this thread
    // and one of the background pool's.
    if (entries.size() >= 4096 && parallelParts() > 1) {
        runInParallel(2, [&](size_t index) {
            if (index == 0)
                fillBundleIds(entries, byBundleId);
            else
                fillNames(entries, byName);
        });
        return;
    }
    fillBundleIds(entries, byBundleId);
    fillNames(entries, byName);
}

} // namespace Quillmarten
