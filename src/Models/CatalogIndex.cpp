#include "Models/CatalogIndex.h"

#include "Models/TextCase.h"

namespace Quillmarten {

CatalogIndex::CatalogIndex(CatalogApps records)
    : apps(std::move(records))
{
    byBundleId.reserve(apps.size() * 2);
    byName.reserve(apps.size());
    for (auto it = apps.cbegin(); it != apps.cend(); ++it) {
        const CatalogApp &app = it.value();
        if (app.bundleIdOsx) {
            for (const QString &bundleId : *app.bundleIdOsx)
                byBundleId.insert(lowercased(bundleId), it.key());
        }
        if (app.name)
            byName.insert(lowercased(*app.name), it.key());
    }
}

} // namespace Quillmarten
