#include "Models/JsonText.h"

#include "Platform/CacheFile.h"

#include <string_view>

namespace Quillmarten::Json {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isNumberChar(char c)
{
    return isDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// The JSON number grammar: -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
bool isJsonNumber(std::string_view token)
{
    size_t i = 0;
    const size_t n = token.size();
    if (i < n && token[i] == '-')
        ++i;
    if (i >= n || !isDigit(token[i]))
        return false;
    if (token[i] == '0') {
        ++i;
    } else {
        while (i < n && isDigit(token[i]))
            ++i;
    }
    if (i < n && token[i] == '.') {
        ++i;
        if (i >= n || !isDigit(token[i]))
            return false;
        while (i < n && isDigit(token[i]))
            ++i;
    }
    if (i < n && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        if (i < n && (token[i] == '+' || token[i] == '-'))
            ++i;
        if (i >= n || !isDigit(token[i]))
            return false;
        while (i < n && isDigit(token[i]))
            ++i;
    }
    return i == n;
}

// Copies `text`, replacing every well-formed number that the parser rejects with 0.5. The only
// numbers the catalog format accepts are integers within 64 bits, so a huge number and 0.5 fail
// alike wherever the format asks for a value; elsewhere either is ignored. Malformed numbers are
// copied unchanged and still fail the parse.
QByteArray withOversizedNumbersReplaced(std::string_view text)
{
    simdjson::dom::parser numberParser;
    QByteArray out;
    out.reserve(qsizetype(text.size()));
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        if (c == '"') {
            size_t j = i + 1;
            while (j < n && text[j] != '"')
                j += text[j] == '\\' ? 2 : 1;
            j = std::min(j + 1, n);
            out.append(text.data() + i, qsizetype(j - i));
            i = j;
        } else if (c == '-' || isDigit(c)) {
            size_t j = i;
            while (j < n && isNumberChar(text[j]))
                ++j;
            const std::string_view token = text.substr(i, j - i);
            simdjson::dom::element ignored;
            if (isJsonNumber(token) &&
                numberParser.parse(token.data(), token.size()).get(ignored) == simdjson::NUMBER_ERROR) {
                out.append("0.5");
            } else {
                out.append(token.data(), qsizetype(token.size()));
            }
            i = j;
        } else {
            out.append(c);
            ++i;
        }
    }
    return out;
}

std::string_view withoutByteOrderMark(const QByteArray &text)
{
    std::string_view json(text.constData(), size_t(text.size()));
    if (json.starts_with("\xEF\xBB\xBF"))
        json.remove_prefix(3);
    return json;
}

// The parsers read in blocks past the end of their input; where the array has that room
// allocated (a cache file as read), a copy of tens of megabytes into new pages is saved.
bool hasRoomAfterEnd(const QByteArray &text)
{
    // (Reading the array's allocation changes nothing; the const accessor is missing.)
    return const_cast<QByteArray &>(text).data_ptr().freeSpaceAtEnd() >=
           qsizetype(simdjson::SIMDJSON_PADDING);
}

} // namespace

static_assert(CacheFile::roomAfterEnd >= qsizetype(simdjson::SIMDJSON_PADDING),
              "a cache file as read must let the parser read it where it lies");

simdjson::error_code parse(simdjson::dom::parser &parser, const QByteArray &text,
                           simdjson::dom::element &root)
{
    const std::string_view json = withoutByteOrderMark(text);
    simdjson::error_code error = parser.parse(json.data(), json.size(), !hasRoomAfterEnd(text)).get(root);
    if (error == simdjson::NUMBER_ERROR) {
        const QByteArray repaired = withOversizedNumbersReplaced(json);
        // The parser copies its input, so `repaired` may go when this returns.
        error = parser.parse(repaired.constData(), size_t(repaired.size())).get(root);
    }
    return error;
}

simdjson::error_code iterate(simdjson::ondemand::parser &parser, const QByteArray &text,
                             simdjson::padded_string &copy, simdjson::ondemand::document &document)
{
    const std::string_view json = withoutByteOrderMark(text);
    if (hasRoomAfterEnd(text)) {
        return parser.iterate(json.data(), json.size(), json.size() + simdjson::SIMDJSON_PADDING)
            .get(document);
    }
    copy = simdjson::padded_string(json);
    return parser.iterate(copy).get(document);
}

} // namespace Quillmarten::Json
