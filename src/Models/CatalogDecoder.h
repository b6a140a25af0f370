#pragma once

#include "Models/CatalogApp.h"
#include "Platform/Error.h"

#include <QByteArray>

namespace Quillmarten {

// The catalog document as a whole could not be read: not JSON, truncated, nested too deeply, or
// not a JSON object.
class CatalogDecodeError : public Error
{
public:
    CatalogDecodeError(QString code, QString message);
};

// Decodes the catalog document (one JSON object, member name -> record). Members that are not
// records are dropped; a record without a slug takes its member name. Throws CatalogDecodeError.
CatalogApps decodeCatalog(const QByteArray &document);

} // namespace Quillmarten
