#include "Platform/PropertyList.h"

#include <QDateTime>
#include <QTimeZone>
#include <QVarLengthArray>
#include <QXmlStreamReader>

#include <plist/plist.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace Quillmarten::PropertyList {

namespace {

// Containers nested deeper than this come from hostile or broken files; refusing them keeps
// every recursion (the library's and the conversion's) well inside any thread's stack.
constexpr int MaxDepth = 128;

struct PlistDeleter
{
    void operator()(void *node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

struct MallocDeleter
{
    void operator()(void *p) const { std::free(p); }
};

quint64 bigEndian(const char *p, int size)
{
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | static_cast<uchar>(p[i]);
    return value;
}

// libplist 2.2 parses recursively, follows every reference of the binary form anew, and aborts
// on an assertion when it hands out a dictionary key that holds a NUL. A hostile file could
// therefore crash the program through deep nesting, make it build an exponential tree from a
// few shared containers, or abort it outright. These checks refuse such files before the
// library sees them; no real Info.plist comes near any of the limits.

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The standard declarations a property list starts with: an XML declaration, then the document
// type declaration that writers put into nearly every file. Returns where they end (0 when the
// text does not start with them).
qsizetype standardPrologEnd(QByteArrayView bytes)
{
    static constexpr QByteArrayView doctype = "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">";
    qsizetype position = 0;
    if (bytes.startsWith("<?xml")) {
        const qsizetype end = bytes.indexOf("?>");
        if (end < 0)
            return 0;
        position = end + 2;
    }
    while (position < bytes.size() && isBlank(bytes[position]))
        ++position;
    if (bytes.sliced(position).startsWith(doctype))
        position += doctype.size();
    return position;
}

// Whether the elements of a plain document nest at most `limit` deep. A plain document holds
// nothing after its standard prolog but elements, attributes and text, and every tag is closed by
// its own end tag; in such a document every '<' starts a tag, so any XML reader finds the same
// nesting. None for anything else (comments, CDATA sections, processing instructions, other
// declarations, a '<' inside a tag, tags that do not nest), which the full reader then judges.
std::optional<bool> plainNestingWithin(QByteArrayView bytes, int limit)
{
    const qsizetype size = bytes.size();
    qsizetype position = standardPrologEnd(bytes);
    QVarLengthArray<QByteArrayView, 160> open;
    while (true) {
        const qsizetype start = bytes.indexOf('<', position);
        if (start < 0)
            break;
        if (start + 1 >= size || bytes[start + 1] == '!' || bytes[start + 1] == '?')
            return std::nullopt;
        const bool closing = bytes[start + 1] == '/';
        qsizetype at = start + (closing ? 2 : 1);
        const qsizetype nameStart = at;
        while (at < size && !isBlank(bytes[at]) && !QByteArrayView("/>'\"<").contains(bytes[at]))
            ++at;
        const QByteArrayView name = bytes.sliced(nameStart, at - nameStart);
        char quote = 0;
        for (; at < size; ++at) {
            const char c = bytes[at];
            if (c == '<')
                return std::nullopt;
            if (quote != 0) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        if (name.isEmpty() || at >= size)
            return std::nullopt;
        if (closing) {
            if (open.isEmpty() || open.back() != name)
                return std::nullopt;
            open.pop_back();
        } else if (bytes[at - 1] != '/') {
            if (open.size() >= limit)
                return false;
            open.append(name);
        }
        position = at + 1;
    }
    if (!open.isEmpty())
        return std::nullopt;
    return true;
}

// XML: elements nested deeper than any property list of `MaxDepth` containers. A plain document
// (the form every writer produces) is measured directly, and the library refuses what is not
// well formed in it; anything else must satisfy a full XML reader, which is strict.
bool xmlIsAcceptable(QByteArrayView bytes)
{
    // <plist> and a <key> or value element around the containers
    constexpr int elementLimit = MaxDepth + 2;
    if (const auto within = plainNestingWithin(bytes, elementLimit))
        return *within;

    QXmlStreamReader reader(QByteArray::fromRawData(bytes.data(), bytes.size()));
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > elementLimit)
                return false;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return !reader.hasError();
}

// Where the parts of a binary property list lie, as its trailer tells.
struct BinaryLayout
{
    int offsetSize = 0;
    int refSize = 0;
    quint64 objectCount = 0;
    quint64 topObject = 0;
    quint64 tableOffset = 0; // the objects end here

    // Where object `index` starts, as the offset table gives it.
    quint64 offsetOf(const char *data, quint64 index) const
    {
        return bigEndian(data + tableOffset + index * quint64(offsetSize), offsetSize);
    }
};

// The count of the string or container whose marker stands at `position`, which then moves past
// the marker and the count; none when the count's own bytes run beyond the objects.
std::optional<quint64> countAt(const char *data, quint64 tableOffset, quint64 &position)
{
    const quint64 count = static_cast<uchar>(data[position]) & 0xF;
    ++position;
    if (count != 0xF)
        return count;
    if (position >= tableOffset || (static_cast<uchar>(data[position]) >> 4) != 0x1)
        return std::nullopt;
    const int lengthSize = 1 << (data[position] & 0xF);
    if (lengthSize > 8 || quint64(lengthSize) > tableOffset - position - 1)
        return std::nullopt;
    const quint64 length = bigEndian(data + position + 1, lengthSize);
    position += 1 + quint64(lengthSize);
    return length;
}

// Binary: an object table and a top object the walk below can follow; no string object holding
// a NUL (only the binary form can encode one); no container reached twice (which also rules out
// cycles, the top reference counting as one); containers nested at most `MaxDepth` deep. Gives
// the layout of a list that passes.
std::optional<BinaryLayout> acceptableBinary(QByteArrayView bytes)
{
    constexpr quint64 headerSize = 8;
    constexpr qsizetype trailerSize = 32;
    if (bytes.size() < qsizetype(headerSize) + trailerSize)
        return std::nullopt;
    const char *data = bytes.data();
    const char *trailer = data + bytes.size() - trailerSize;
    const BinaryLayout layout{static_cast<uchar>(trailer[6]), static_cast<uchar>(trailer[7]),
                              bigEndian(trailer + 8, 8), bigEndian(trailer + 16, 8),
                              bigEndian(trailer + 24, 8)};
    // Named copies, not a structured binding: clang 14 cannot capture one in the lambda below.
    const int offsetSize = layout.offsetSize;
    const int refSize = layout.refSize;
    const quint64 objectCount = layout.objectCount;
    const quint64 topObject = layout.topObject;
    const quint64 tableOffset = layout.tableOffset;
    const quint64 tableEnd = static_cast<quint64>(bytes.size() - trailerSize);
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || tableOffset < headerSize ||
        tableOffset > tableEnd || objectCount > (tableEnd - tableOffset) / quint64(offsetSize) ||
        objectCount > tableOffset - headerSize || topObject >= objectCount)
        return std::nullopt;

    struct Object
    {
        quint64 position = 0; // of the first reference, for containers
        quint64 references = 0;
        quint8 timesReferenced = 0;
        bool isContainer = false;
    };
    std::vector<Object> objects(objectCount);
    for (quint64 i = 0; i < objectCount; ++i) {
        const quint64 offset = layout.offsetOf(data, i);
        if (offset < headerSize || offset >= tableOffset)
            return std::nullopt;
        const uchar marker = static_cast<uchar>(data[offset]);
        const int type = marker >> 4;
        const bool isString = type == 0x5 || type == 0x6;
        const bool isContainer = type == 0xA || type == 0xB || type == 0xC || type == 0xD;
        if (!isString && !isContainer)
            continue;
        quint64 position = offset;
        const std::optional<quint64> length = countAt(data, tableOffset, position);
        if (!length)
            return std::nullopt;
        const quint64 count = *length;
        const quint64 unit = type == 0x5   ? 1
                             : type == 0x6 ? 2
                             : type == 0xD ? 2 * quint64(refSize)
                                           : quint64(refSize);
        if (count > (tableOffset - position) / unit)
            return std::nullopt;
        const QByteArrayView payload(data + position, qsizetype(count * unit));
        if (type == 0x5 && payload.contains('\0'))
            return std::nullopt;
        if (type == 0x6) {
            for (qsizetype c = 0; c + 1 < payload.size(); c += 2) {
                if (payload[c] == 0 && payload[c + 1] == 0)
                    return std::nullopt;
            }
        }
        if (isContainer)
            objects[i] = Object{position, type == 0xD ? 2 * count : count, 0, true};
    }

    const auto refer = [&](quint64 index) {
        if (index >= objectCount)
            return false;
        Object &object = objects[index];
        if (object.isContainer && object.timesReferenced > 0)
            return false;
        object.timesReferenced = 1;
        return true;
    };
    if (!refer(topObject))
        return std::nullopt;
    std::vector<std::pair<quint64, int>> pending{{topObject, 0}};
    while (!pending.empty()) {
        const auto [index, depth] = pending.back();
        pending.pop_back();
        const Object &object = objects[index];
        if (!object.isContainer)
            continue;
        if (depth >= MaxDepth)
            return std::nullopt;
        for (quint64 r = 0; r < object.references; ++r) {
            const quint64 child = bigEndian(data + object.position + r * quint64(refSize), refSize);
            if (!refer(child))
                return std::nullopt;
            pending.emplace_back(child, depth + 1);
        }
    }
    return layout;
}

std::optional<QVariant> convert(plist_t node, int depth);

std::optional<QVariant> convertArray(plist_t node, int depth)
{
    QVariantList list;
    const uint32_t count = plist_array_get_size(node);
    list.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        auto value = convert(plist_array_get_item(node, i), depth + 1);
        if (!value)
            return std::nullopt;
        list.append(std::move(*value));
    }
    return QVariant(std::move(list));
}

std::optional<QVariant> convertDictionary(plist_t node, int depth)
{
    QVariantMap map;
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(node, &iter);
    if (!iter)
        return std::nullopt;
    const std::unique_ptr<void, MallocDeleter> iterGuard(iter);
    for (;;) {
        char *rawKey = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, iter, &rawKey, &value);
        const std::unique_ptr<char, MallocDeleter> key(rawKey);
        if (!value)
            break;
        auto converted = convert(value, depth + 1);
        if (!converted || !key)
            return std::nullopt;
        map.insert(QString::fromUtf8(key.get()), std::move(*converted));
    }
    return QVariant(std::move(map));
}

