#include "Models/CatalogDecoder.h"

#include "Models/FailableDecodable.h"
#include "Models/JsonText.h"
#include "Models/JsonValues.h"

namespace Quillmarten {

CatalogDecodeError::CatalogDecodeError(QString code, QString message)
    : Error(std::move(code), std::move(message))
{}

CatalogApps decodeCatalog(const QByteArray &document)
{
    // The parser's buffers grow to the size of the document. Keeping them per thread spares every
    // later decode on that thread their allocation and first touch, which costs more than the parse
    // itself; a pool thread that goes idle takes them with it.
    thread_local simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (Json::parse(parser, document, root) != simdjson::SUCCESS) {
        throw CatalogDecodeError(
            QStringLiteral("catalog.invalidJSON"),
            QStringLiteral("The catalog could not be read because it is not valid JSON."));
    }
    simdjson::dom::object object;
    if (root.get_object().get(object) != simdjson::SUCCESS) {
        throw CatalogDecodeError(
            QStringLiteral("catalog.notObject"),
            QStringLiteral("The catalog could not be read because it has an unexpected form."));
    }

    CatalogApps apps;
    apps.reserve(qsizetype(object.size()));
    for (const simdjson::dom::key_value_pair member : object) {
        std::optional<CatalogApp> app = FailableDecodable<CatalogApp>::decode(member.value).value;
        if (!app)
            continue;
        // The member name is normally the slug: share the text rather than hold it twice.
        QString recordKey = Json::spells(member.key, app->slug) ? app->slug : Json::toQString(member.key);
        if (app->slug.isEmpty())
            app->slug = recordKey;
        apps.emplace(std::move(recordKey), std::move(*app));
    }
    return apps;
}

} // namespace Quillmarten
