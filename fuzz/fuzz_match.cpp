// Application and record names from anywhere: normalizing and matching them must neither crash
// nor give a record the catalog does not hold, and the record-key order must be a strict order.
// The bytes are read as UTF-16 so that unpaired surrogates reach the code; lines separate names.
#include "Inventory/MatchService.h"

#include <cstddef>
#include <cstdint>

using namespace Quillmarten;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text(reinterpret_cast<const QChar *>(data), qsizetype(size / 2));
    const QStringList names = text.split(u'\n');

    CatalogApps apps;
    for (qsizetype i = 1; i < names.size(); ++i) {
        CatalogApp app;
        app.slug = names[i];
        app.name = names[i];
        app.bundleIdOsx = QStringList{names[i]};
        apps.insert(names[i], app);
    }
    const MatchService matcher{CatalogIndex(apps)};

    InstalledApp installed;
    installed.name = names.first();
    installed.bundleId = names.first();
    if (const std::optional<AppMatch> match = matcher.match(installed)) {
        if (!apps.contains(match->catalogApp.slug))
            __builtin_trap();
    }
    if (const std::optional<AppMatch> suggestion = matcher.suggestion(installed)) {
        if (suggestion->confidence != AppMatch::Confidence::suggestion ||
            !apps.contains(suggestion->catalogApp.slug))
            __builtin_trap();
    }

    for (const QString &name : names) {
        const QString normalized = MatchService::normalize(name);
        if (normalized.startsWith(u' ') || normalized.endsWith(u' ') ||
            normalized.contains(QStringLiteral("  ")))
            __builtin_trap();
        if (MatchService::tokens(normalized).isEmpty() != normalized.isEmpty())
            __builtin_trap();
        const QString &other = names.first();
        const bool before = MatchService::keyPrecedes(name, other);
        const bool after = MatchService::keyPrecedes(other, name);
        if ((before && after) || (name != other && !before && !after) || (name == other && before))
            __builtin_trap();
    }
    return 0;
}