std::optional<QVariant> convert(plist_t node, int depth)
{
    if (!node || depth > MaxDepth)
        return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return QVariant(value != 0);
    }
    case PLIST_UINT: {
        // The library keeps every integer as unsigned 64-bit; negative values come back as
        // their two's-complement pattern.
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return QVariant(static_cast<qint64>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return QVariant(value);
    }
    case PLIST_STRING: {
        uint64_t length = 0;
        const char *text = plist_get_string_ptr(node, &length);
        if (!text || length > uint64_t(std::numeric_limits<qsizetype>::max()))
            return QVariant(QString());
        return QVariant(QString::fromUtf8(text, static_cast<qsizetype>(length)));
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char *data = plist_get_data_ptr(node, &length);
        if (!data || length > uint64_t(std::numeric_limits<qsizetype>::max()))
            return QVariant(QByteArray());
        return QVariant(QByteArray(data, static_cast<qsizetype>(length)));
    }
    case PLIST_DATE: {
        int32_t seconds = 0;
        int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        // Property-list dates count from 2001-01-01 00:00:00 UTC.
        static const QDateTime epoch(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
        return QVariant(epoch.addMSecs(qint64(seconds) * 1000 + microseconds / 1000));
    }
    case PLIST_ARRAY:
        return convertArray(node, depth);
    case PLIST_DICT:
        return convertDictionary(node, depth);
    case PLIST_UID:
    case PLIST_KEY:
    case PLIST_NONE:
        return QVariant();
    }
    return QVariant();
}

