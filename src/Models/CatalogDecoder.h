#pragma once

#include "Models/CatalogApp.h"
#include "Platform/Error.h"

#include <QByteArray>
#include <QStringList>

#include <cstddef>
#include <string_view>

namespace Quillmarten {

// The catalog document as a whole could not be read: not JSON, truncated, nested too deeply, not
// a JSON object, or holding more than any catalog should.
class CatalogDecodeError : public Error
{
public:
    CatalogDecodeError(QString code, QString message);
};

// What one catalog may cost once decoded. Names and notes are short; a text far beyond that is
// an attack on the memory, not a record. The real catalog holds tens of thousands of records
// with about a hundred thousand status entries. Decoded, a list or tree entry costs up to about a
// hundred bytes and a record about four times that, so a record counts as four items, and the
// number of items bounds the memory a document can take (some 300 MB at the limit).
// The document is about 15 MB; four times that leaves the catalog room to grow, and anything
// longer is refused before it is read. Other documents that hold catalog records (the kept
// matches) are held to the same limits.
struct CatalogLimits
{
    static constexpr qint64 maxDocumentBytes = 64 * 1024 * 1024;
    static constexpr qsizetype maxTextBytes = 64 * 1024;
    static constexpr qsizetype maxItems = 2'000'000;
    static constexpr qsizetype itemsPerRecord = 4;

    // The items a decoded record counts against maxItems: itself, its list entries and its tree
    // entries.
    static qsizetype itemCount(const CatalogApp &app);
    // The same counted in a record as a document holds it, before it is decoded: how many levels
    // under the record's member of that name count an item for each of their members or entries.
    // A document's lists and trees hold at least what a decode keeps of them.
    static int countedLevels(std::string_view member);
};

struct DecodedCatalog
{
    CatalogApps apps;
    // Members that are not records: not an object, or without a name.
    qsizetype droppedMembers = 0;
    // Member names of the records left out because a text in them (the name included) is longer
    // than CatalogLimits::maxTextBytes; each cut to a readable length.
    QStringList refusedKeys;
    // Status entries left out of the records kept because they could not be read, and the
    // member names of the records they were in.
    qsizetype skippedStatusEntries = 0;
    QStringList recordsWithSkippedEntries;
};

// Decodes the catalog document (one JSON object, member name -> record). Members that are not
// records (not an object, or without a name) are dropped; a record without a slug takes its
// member name; a record holding an oversized text is refused. Throws CatalogDecodeError, also when the
// document holds more than CatalogLimits::maxItems items. The parser's buffers go when the decode ends.
// The records of a large catalog are built on up to `threads` threads: more where the catalog is
// awaited (at start-up), one where the work is in the background.
DecodedCatalog decodeCatalogReporting(const QByteArray &document, std::size_t threads = 1);
CatalogApps decodeCatalog(const QByteArray &document, std::size_t threads = 1);
// How many members of the document are records, as a decode takes them, without building them
// (texts are not held to the limits); 0 for a document that is not a JSON object.
qsizetype countCatalogRecords(const QByteArray &document);

} // namespace Quillmarten
