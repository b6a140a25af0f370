#include "Models/CatalogDecoder.h"

#include "Models/FailableDecodable.h"
#include "Models/JsonText.h"
#include "Models/JsonValues.h"
#include "Platform/LargePages.h"
#include "Platform/Parallel.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace Quillmarten {

namespace {

// How long a refused member name may be in the report.
constexpr qsizetype reportedKeyLength = 80;

bool allTextsWithinLimit(const simdjson::dom::element &value)
{
    constexpr size_t limit = size_t(CatalogLimits::maxTextBytes);
    switch (value.type()) {
    case simdjson::dom::element_type::STRING:
        return value.get_string_length().value_unsafe() <= limit;
    case simdjson::dom::element_type::ARRAY: {
        const simdjson::dom::array array = value.get_array().value_unsafe();
        for (const simdjson::dom::element item : array) {
            if (!allTextsWithinLimit(item))
                return false;
        }
        return true;
    }
    case simdjson::dom::element_type::OBJECT: {
        const simdjson::dom::object object = value.get_object().value_unsafe();
        for (const simdjson::dom::key_value_pair field : object) {
            if (field.key.size() > limit || !allTextsWithinLimit(field.value))
                return false;
        }
        return true;
    }
    default:
        return true;
    }
}

// Whether a text of the parsed document may be longer than the limit. A text spans at least as
// many bytes of the document as it holds decoded (escapes only shorten it), so when no two of the
// tokens the parser found lie further apart than the limit, no text exceeds it and no record needs
// to be walked for one. Only a hostile document, or one padded with long runs of blanks, is walked.
bool mayHoldOversizedText(const simdjson::dom::parser &parser)
{
    const simdjson::internal::dom_parser_implementation &tokens = *parser.implementation;
    const uint32_t *positions = tokens.structural_indexes.get();
    uint32_t widest = 0;
    for (uint32_t i = 1; i < tokens.n_structural_indexes; ++i)
        widest = std::max(widest, positions[i] - positions[i - 1]);
    return widest > uint32_t(CatalogLimits::maxTextBytes);
}

// The parser's buffers are new for every decode, and every page of them the parse touches costs a
// fault. Backed by large pages, the two largest cost a small fraction of those faults.
void allocateOnLargePages(simdjson::dom::parser &parser, size_t documentBytes)
{
    // From this size of document on, the parser's largest buffers (the tape, the token positions
    // and the texts: 8, 4 and 5/3 bytes for each byte of the document) exceed what the allocator
    // serves from its heap: each is a mapping of its own, which goes back to the system with the
    // parser.
    if (documentBytes < largePagesFrom)
        return;
    // The parse allocates anything missing, and fails for a document beyond its reach.
    if (parser.allocate(documentBytes) != simdjson::SUCCESS ||
        parser.doc.allocate(documentBytes) != simdjson::SUCCESS)
        return;
    preferLargePages(parser.doc.tape.get(), documentBytes * sizeof(uint64_t));
    preferLargePages(parser.implementation->structural_indexes.get(), documentBytes * sizeof(uint32_t));
    preferLargePages(parser.doc.string_buf.get(), documentBytes / 3 * 5);
}

// A record is shown by its name; an object without one is an error text or another service's
// answer ({"error": "Permission denied"}), not an application. As in a record, a repeated
// member counts with its last occurrence.
bool isRecord(const simdjson::dom::element &value)
{
    simdjson::dom::object object;
    if (value.get_object().get(object) != simdjson::SUCCESS)
        return false;
    std::optional<simdjson::dom::element> name;
    for (const simdjson::dom::key_value_pair field : object) {
        if (field.key == "name")
            name = field.value;
    }
    std::string_view text;
    return name && name->get_string().get(text) == simdjson::SUCCESS && !text.empty();
}

} // namespace

qsizetype CatalogLimits::itemCount(const CatalogApp &app)
{
    qsizetype count = CatalogLimits::itemsPerRecord;
    if (app.platforms)
        count += app.platforms->size();
    if (app.bundleIdOsx)
        count += app.bundleIdOsx->size();
    if (app.statuses) {
        for (const auto &platform : *app.statuses) {
            count += 1 + platform.second.size();
            for (const auto &release : platform.second)
                count += release.second.size();
        }
    }
    if (app.developerStatus) {
        for (const auto &platform : *app.developerStatus)
            count += 1 + platform.second.size();
    }
    return count;
}

int CatalogLimits::countedLevels(std::string_view member)
{
    // As itemCount(): an entry of either list; a platform, a release and a version of the
    // statuses; a platform and a release of the developer's statements.
    if (member == "platforms" || member == "bundle_id_osx")
        return 1;
    if (member == "statuses")
        return 3;
    if (member == "developer_status")
        return 2;
    return 0;
}