// Reads the common form of an XML property list straight into Qt values (see readCommonXml()).
// Every method returns none, or false, as soon as the text leaves that form.
class CommonXmlReader
{
public:
    explicit CommonXmlReader(QByteArrayView bytes)
        : m_at(bytes.data())
        , m_end(bytes.data() + bytes.size())
    {}

    std::optional<QVariant> read()
    {
        if (std::memchr(m_at, '\0', size_t(m_end - m_at)))
            return std::nullopt;
        if (!skipProlog() || !skipPlistTag())
            return std::nullopt;
        skipBlanks();
        if (!startsWith("<dict") && !startsWith("<array"))
            return std::nullopt;
        std::optional<QVariant> root = value(0);
        if (!root)
            return std::nullopt;
        skipBlanks();
        if (!take("</plist>"))
            return std::nullopt;
        skipBlanks();
        if (m_at != m_end)
            return std::nullopt;
        return root;
    }

private:
    // Deeper documents are left to the library road, which measures them.
    static constexpr int maxDepth = 32;

    bool startsWith(QByteArrayView literal) const
    {
        return m_end - m_at >= literal.size() &&
               std::memcmp(m_at, literal.data(), size_t(literal.size())) == 0;
    }

    bool take(QByteArrayView literal)
    {
        if (!startsWith(literal))
            return false;
        m_at += literal.size();
        return true;
    }

