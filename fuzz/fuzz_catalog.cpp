// The catalog document and single catalog records come from the network and from a cache file.

#include "Models/CatalogApp.h"
#include "Models/CatalogDecoder.h"
#include "Models/CatalogIndex.h"
#include "Models/MacOSVersionTable.h"
#include "Models/VersionCell.h"

#include <cstddef>
#include <cstdint>

using namespace Quillmarten;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    if (std::optional<CatalogApp> app = CatalogApp::decode(bytes)) {
        // Whatever decoded must be usable by the verdict code.
        versionCells(*app, QStringLiteral("1.0"), MacOSVersionTable::allKeys());
        versionCells(*app, std::nullopt, MacOSVersionTable::allKeys());
    }

    try {
        DecodedCatalog decoded = decodeCatalogReporting(bytes);
        // Only named records are kept, and what was skipped was in records that were kept.
        for (const CatalogApp &app : decoded.apps) {
            if (!app.name || app.name->isEmpty())
                __builtin_trap();
        }
        if (decoded.skippedStatusEntries < decoded.recordsWithSkippedEntries.size())
            __builtin_trap();
        for (const QString &key : decoded.recordsWithSkippedEntries) {
            if (!decoded.apps.contains(key))
                __builtin_trap();
        }
        const CatalogIndex index(std::move(decoded.apps));
        for (auto it = index.byName.cbegin(); it != index.byName.cend(); ++it) {
            if (!index.apps.contains(it.value()))
                __builtin_trap();
        }
        for (auto it = index.byBundleId.cbegin(); it != index.byBundleId.cend(); ++it) {
            if (!index.apps.contains(it.value()))
                __builtin_trap();
        }
        for (const CatalogApp &app : index.apps)
            versionCells(app, std::nullopt, MacOSVersionTable::allKeys());
    } catch (const Error &) {
        // A document that is not JSON or not an object is refused as a whole; that is the expected outcome.
    }
    return 0;
}