namespace {

// From twice this many members on, a catalog may be decoded in parts on several threads.
constexpr size_t membersPerPart = 4096;

// What the parts of one decode share: whether texts must be checked, and the items counted so far
// against the limit, which ends every part once it is passed.
struct Budget
{
    bool checkTexts = false;
    std::atomic<qsizetype> items{0};
    std::atomic<bool> exceeded{false};
    std::atomic<bool> stop{false};
};

// The records of one stretch of members, in document order, and what was left out of them.
struct DecodedPart
{
    std::vector<std::pair<QString, CatalogApp>> apps;
    qsizetype droppedMembers = 0;
    QStringList refusedKeys;
    qsizetype skippedStatusEntries = 0;
    QStringList recordsWithSkippedEntries;
};

void decodeMembers(std::span<const simdjson::dom::key_value_pair> members, Budget &budget, DecodedPart &part)
{
    part.apps.reserve(members.size());
    for (const simdjson::dom::key_value_pair &member : members) {
        if (budget.stop.load(std::memory_order_relaxed))
            return;
        if (budget.checkTexts &&
            (member.key.size() > size_t(CatalogLimits::maxTextBytes) || !allTextsWithinLimit(member.value))) {
            const std::string_view key = member.key.substr(0, size_t(reportedKeyLength));
            part.refusedKeys.append(Json::toQString(key));
            continue;
        }
        if (!isRecord(member.value)) {
            ++part.droppedMembers;
            continue;
        }
        qsizetype skippedEntries = 0;
        std::optional<CatalogApp> app =
            FailableDecodable<CatalogApp>::decode(member.value, skippedEntries).value;
        if (!app)
            continue;
        const qsizetype items = CatalogLimits::itemCount(*app);
        if (budget.items.fetch_add(items, std::memory_order_relaxed) + items > CatalogLimits::maxItems) {
            budget.exceeded.store(true, std::memory_order_relaxed);
            budget.stop.store(true, std::memory_order_relaxed);
            return;
        }
        // The member name is normally the slug: share the text rather than hold it twice.
        QString recordKey = Json::spells(member.key, app->slug) ? app->slug : Json::toQString(member.key);
        if (app->slug.isEmpty())
            app->slug = recordKey;
        if (skippedEntries > 0) {
            part.skippedStatusEntries += skippedEntries;
            part.recordsWithSkippedEntries.append(recordKey);
        }
        part.apps.emplace_back(std::move(recordKey), std::move(*app));
    }
}

} // namespace

CatalogDecodeError::CatalogDecodeError(QString code, QString message)
    : Error(std::move(code), std::move(message))
{}

DecodedCatalog decodeCatalogReporting(const QByteArray &document, size_t threads)
{
    // A parser of this decode's own: its buffers grow to several times the document, and a
    // parser kept for later decodes would hold them for as long as its thread lives.
    simdjson::dom::parser parser;
    allocateOnLargePages(parser, size_t(document.size()));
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

    std::vector<simdjson::dom::key_value_pair> members;
    members.reserve(std::min<size_t>(object.size(), size_t(CatalogLimits::maxItems)));
    for (const simdjson::dom::key_value_pair member : object)
        members.push_back(member);

    // Building tens of thousands of records is most of a decode, and most of that is the first
    // touch of the memory they take: stretches of the members are built at once, on this thread
    // and the background pool's, each into memory of its own.
    const size_t partCount = stretchCount(members.size(), membersPerPart, threads);
    std::vector<DecodedPart> parts(partCount);
    Budget budget{mayHoldOversizedText(parser)};
    runInStretches(members.size(), partCount, [&](size_t index, size_t begin, size_t end) {
        try {
            decodeMembers(std::span(members).subspan(begin, end - begin), budget, parts[index]);
        } catch (...) {
            budget.stop.store(true, std::memory_order_relaxed);
            throw;
        }
    });

    DecodedCatalog decoded;
    CatalogApps &apps = decoded.apps;
    qsizetype recordCount = 0;
    for (const DecodedPart &part : parts)
        recordCount += qsizetype(part.apps.size());
    if (budget.exceeded.load(std::memory_order_relaxed)) {
        throw CatalogDecodeError(
            QStringLiteral("catalog.tooLarge"),
            QStringLiteral("The catalog could not be read because it is far larger than a catalog can be."));
    }
    apps.reserve(recordCount);
    for (DecodedPart &part : parts) {
        for (auto &[key, app] : part.apps)
            apps.emplace(std::move(key), std::move(app));
        decoded.droppedMembers += part.droppedMembers;
        decoded.refusedKeys += part.refusedKeys;
        decoded.skippedStatusEntries += part.skippedStatusEntries;
        decoded.recordsWithSkippedEntries += part.recordsWithSkippedEntries;
    }
    return decoded;
}

CatalogApps decodeCatalog(const QByteArray &document, size_t threads)
{
    return decodeCatalogReporting(document, threads).apps;
}

qsizetype countCatalogRecords(const QByteArray &document)
{
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    simdjson::dom::object object;
    if (Json::parse(parser, document, root) != simdjson::SUCCESS ||
        root.get_object().get(object) != simdjson::SUCCESS)
        return 0;
    qsizetype records = 0;
    for (const simdjson::dom::key_value_pair member : object) {
        if (isRecord(member.value))
            ++records;
    }
    return records;
}

} // namespace Quillmarten