    void skipBlanks()
    {
        while (m_at < m_end && isBlank(*m_at))
            ++m_at;
    }

    // The XML declaration, then the standard document type, each when there; no other
    // declaration.
    bool skipProlog()
    {
        const QByteArrayView rest(m_at, m_end - m_at);
        // A quote left open would hide the declaration's end from the library.
        if (rest.startsWith("<?xml") &&
            rest.first(std::max<qsizetype>(rest.indexOf("?>"), 0)).count('"') % 2 != 0)
            return false;
        m_at += standardPrologEnd(rest);
        return !startsWith("<!");
    }

    // "<plist>", or "<plist" with plain attributes such as version="1.0".
    bool skipPlistTag()
    {
        skipBlanks();
        if (!take("<plist"))
            return false;
        const char *close = static_cast<const char *>(std::memchr(m_at, '>', size_t(m_end - m_at)));
        if (!close || (close != m_at && !isBlank(*m_at)))
            return false;
        const QByteArrayView attributes(m_at, close - m_at);
        if (attributes.contains('<') || attributes.contains('\'') || attributes.contains('/') ||
            attributes.count('"') % 2 != 0)
            return false;
        m_at = close + 1;
        return true;
    }

    // The text up to `endTag`, its five predefined entities replaced; no other markup.
    std::optional<QByteArray> text(QByteArrayView endTag)
    {
        const char *less = static_cast<const char *>(std::memchr(m_at, '<', size_t(m_end - m_at)));
        if (!less)
            return std::nullopt;
        const QByteArrayView raw(m_at, less - m_at);
        m_at = less;
        if (!take(endTag))
            return std::nullopt;
        if (!raw.contains('&'))
            return QByteArray::fromRawData(raw.data(), raw.size());
        QByteArray decoded;
        decoded.reserve(raw.size());
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw[i] != '&') {
                decoded.append(raw[i]);
                continue;
            }
            static constexpr std::pair<QByteArrayView, char> entities[] = {
                {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
            const QByteArrayView rest = raw.sliced(i);
            const auto entity = std::find_if(std::begin(entities), std::end(entities),
                                             [&](const auto &e) { return rest.startsWith(e.first); });
            if (entity == std::end(entities))
                return std::nullopt;
            decoded.append(entity->second);
            i += entity->first.size() - 1;
        }
        return decoded;
    }

    // A decimal integer as the library reads it: negative values and those beyond the signed
    // range wrap around as its unsigned store does.
    std::optional<QVariant> integer()
    {
        const std::optional<QByteArray> digits = text("</integer>");
        if (!digits)
            return std::nullopt;
        QByteArrayView number(*digits);
        const bool negative = number.startsWith('-');
        if (negative)
            number = number.sliced(1);
        // No sign, blank, leading zero or base prefix: the library reads those its own way.
        if (number.isEmpty() || number.size() > 20 || (number.size() > 1 && number.front() == '0'))
            return std::nullopt;
        quint64 value = 0;
        for (const char c : number) {
            if (c < '0' || c > '9')
                return std::nullopt;
            const quint64 digit = quint64(c - '0');
            if (value > (std::numeric_limits<quint64>::max() - digit) / 10)
                return std::nullopt;
            value = value * 10 + digit;
        }
        return QVariant(static_cast<qint64>(negative ? 0 - value : value));
    }

    std::optional<QVariant> dictionary(int depth)
    {
        QVariantMap map;
        while (true) {
            skipBlanks();
            if (take("</dict>"))
                return QVariant(std::move(map));
            if (!take("<key>"))
                return std::nullopt;
            const std::optional<QByteArray> key = text("</key>");
            // The library tells keys apart by their bytes; as ASCII they compare the same here.
            if (!key || std::any_of(key->begin(), key->end(), [](char c) { return uchar(c) >= 0x80; }))
                return std::nullopt;
            skipBlanks();
            std::optional<QVariant> item = value(depth + 1);
            if (!item)
                return std::nullopt;
            // A key given twice keeps its last value, as in the library.
            map.insert(QString::fromLatin1(*key), std::move(*item));
        }
    }

