#pragma once

#include "Models/CatalogApp.h"

#include <QHash>
#include <QString>

namespace Quillmarten {

// The catalog's records with two lookups over them. Rebuilt whole whenever the record table
// changes, never patched, so the lookups can't point at a record that is gone.
struct CatalogIndex
{
    CatalogApps apps;
    // lower-cased, composed bundle identifier -> record key
    QHash<QString, QString> byBundleId;
    // lower-cased, composed name -> record key
    QHash<QString, QString> byName;

    CatalogIndex() = default;
    // Keys are folded with lowercasedComposed() (TextCase.h); lookups must fold the same way. When
    // two records claim the same key, which one wins is unspecified.
    explicit CatalogIndex(CatalogApps records);

    friend bool operator==(const CatalogIndex &, const CatalogIndex &) = default;
};

} // namespace Quillmarten
