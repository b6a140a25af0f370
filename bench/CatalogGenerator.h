#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace Quillmarten {

// One record as the generator wrote it, for benchmarks that need installed applications to go
// with the catalog.
struct GeneratedRecord
{
    QString key;
    QString name;
    QString bundleId;           // in mixed letter case, as real identifiers are
    bool listsSetappId = false; // the record also lists bundleId + "-setapp"
};

struct GeneratedCatalog
{
    QByteArray document;
    QList<GeneratedRecord> records; // in document order
};

// A compact catalog document shaped like the live one: per record 1 to 6 releases with 1 to 4
// versions each (three counts, result, total, updated_at), one or two bundle identifiers, and a
// developer statement on every fifth record. Names have one to four words, drawn from a large
// vocabulary of rare words and a short list of common ones ("Pro", "Studio", "for"), some with a
// trailing number. The same seed always gives the same bytes.
GeneratedCatalog generateCatalogWithRecords(int records = 10000, unsigned seed = 1);
QByteArray generateCatalog(int records = 10000, unsigned seed = 1);

} // namespace Quillmarten