    std::optional<QVariant> array(int depth)
    {
        QVariantList list;
        while (true) {
            skipBlanks();
            if (take("</array>"))
                return QVariant(std::move(list));
            std::optional<QVariant> item = value(depth + 1);
            if (!item)
                return std::nullopt;
            list.append(std::move(*item));
        }
    }

    std::optional<QVariant> value(int depth)
    {
        if (depth > maxDepth)
            return std::nullopt;
        if (take("<string>")) {
            const std::optional<QByteArray> content = text("</string>");
            if (!content)
                return std::nullopt;
            return QVariant(QString::fromUtf8(*content));
        }
        if (take("<string/>"))
            return QVariant(QString::fromUtf8("", 0));
        if (take("<true/>"))
            return QVariant(true);
        if (take("<false/>"))
            return QVariant(false);
        if (take("<integer>"))
            return integer();
        if (take("<dict>"))
            return dictionary(depth);
        if (take("<dict/>"))
            return QVariant(QVariantMap());
        if (take("<array>"))
            return array(depth);
        if (take("<array/>"))
            return QVariant(QVariantList());
        return std::nullopt;
    }

    const char *m_at;
    const char *const m_end;
};

// Reads the common form of a binary property list straight into Qt values (see
// readCommonBinary()). It takes the layout acceptableBinary() gave, so every offset, every
// string's and container's extent and every reference it follows are known to lie within the
// objects. Every method returns none as soon as the objects leave the common form.
class CommonBinaryReader
{
public:
    CommonBinaryReader(QByteArrayView bytes, const BinaryLayout &layout)
        : m_data(bytes.data())
        , m_layout(layout)
    {}

    std::optional<QVariant> read()
    {
        // Widths of other sizes the library reads its own way.
        if (!isPlainSize(m_layout.offsetSize) || !isPlainSize(m_layout.refSize))
            return std::nullopt;
        return value(m_layout.topObject, 0);
    }

private:
    // Deeper documents are left to the library road.
    static constexpr int maxDepth = 32;

    static bool isPlainSize(int size) { return size == 1 || size == 2 || size == 4 || size == 8; }

    uchar markerOf(quint64 index) const
    {
        return static_cast<uchar>(m_data[m_layout.offsetOf(m_data, index)]);
    }

    std::optional<QVariant> value(quint64 index, int depth)
    {
        if (depth > maxDepth)
            return std::nullopt;
        quint64 at = m_layout.offsetOf(m_data, index);
        const uchar marker = static_cast<uchar>(m_data[at]);
        switch (marker >> 4) {
        case 0x0:
            if (marker == 0x08 || marker == 0x09)
                return QVariant(marker == 0x09);
            return std::nullopt;
        case 0x1: {
            // Numbers are not measured by the acceptance check.
            const int size = 1 << (marker & 0xF);
            if (size > 8 || quint64(size) > m_layout.tableOffset - at - 1)
                return std::nullopt;
            return QVariant(static_cast<qint64>(bigEndian(m_data + at + 1, size)));
        }
        case 0x5: {
            const std::optional<quint64> length = countAt(m_data, m_layout.tableOffset, at);
            if (!length)
                return std::nullopt;
            const QByteArrayView text(m_data + at, qsizetype(*length));
            // Other bytes the library copies as they stand; they are left to it.
            if (std::any_of(text.begin(), text.end(), [](char c) { return uchar(c) >= 0x80; }))
                return std::nullopt;
            return QVariant(QString::fromLatin1(text));
        }
        case 0x6: {
            const std::optional<quint64> length = countAt(m_data, m_layout.tableOffset, at);
            // The library reads no empty text of this kind, and mends broken surrogates its own way.
            if (!length || *length == 0)
                return std::nullopt;
            QString text(qsizetype(*length), Qt::Uninitialized);
            char16_t *out = reinterpret_cast<char16_t *>(text.data());
            for (quint64 i = 0; i < *length; ++i) {
                const auto unit = char16_t(bigEndian(m_data + at + 2 * i, 2));
                if ((unit >= 0xD800 && unit <= 0xDFFF) || unit == 0xFEFF || unit >= 0xFFFE)
                    return std::nullopt;
                out[i] = unit;
            }
            return QVariant(std::move(text));
        }
        case 0xA:
        case 0xD:
            return container(marker >> 4 == 0xD, at, depth);
        default:
            return std::nullopt;
        }
    }

    quint64 reference(quint64 at) const { return bigEndian(m_data + at, m_layout.refSize); }

    std::optional<QVariant> container(bool isDictionary, quint64 at, int depth)
    {
        const std::optional<quint64> items = countAt(m_data, m_layout.tableOffset, at);
        if (!items)
            return std::nullopt;
        const quint64 refSize = quint64(m_layout.refSize);
        QVariantList list;
        QVariantMap map;
        for (quint64 i = 0; i < *items; ++i) {
            const quint64 ref = reference(at + i * refSize);
            if (!isDictionary) {
                std::optional<QVariant> item = value(ref, depth + 1);
                if (!item)
                    return std::nullopt;
                list.append(std::move(*item));
                continue;
            }
            // Keys are ASCII texts here, which the library and Qt tell apart alike.
            if (markerOf(ref) >> 4 != 0x5)
                return std::nullopt;
            std::optional<QVariant> key = value(ref, depth + 1);
            std::optional<QVariant> item =
                key ? value(reference(at + (*items + i) * refSize), depth + 1) : std::nullopt;
            if (!item)
                return std::nullopt;
            // A key given twice keeps its last value, as the library's entries do once converted.
            map.insert(key->toString(), std::move(*item));
        }
        return isDictionary ? QVariant(std::move(map)) : QVariant(std::move(list));
    }

    const char *m_data;
    BinaryLayout m_layout;
};

// A BOM-less document that passed its form's acceptance check.
std::optional<QVariant> throughLibrary(QByteArrayView view)
{
    plist_t raw = nullptr;
    plist_from_memory(view.data(), static_cast<uint32_t>(view.size()), &raw);
    const PlistPtr root(raw);
    if (!root)
        return std::nullopt;
    return convert(root.get(), 0);
}

// Without a byte-order mark; none when the bytes are empty or too large for the library.
std::optional<QByteArrayView> documentOf(const QByteArray &bytes)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    if (view.isEmpty() || view.size() > qsizetype(std::numeric_limits<uint32_t>::max()))
        return std::nullopt;
    return view;
}

bool isBinary(QByteArrayView view)
{
    return plist_is_binary(view.data(), static_cast<uint32_t>(view.size())) != 0;
}

} // namespace

std::optional<QVariant> readCommonXml(const QByteArray &bytes)
{
    const std::optional<QByteArrayView> view = documentOf(bytes);
    if (!view)
        return std::nullopt;
    return CommonXmlReader(*view).read();
}

std::optional<QVariant> readCommonBinary(const QByteArray &bytes)
{
    const std::optional<QByteArrayView> view = documentOf(bytes);
    const std::optional<BinaryLayout> layout =
        view && isBinary(*view) ? acceptableBinary(*view) : std::nullopt;
    if (!layout)
        return std::nullopt;
    return CommonBinaryReader(*view, *layout).read();
}

std::optional<QVariant> parseWithLibrary(const QByteArray &bytes)
{
    const std::optional<QByteArrayView> view = documentOf(bytes);
    if (!view || (isBinary(*view) ? !acceptableBinary(*view) : !xmlIsAcceptable(*view)))
        return std::nullopt;
    return throughLibrary(*view);
}

std::optional<QVariant> parse(const QByteArray &bytes)
{
    const std::optional<QByteArrayView> view = documentOf(bytes);
    if (!view)
        return std::nullopt;
    if (isBinary(*view)) {
        const std::optional<BinaryLayout> layout = acceptableBinary(*view);
        if (!layout)
            return std::nullopt;
        if (std::optional<QVariant> common = CommonBinaryReader(*view, *layout).read())
            return common;
    } else {
        if (std::optional<QVariant> common = CommonXmlReader(*view).read())
            return common;
        if (!xmlIsAcceptable(*view))
            return std::nullopt;
    }
    return throughLibrary(*view);
}

} // namespace Quillmarten::PropertyList
