#include "Platform/ForgivingJson.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace Quillmarten {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// One past the comment that starts at `at`, or `at` when none does: "//" runs to the end of its
// line, "/*" to its "*/" or the end of the text.
qsizetype commentEnd(const QByteArray &bytes, qsizetype at)
{
    if (at + 1 >= bytes.size() || bytes.at(at) != '/')
        return at;
    if (bytes.at(at + 1) == '/') {
        qsizetype end = at + 2;
        while (end < bytes.size() && !isLineEnd(bytes.at(end)))
            ++end;
        return end;
    }
    if (bytes.at(at + 1) == '*') {
        const qsizetype close = bytes.indexOf("*/", at + 2);
        return close < 0 ? bytes.size() : close + 2;
    }
    return at;
}

qsizetype skipSpace(const QByteArray &bytes, qsizetype from)
{
    while (from < bytes.size() && isSpace(bytes.at(from)))
        ++from;
    return from;
}

// Past blanks and comments.
qsizetype pastBlanks(const QByteArray &bytes, qsizetype from)
{
    for (;;) {
        from = skipSpace(bytes, from);
        const qsizetype end = commentEnd(bytes, from);
        if (end == from)
            return from;
        from = end;
    }
}

// One past the end of the text whose opening quote is at `quote`. JSON holds no raw line feed in
// a text, so a text whose closing quote is missing ends with its line, and the next line is read
// as it stands; the flag says whether the quote closed.
qsizetype textEnd(const QByteArray &bytes, qsizetype quote, bool &closed)
{
    closed = false;
    for (qsizetype i = quote + 1; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c == '"') {
            closed = true;
            return i + 1;
        }
        if (c == '\n')
            return i;
        if (c == '\\' && i + 1 < bytes.size() && bytes.at(i + 1) != '\n')
            ++i;
    }
    return bytes.size();
}

// One past the closing quote of the text in single quotes that opens at `quote`, on its line;
// `quote` itself when no single quote closes it there. A text in single quotes never runs on to
// the next line: a quote left out must not take in the members that follow.
qsizetype singleQuotedEnd(const QByteArray &bytes, qsizetype quote)
{
    for (qsizetype i = quote + 1; i < bytes.size() && !isLineEnd(bytes.at(i)); ++i) {
        if (bytes.at(i) == '\'')
            return i + 1;
    }
    return quote;
}

// The value the strict reader makes of `token`, one value on its own.
std::optional<QJsonValue> strictValue(QByteArrayView token)
{
    QByteArray list;
    list.reserve(token.size() + 2);
    list.append('[').append(token.data(), token.size()).append(']');
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(list, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

// The text whose quotes stand at `quote` and one before `end`, when it reads.
std::optional<QString> textAt(const QByteArray &bytes, qsizetype quote, qsizetype end)
{
    const std::optional<QJsonValue> text = strictValue(QByteArrayView(bytes).sliced(quote, end - quote));
    if (!text || !text->isString())
        return std::nullopt;
    return text->toString();
}

bool isOpening(char c)
{
    return c == '{' || c == '[';
}

bool isClosing(char c)
{
    return c == '}' || c == ']';
}

// Whether `c` ends a bare value such as a number, true or false.
bool isPunctuation(char c)
{
    return isOpening(c) || isClosing(c) || c == ',' || c == ':' || c == '"';
}

// Whether a value can begin with `c`.
bool beginsValue(char c)
{
    return c == '"' || isOpening(c) || !(isSpace(c) || isPunctuation(c));
}

// Where the next thing on the line from `from` begins, past spaces and tabs; the line's end or the
// text's when nothing more stands on it.
qsizetype nextOnLine(const QByteArray &bytes, qsizetype from)
{
    while (from < bytes.size() && (bytes.at(from) == ' ' || bytes.at(from) == '\t'))
        ++from;
    return from;
}

// What follows a name, or a text that may be one, ending at `end`: a colon, or else a value on the
// same line (only the colon was left out), or neither.
enum class AfterName
{
    colon,
    valueOnLine,
    neither,
};

AfterName whatFollows(const QByteArray &bytes, qsizetype end)
{
    const qsizetype colon = skipSpace(bytes, end);
    if (colon < bytes.size() && bytes.at(colon) == ':')
        return AfterName::colon;
    const qsizetype next = nextOnLine(bytes, end);
    if (next < bytes.size() && beginsValue(bytes.at(next)) && commentEnd(bytes, next) == next)
        return AfterName::valueOnLine;
    return AfterName::neither;
}

// Whether what follows a closed text names it a member: a colon, or, where the object waits for a
// name, a value on the same line.
bool namesMember(AfterName following, bool nameExpected)
{
    return following == AfterName::colon || (nameExpected && following == AfterName::valueOnLine);
}

// Whether the line from `from` to `end` ends in an opening brace or bracket.
bool endsOpening(const QByteArray &bytes, qsizetype from, qsizetype end)
{
    while (end > from && isSpace(bytes.at(end - 1)))
        --end;
    return end > from && isOpening(bytes.at(end - 1));
}

// Whether the text whose quote stands at `quote`, ending at `end` unclosed or `closed`, is no text:
// it runs to the end of a line that ends in a brace or bracket, so its quote was a stray one at a
// name (doubled, or the other of its pair left out), and the line opens the name's value.
bool strayQuoteOpensValue(const QByteArray &bytes, qsizetype quote, qsizetype end, bool closed)
{
    return !closed && endsOpening(bytes, quote + 1, end);
}

// Where the object begins: past a byte order mark, blanks and comments.
qsizetype objectStart(const QByteArray &bytes)
{
    return pastBlanks(bytes, bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0);
}

char closerOf(char opening)
{
    return opening == '{' ? '}' : ']';
}

// Whether every brace and bracket outside the texts and comments has its partner, counted as the
// members are read.
bool bracesBalance(const QByteArray &bytes)
{
    qsizetype braces = 0;
    qsizetype brackets = 0;
    const auto count = [&](char c) {
        if (c == '{' || c == '}')
            braces += c == '{' ? 1 : -1;
        else if (c == '[' || c == ']')
            brackets += c == '[' ? 1 : -1;
    };
    for (qsizetype i = 0; i < bytes.size();) {
        if (const qsizetype end = commentEnd(bytes, i); end != i) {
            i = end;
            continue;
        }
        if (const qsizetype end = bytes.at(i) == '\'' ? singleQuotedEnd(bytes, i) : i; end != i) {
            i = end;
            continue;
        }
        if (bytes.at(i) != '"') {
            count(bytes.at(i++));
            continue;
        }
        bool closed = false;
        const qsizetype end = textEnd(bytes, i, closed);
        if (strayQuoteOpensValue(bytes, i, end, closed)) {
            for (qsizetype j = i + 1; j < end; ++j)
                count(bytes.at(j));
        }
        i = end;
    }
    return braces == 0 && brackets == 0;
}

// Where a mended text's bytes stood in the text it was made from.
class MendedPositions
{
public:
    // At the mended byte `from` and after, a byte stands `shift` bytes later in the original
    // than in the mended text, until the next step.
    void step(qsizetype from, qsizetype shift) { m_steps.push_back({from, shift}); }

    qsizetype original(qsizetype mended) const
    {
        const auto after = std::upper_bound(m_steps.begin(), m_steps.end(), mended,
                                            [](qsizetype at, const Step &step) { return at < step.from; });
        return after == m_steps.begin() ? mended : mended + std::prev(after)->shift;
    }

private:
    struct Step
    {
        qsizetype from;
        qsizetype shift;
    };
    std::vector<Step> m_steps;
};

// Puts mistakes in the order of the text; those at one byte stay in the order they were found.
void sortByPlace(QList<JsonMistake> &mistakes)
{
    std::stable_sort(mistakes.begin(), mistakes.end(),
                     [](const JsonMistake &a, const JsonMistake &b) { return a.at < b.at; });
}

// Whether the text that opens at `quote`, where the text begins, names a member.
bool opensWithName(const QByteArray &bytes, qsizetype quote)
{
    bool closed = false;
    const qsizetype end = textEnd(bytes, quote, closed);
    return closed && namesMember(whatFollows(bytes, end), true);
}

class BraceMender
{
public:
    explicit BraceMender(const QByteArray &bytes);

    // The text with every mistake mended: missing braces put in, braces too many taken out; and
    // where its bytes stood before.
    QByteArray mended(MendedPositions &positions) const;
    // In the order they were found.
    const QList<JsonMistake> &mistakes() const { return m_mistakes; }

private:
    enum class Expect
    {
        name,
        colon,
        value,
        next,
    };

    // An object or list that is open at the reading position.
    struct Open
    {
        char kind = '{';
        // Where its opener stands; -1 when the text lacks it.
        qsizetype openerAt = -1;
        // The indentation of the line it opens on.
        qsizetype openerIndent = 0;
        // The indentation of its first member or item, when that starts a line; -1 otherwise.
        qsizetype memberIndent = -1;
        bool hasMembers = false;
        // The member whose value it is.
        std::optional<QString> member;
        // One past its last byte that is no comma or space: where a missing closer belongs.
        qsizetype contentEnd = 0;
        // Lists: an item came last, and a comma is owed before the next.
        bool afterItem = false;
        // Objects: what the text owes next, and the member being read.
        Expect expect = Expect::name;
        std::optional<QString> name;
        qsizetype nameIndent = 0;
        // Where the member's value begins, or would: past the colon and the blanks after it.
        qsizetype valueAt = -1;
        // Only texts and commas stood after the member's colon: its list may have lost its
        // opening bracket, when there are several of them or they stand on lines of their own.
        bool textsSinceColon = false;
        qsizetype textsAfterColon = 0;
        bool textsLaidOut = false;
        // The value of its last member or item, when that was an object or a list that a brace
        // or bracket at `lastCloserAt` closed.
        std::shared_ptr<const Open> lastClosed;
        qsizetype lastCloserAt = -1;

        // Its members stand deeper than the line that opens it, as the program lays them out.
        bool laidOut() const { return memberIndent > openerIndent; }
    };

    void read(qsizetype from);
    // Whether the innermost value is an object that waits for a member's name.
    bool expectsName() const
    {
        return !m_open.empty() && m_open.back().kind == '{' && m_open.back().expect == Expect::name;
    }
    // A member's name that ends at `end`, as far as it reads.
    void onName(qsizetype end, bool first, std::optional<QString> name);
    void onValue(qsizetype end, bool text, bool first);
    void onStrayQuote(qsizetype quote, qsizetype end, bool first);
    void onOpener(qsizetype at, bool first);
    void onCloser(qsizetype at, bool first);
    void onComma();
    void onColon(qsizetype at);
    void atEnd();

    void closeByLayout(bool closer);
    void reopenByLayout(bool closer);
    // The innermost value closes, and the outer one has its value or item.
    Open close();
    void closeMissing();
    void closeAt(qsizetype at);
    // The value whose opener stands at `at`, on the line being read.
    Open openedAt(qsizetype at) const;
    void reopenTop();
    void noteMember(Open &open, bool first) const;
    void missing(char brace, qsizetype at, const std::optional<QString> &member);
    void extra(qsizetype at, const std::optional<QString> &member);

    const QByteArray &m_bytes;
    // Brace and bracket counts that do not balance: some brace or bracket is missing or one too
    // many, and the layout of the lines is trusted over the braces to tell where.
    const bool m_unbalanced;
    std::vector<Open> m_open;
    // The object itself, once a brace closed it.
    std::optional<Open> m_closedTop;
    qsizetype m_topCloserAt = -1;
    qsizetype m_lineStart = 0;
    qsizetype m_lineIndent = 0;
    bool m_lineHasToken = false;
    qsizetype m_lastEnd = 0;
    bool m_lastEndsValue = false;
    QList<JsonMistake> m_mistakes;
};

BraceMender::BraceMender(const QByteArray &bytes)
    : m_bytes(bytes)
    , m_unbalanced(!bracesBalance(bytes))
{
    const qsizetype from = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    m_lineStart = from;
    const qsizetype open = objectStart(bytes);
    if (open >= bytes.size())
        return;
    for (qsizetype i = from; i < open; ++i) {
        if (bytes.at(i) == '\n')
            m_lineStart = i + 1;
    }
    m_lineIndent = open - m_lineStart;
    m_lineHasToken = true;
    Open object;
    if (bytes.at(open) == '{') {
        object.openerAt = open;
        object.openerIndent = m_lineIndent;
        object.contentEnd = open + 1;
        m_open.push_back(object);
        read(open + 1);
    } else if (bytes.at(open) == '"' && opensWithName(bytes, open)) {
        // A name where the text begins: the object lost its opening brace.
        missing('{', from, std::nullopt);
        object.contentEnd = open;
        m_open.push_back(object);
        m_lineHasToken = false;
        read(open);
    } else {
        return;
    }
    atEnd();
}

void BraceMender::read(qsizetype from)
{
    for (qsizetype i = from; i < m_bytes.size();) {
        const char c = m_bytes.at(i);
        if (c == '\n') {
            m_lineStart = i + 1;
            m_lineHasToken = false;
            ++i;
            continue;
        }
        if (isSpace(c)) {
            ++i;
            continue;
        }
        if (const qsizetype end = commentEnd(m_bytes, i); end != i) {
            // A comment is no token; a line it ends on continues after it.
            for (qsizetype j = i; j < end; ++j) {
                if (m_bytes.at(j) == '\n') {
                    m_lineStart = j + 1;
                    m_lineHasToken = false;
                }
            }
            i = end;
            continue;
        }
        const bool first = !m_lineHasToken;
        if (first)
            m_lineIndent = i - m_lineStart;
        m_lineHasToken = true;
        qsizetype end = i + 1;
        m_lastEndsValue = true;
        if (c == '"') {
            bool closed = false;
            end = textEnd(m_bytes, i, closed);
            if (strayQuoteOpensValue(m_bytes, i, end, closed)) {
                onStrayQuote(i, end, first);
            } else if (const AfterName following = closed ? whatFollows(m_bytes, end) : AfterName::neither;
                       namesMember(following, expectsName())) {
                onName(end, first, textAt(m_bytes, i, end));
                // A name whose colon was left out: its value follows on the line.
                if (following != AfterName::colon)
                    onColon(end - 1);
                m_lastEndsValue = false;
            } else {
                onValue(end, true, first);
            }
        } else if (isOpening(c)) {
            onOpener(i, first);
        } else if (isClosing(c)) {
            onCloser(i, first);
        } else if (c == ',') {
            onComma();
            m_lastEndsValue = false;
        } else if (c == ':') {
            onColon(i);
            m_lastEndsValue = false;
        } else {
            // A name or a text in single quotes, or a word: a name where a name is awaited and a
            // colon follows it on its line.
            const qsizetype quoted = c == '\'' ? singleQuotedEnd(m_bytes, i) : i;
            end = quoted != i ? quoted : end;
            while (quoted == i && end < m_bytes.size() && !isSpace(m_bytes.at(end)) &&
                   !isPunctuation(m_bytes.at(end)))
                ++end;
            const qsizetype next = nextOnLine(m_bytes, end);
            if (expectsName() && next < m_bytes.size() && m_bytes.at(next) == ':') {
                onName(end, first,
                       quoted != i ? QString::fromUtf8(m_bytes.sliced(i + 1, end - i - 2))
                                   : QString::fromUtf8(m_bytes.sliced(i, end - i)));
                m_lastEndsValue = false;
            } else {
                onValue(end, quoted != i, first);
            }
        }
        m_lastEnd = end;
        i = end;
    }
}

void BraceMender::onName(qsizetype end, bool first, std::optional<QString> name)
{
    if (m_open.empty()) {
        // A member after the object's end: the brace that ended it was one too many.
        if (!m_closedTop)
            return;
        reopenTop();
    }
    if (first && m_unbalanced)
        closeByLayout(false);
    // A list holds no names: a name after its items stands after its end.
    while (m_open.size() > 1 && m_open.back().kind == '[')
        closeMissing();
    if (first && m_unbalanced)
        reopenByLayout(false);
    Open *open = &m_open.back();
    if (open->expect == Expect::value && (!first || m_lineIndent > open->nameIndent)) {
        // A name where the member's value would begin: the value is an object that lost its
        // opening brace.
        missing('{', open->valueAt, open->name);
        Open object;
        object.openerIndent = open->nameIndent;
        object.member = open->name;
        object.contentEnd = open->valueAt;
        open->expect = Expect::next;
        open->textsSinceColon = false;
        open->lastClosed.reset();
        m_open.push_back(object);
        open = &m_open.back();
    }
    noteMember(*open, first);
    open->name = std::move(name);
    open->nameIndent = m_lineIndent;
    open->expect = Expect::colon;
    open->textsSinceColon = false;
    open->contentEnd = end;
    open->lastClosed.reset();
}

void BraceMender::onValue(qsizetype end, bool text, bool first)
{
    if (m_open.empty())
        return;
    if (first && m_unbalanced)
        reopenByLayout(false);
    Open &open = m_open.back();
    if (open.kind == '{') {
        if (open.expect == Expect::value) {
            open.textsSinceColon = text;
            open.textsAfterColon = text ? 1 : 0;
            open.textsLaidOut = text && first && m_lineIndent > open.nameIndent;
        } else if (open.expect == Expect::name && open.textsSinceColon && text) {
            ++open.textsAfterColon;
        } else {
            open.textsSinceColon = false;
        }
        open.expect = Expect::next;
    } else {
        noteMember(open, first);
        open.afterItem = true;
    }
    open.contentEnd = end;
    open.lastClosed.reset();
}

void BraceMender::onStrayQuote(qsizetype quote, qsizetype end, bool first)
{
    if (m_open.empty())
        return;
    // A name whose quote went astray, and the line opens its value; the reader keeps what the
    // value holds inside it, and so does the mending.
    Open &open = m_open.back();
    if (open.kind == '{') {
        noteMember(open, first);
        open.name.reset();
        open.expect = Expect::next;
        open.textsSinceColon = false;
    }
    open.contentEnd = end;
    open.lastClosed.reset();
    for (qsizetype j = quote + 1; j < end; ++j) {
        const char c = m_bytes.at(j);
        if (isOpening(c)) {
            m_open.push_back(openedAt(j));
        } else if (isClosing(c) && m_open.size() > 1 && closerOf(m_open.back().kind) == c) {
            m_open.pop_back();
        }
    }
}

void BraceMender::onOpener(qsizetype at, bool first)
{
    // After the object's end the reader tells the rest as text that cannot be read.
    if (m_open.empty())
        return;
    if (first && m_unbalanced)
        reopenByLayout(false);
    Open &open = m_open.back();
    // An object holds no value without a name, and a value follows another only after a comma.
    if (open.kind == '{' ? open.expect == Expect::name || open.expect == Expect::next : open.afterItem) {
        extra(at, open.member);
        return;
    }
    Open value = openedAt(at);
    if (open.kind == '{') {
        value.member = open.name;
        open.expect = Expect::next;
        open.textsSinceColon = false;
    } else {
        value.member = open.member;
        noteMember(open, first);
    }
    open.lastClosed.reset();
    m_open.push_back(value);
}

void BraceMender::onCloser(qsizetype at, bool first)
{
    const char c = m_bytes.at(at);
    if (m_open.empty()) {
        if (m_closedTop)
            extra(at, std::nullopt);
        return;
    }
    if (first && m_unbalanced) {
        closeByLayout(true);
        reopenByLayout(true);
    }
    if (c == '}') {
        // A brace cannot close a list: the list lost its bracket.
        while (m_open.back().kind == '[')
            closeMissing();
        closeAt(at);
        return;
    }
    if (m_open.size() > 1 && m_open.back().kind == '{' && m_open[m_open.size() - 2].kind == '[') {
        // A bracket cannot close an object: an object in the list lost its closing brace, or,
        // when it holds no member, its opening brace was one too many.
        const Open &object = m_open.back();
        if (object.hasMembers || object.openerAt < 0) {
            closeMissing();
        } else {
            extra(object.openerAt, m_open[m_open.size() - 2].member);
            m_open.pop_back();
        }
    }
    Open &open = m_open.back();
    if (open.kind == '[') {
        closeAt(at);
    } else if (open.textsSinceColon && open.valueAt >= 0 && (open.textsLaidOut || open.textsAfterColon > 1)) {
        // The texts after the member's colon were the items of a list that lost its opening
        // bracket.
        missing('[', open.valueAt, open.name);
        open.textsSinceColon = false;
        open.expect = Expect::next;
        open.contentEnd = at + 1;
        open.lastClosed.reset();
    } else {
        extra(at, open.member);
    }
}

void BraceMender::onComma()
{
    if (m_open.empty())
        return;
    Open &open = m_open.back();
    if (open.kind == '{')
        open.expect = Expect::name;
    else
        open.afterItem = false;
}

void BraceMender::onColon(qsizetype at)
{
    if (m_open.empty())
        return;
    Open &open = m_open.back();
    if (open.kind == '{' && open.expect == Expect::colon) {
        open.expect = Expect::value;
        open.valueAt = nextOnLine(m_bytes, at + 1);
    }
}

void BraceMender::atEnd()
{
    // A text cut short stops at a byte the program wrote, and the program writes no empty line:
    // one after the last value shows that the text ran to its end, and only its closers are
    // missing.
    if (m_open.empty() || !m_lastEndsValue)
        return;
    const QByteArray rest = m_bytes.mid(m_lastEnd);
    // The program ends every member of the object but the last with a comma: a text that stops
    // after a whole member of the object itself, at the end of its line, lost no more than the
    // object's closing brace (its line deleted, say), or a cut took exactly that brace.
    const bool lastMemberEndsLine = m_open.size() == 1 && rest.contains('\n');
    if (rest.count('\n') < 2 && !lastMemberEndsLine)
        return;
    while (m_open.size() > 1)
        closeMissing();
    missing('}', m_open.back().contentEnd, std::nullopt);
    m_open.clear();
}

void BraceMender::closeByLayout(bool closer)
{
    // A line that stands no deeper than the line that opened a value is none of its members
    // (a member), nor its closer (a closer that stands less deep).
    while (m_open.size() > 1) {
        const Open &inner = m_open.back();
        if (!inner.laidOut() ||
            (closer ? m_lineIndent >= inner.openerIndent : m_lineIndent > inner.openerIndent))
            break;
        closeMissing();
    }
}

void BraceMender::reopenByLayout(bool closer)
{
    // A member that stands as deep as the members of the value closed before it, deeper than
    // those around it, belongs to that value; so does a closer that stands as deep as the line
    // that opened it. The brace or bracket that closed it was one too many.
    Open &open = m_open.back();
    if (!open.lastClosed)
        return;
    const Open &closed = *open.lastClosed;
    const bool belongs = closer ? m_lineIndent > open.openerIndent && m_lineIndent == closed.openerIndent &&
                                      (closed.laidOut() || !closed.hasMembers)
                                : open.laidOut() && m_lineIndent > open.memberIndent &&
                                      (closed.hasMembers ? m_lineIndent == closed.memberIndent
                                                         : m_lineIndent > closed.openerIndent);
    if (!belongs)
        return;
    extra(open.lastCloserAt, closed.member);
    Open reopened = closed;
    reopened.expect = Expect::next;
    open.lastClosed.reset();
    m_open.push_back(reopened);
}

BraceMender::Open BraceMender::close()
{
    Open inner = m_open.back();
    m_open.pop_back();
    if (!m_open.empty()) {
        Open &outer = m_open.back();
        outer.expect = Expect::next;
        outer.afterItem = true;
        outer.textsSinceColon = false;
        outer.lastClosed.reset();
    }
    return inner;
}

void BraceMender::closeMissing()
{
    const Open inner = close();
    missing(closerOf(inner.kind), inner.contentEnd, inner.member);
    Open &outer = m_open.back();
    outer.contentEnd = std::max(outer.contentEnd, inner.contentEnd);
}

void BraceMender::closeAt(qsizetype at)
{
    Open closed = close();
    if (m_open.empty()) {
        m_closedTop = std::move(closed);
        m_topCloserAt = at;
        return;
    }
    Open &outer = m_open.back();
    outer.lastClosed = std::make_shared<const Open>(std::move(closed));
    outer.lastCloserAt = at;
    outer.contentEnd = at + 1;
}

BraceMender::Open BraceMender::openedAt(qsizetype at) const
{
    Open value;
    value.kind = m_bytes.at(at);
    value.openerAt = at;
    value.openerIndent = m_lineIndent;
    value.contentEnd = at + 1;
    return value;
}

void BraceMender::reopenTop()
{
    extra(m_topCloserAt, std::nullopt);
    Open object = *m_closedTop;
    m_closedTop.reset();
    object.expect = Expect::next;
    object.lastClosed.reset();
    m_open.push_back(object);
}

void BraceMender::noteMember(Open &open, bool first) const
{
    if (open.hasMembers)
        return;
    open.hasMembers = true;
    open.memberIndent = first ? m_lineIndent : -1;
}

void BraceMender::missing(char brace, qsizetype at, const std::optional<QString> &member)
{
    JsonMistake mistake;
    mistake.kind = JsonMistake::Kind::missingBrace;
    mistake.at = at;
    mistake.brace = brace;
    mistake.member = member;
    m_mistakes.append(mistake);
}

void BraceMender::extra(qsizetype at, const std::optional<QString> &member)
{
    JsonMistake mistake;
    mistake.kind = JsonMistake::Kind::extraBrace;
    mistake.at = at;
    mistake.brace = m_bytes.at(at);
    mistake.member = member;
    m_mistakes.append(mistake);
}

QByteArray BraceMender::mended(MendedPositions &positions) const
{
    if (m_mistakes.isEmpty())
        return m_bytes;
    // A missing brace is put in before the byte where it belongs; one too many is taken out. A
    // brace put in where one is taken out goes before it.
    struct Edit
    {
        qsizetype at;
        bool inserts;
        char brace;
    };
    std::vector<Edit> edits;
    edits.reserve(m_mistakes.size());
    for (const JsonMistake &mistake : m_mistakes)
        edits.push_back({mistake.at, mistake.kind == JsonMistake::Kind::missingBrace, mistake.brace});
    std::stable_sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) {
        return a.at < b.at || (a.at == b.at && a.inserts && !b.inserts);
    });
    QByteArray mended;
    mended.reserve(m_bytes.size() + qsizetype(edits.size()));
    qsizetype from = 0;
    for (const Edit &edit : edits) {
        if (edit.at > from) {
            mended.append(m_bytes.constData() + from, edit.at - from);
            from = edit.at;
        }
        if (edit.inserts) {
            // The brace put in stands for the byte it goes before.
            mended.append(edit.brace);
            positions.step(mended.size(), from - mended.size());
        } else if (edit.at == from) {
            from = edit.at + 1;
            positions.step(mended.size(), from - mended.size());
        }
    }
    mended.append(m_bytes.constData() + from, m_bytes.size() - from);
    return mended;
}

// Whether the line from `at` holds quotes that do not pair up and ends in an opening brace or
// bracket: a quote at the name of the value it opens was doubled or left out.
bool quotesAmissBeforeValue(const QByteArray &bytes, qsizetype at)
{
    qsizetype end = at;
    qsizetype quotes = 0;
    for (; end < bytes.size() && !isLineEnd(bytes.at(end)); ++end) {
        if (bytes.at(end) == '\\')
            ++end;
        else if (bytes.at(end) == '"')
            ++quotes;
    }
    return quotes % 2 == 1 && endsOpening(bytes, at, std::min(end, bytes.size()));
}

// Reads the members of a text whose braces and brackets were mended, value by value: it puts
// punctuation right where the text leaves no doubt, reads around what cannot be read, and names
// each mistake at its byte of the mended text.
class MemberReader
{
public:
    explicit MemberReader(const QByteArray &bytes)
        : m_bytes(bytes)
    {}

    RecoveredObject read();
    bool endedEarly() const { return m_endedEarly; }

private:
    // Reads the members of an object whose opening brace was just read, into `into`; false when
    // one of them could not be read. `top`: the object itself, whose members are the settings.
    bool members(QJsonObject &into, bool top);
    // Reads the entries of the object or list whose `opening` brace or bracket was just read, up
    // to its closer, and the commas between them; `entry` reads one and says whether it could.
    // False when one of them could not be read (for a list: when the text ended first).
    template<typename Entry> bool entries(char opening, Entry entry);
    bool member(QJsonObject &into, bool top);
    std::optional<QJsonValue> value();
    std::optional<QJsonValue> list();
    std::optional<QJsonValue> text();
    std::optional<QJsonValue> word();
    // Past blanks, naming the comments among them.
    void skipBlank();
    // Past the rest of what could not be read: up to the next comma, closing brace or bracket or
    // line end that stands outside the values opened meanwhile.
    void skipRest();
    void note(JsonMistake::Kind kind, qsizetype at, JsonMistake::Loss loss, const QString &word = {});
    // What a value that cannot be read costs where it stands.
    JsonMistake::Loss lossOfValue() const;
    void lose(const QString &name, bool top);
    bool newlineBetween(qsizetype from, qsizetype to) const;

    // As deep as the strict reader goes.
    static constexpr size_t maxDepth = 1024;

    const QByteArray &m_bytes;
    qsizetype m_at = 0;
    // The objects and lists around the value being read, innermost last: '{' or '['.
    std::vector<char> m_enclosing;
    // The setting being read.
    std::optional<QString> m_member;
    RecoveredObject m_read;
    QStringList m_lost;
    QSet<QString> m_lostOnce;
    bool m_endedEarly = false;
};

RecoveredObject MemberReader::read()
{
    m_at = m_bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    skipBlank();
    if (m_at < m_bytes.size()) {
        if (m_bytes.at(m_at) == '{') {
            ++m_at;
            members(m_read.members, true);
            skipBlank();
            if (m_at < m_bytes.size()) {
                note(JsonMistake::Kind::textAfterEnd, m_at, JsonMistake::Loss::unnamedPart);
                m_read.lostUnnamed = true;
            }
        } else {
            note(JsonMistake::Kind::notAnObject, m_at, JsonMistake::Loss::unnamedPart);
            m_read.lostUnnamed = true;
        }
    }
    for (const QString &name : std::as_const(m_lost)) {
        if (!m_read.members.contains(name))
            m_read.lostNames.append(name);
    }
    return m_read;
}

template<typename Entry> bool MemberReader::entries(char opening, Entry entry)
{
    const char closing = closerOf(opening);
    m_enclosing.push_back(opening);
    bool whole = true;
    bool any = false;
    // The comma after the last entry, when one stands there (-1 when none does), and whether it
    // was named already.
    qsizetype comma = -1;
    bool commaNoted = false;
    // The last entry could not be read, so whether a comma ended it cannot be told.
    bool lastLost = false;
    qsizetype lastEnd = m_at;
    for (;;) {
        skipBlank();
        if (m_at >= m_bytes.size()) {
            m_endedEarly = true;
            whole = false;
            break;
        }
        const char c = m_bytes.at(m_at);
        if (c == closing) {
            if (comma >= 0 && !commaNoted)
                note(JsonMistake::Kind::trailingComma, comma, JsonMistake::Loss::nothing);
            ++m_at;
            break;
        }
        if (isClosing(c) || (opening == '[' && c == ':')) {
            note(c == ':' ? JsonMistake::Kind::unreadableLine : JsonMistake::Kind::extraBrace, m_at,
                 JsonMistake::Loss::nothing);
            ++m_at;
            continue;
        }
        if (c == ',') {
            commaNoted = comma >= 0 || !any;
            if (comma >= 0)
                note(JsonMistake::Kind::doubledComma, m_at, JsonMistake::Loss::nothing);
            else if (!any)
                note(JsonMistake::Kind::extraComma, m_at, JsonMistake::Loss::nothing);
            comma = m_at++;
            continue;
        }
        if (any && comma < 0 && !lastLost)
            note(newlineBetween(lastEnd, m_at) ? JsonMistake::Kind::missingCommaAtLineEnd
                                               : JsonMistake::Kind::missingComma,
                 lastEnd, JsonMistake::Loss::nothing);
        comma = -1;
        commaNoted = false;
        const bool read = entry();
        any = true;
        lastLost = !read;
        whole = whole && (read || opening == '[') && !m_endedEarly;
        lastEnd = m_at;
    }
    m_enclosing.pop_back();
    return whole;
}

bool MemberReader::members(QJsonObject &into, bool top)
{
    return entries('{', [&] { return member(into, top); });
}

bool MemberReader::member(QJsonObject &into, bool top)
{
    const qsizetype start = m_at;
    const char c = m_bytes.at(m_at);
    const auto unnamed = [&](JsonMistake::Kind kind) {
        note(kind, start, top ? JsonMistake::Loss::unnamedPart : lossOfValue());
        if (top)
            m_read.lostUnnamed = true;
        skipRest();
        return false;
    };
    if (quotesAmissBeforeValue(m_bytes, m_at)) {
        // What the value holds stays inside it, under a name that cannot be told.
        qsizetype opener = m_at;
        while (opener < m_bytes.size() && !isLineEnd(m_bytes.at(opener)))
            ++opener;
        while (!isOpening(m_bytes.at(opener - 1)))
            --opener;
        note(JsonMistake::Kind::strayQuote, start, top ? JsonMistake::Loss::unnamedPart : lossOfValue());
        if (top)
            m_read.lostUnnamed = true;
        m_at = opener - 1;
        skipRest();
        return false;
    }

    QString name;
    bool singleQuoted = false;
    if (c == '"') {
        bool closed = false;
        const qsizetype end = textEnd(m_bytes, m_at, closed);
        const std::optional<QString> read = closed ? textAt(m_bytes, m_at, end) : std::nullopt;
        m_at = end;
        if (!read)
            return unnamed(closed ? JsonMistake::Kind::unreadableText : JsonMistake::Kind::unclosedText);
        name = *read;
    } else if (isOpening(c)) {
        return unnamed(JsonMistake::Kind::missingName);
    } else if (!beginsValue(c)) {
        return unnamed(JsonMistake::Kind::unreadableLine);
    } else {
        // A name without quotes or in single quotes, when a colon follows it on its line.
        const qsizetype quoted = c == '\'' ? singleQuotedEnd(m_bytes, m_at) : m_at;
        qsizetype end = quoted;
        while (end < m_bytes.size() && !isLineEnd(m_bytes.at(end)) && !isPunctuation(m_bytes.at(end)))
            ++end;
        qsizetype wordEnd = end;
        while (wordEnd > m_at && isSpace(m_bytes.at(wordEnd - 1)))
            --wordEnd;
        if (end >= m_bytes.size() || m_bytes.at(end) != ':')
            return unnamed(JsonMistake::Kind::unreadableLine);
        singleQuoted = quoted != m_at && wordEnd == quoted;
        name = singleQuoted ? QString::fromUtf8(m_bytes.sliced(m_at + 1, quoted - m_at - 2))
                            : QString::fromUtf8(m_bytes.sliced(m_at, wordEnd - m_at));
        m_at = end;
    }

    const std::optional<QString> outer = m_member;
    if (top)
        m_member = name;
    const auto lost = [&] {
        m_member = outer;
        lose(name, top);
        return false;
    };
    const qsizetype afterName = m_at;
    if (c != '"')
        note(singleQuoted ? JsonMistake::Kind::singleQuotedName : JsonMistake::Kind::unquotedName, start,
             JsonMistake::Loss::nothing, top ? QString() : name);

    // The colon may stand on the next line; a value that follows the name on its own line shows
    // that only the colon is missing.
    const AfterName following = whatFollows(m_bytes, m_at);
    const bool colonMissing = following == AfterName::valueOnLine;
    if (following == AfterName::colon) {
        m_at = skipSpace(m_bytes, m_at) + 1;
    } else if (colonMissing) {
        m_at = nextOnLine(m_bytes, m_at);
    } else {
        if (pastBlanks(m_bytes, m_at) >= m_bytes.size()) {
            m_at = m_bytes.size();
            m_endedEarly = true;
        } else {
            note(JsonMistake::Kind::missingValue, start, top ? JsonMistake::Loss::value : lossOfValue(),
                 top ? QString() : name);
        }
        return lost();
    }
    skipBlank();
    if (m_at >= m_bytes.size()) {
        m_endedEarly = true;
        return lost();
    }
    if (!beginsValue(m_bytes.at(m_at))) {
        note(JsonMistake::Kind::missingValue, start, top ? JsonMistake::Loss::value : lossOfValue(),
             top ? QString() : name);
        return lost();
    }

    std::optional<QJsonValue> read;
    if (colonMissing) {
        // Only a value that reads whole shows that the colon was all that went missing; otherwise
        // the name itself is in doubt.
        const qsizetype before = m_read.mistakes.size();
        read = value();
        if (!read) {
            m_read.mistakes.resize(before);
            m_member = outer;
            return unnamed(JsonMistake::Kind::unreadableLine);
        }
        note(JsonMistake::Kind::missingColon, afterName, JsonMistake::Loss::nothing, top ? QString() : name);
    } else {
        read = value();
    }
    if (!read)
        return lost();
    m_member = outer;
    into.insert(name, *read);
    return true;
}

std::optional<QJsonValue> MemberReader::value()
{
    const char c = m_bytes.at(m_at);
    if (m_enclosing.size() > maxDepth) {
        note(JsonMistake::Kind::unreadableLine, m_at, lossOfValue());
        skipRest();
        return std::nullopt;
    }
    if (c == '{') {
        ++m_at;
        QJsonObject object;
        if (!members(object, false))
            return std::nullopt;
        return object;
    }
    if (c == '[')
        return list();
    if (c == '"')
        return text();
    return word();
}

std::optional<QJsonValue> MemberReader::list()
{
    ++m_at;
    // An entry that cannot be read is left out, and the others stand; a list of which no entry
    // can be read is no list that was meant, and is lost as a whole.
    const qsizetype before = m_read.mistakes.size();
    const JsonMistake::Loss lossOfList = lossOfValue();
    QJsonArray read;
    bool lost = false;
    const bool whole = entries('[', [&] {
        std::optional<QJsonValue> entry = value();
        if (entry)
            read.append(*entry);
        lost = lost || !entry;
        return entry.has_value();
    });
    if (!whole)
        return std::nullopt;
    if (lost && read.isEmpty()) {
        for (qsizetype i = before; i < m_read.mistakes.size(); ++i) {
            if (m_read.mistakes.at(i).loss == JsonMistake::Loss::entry)
                m_read.mistakes[i].loss = lossOfList;
        }
        return std::nullopt;
    }
    return read;
}

std::optional<QJsonValue> MemberReader::text()
{
    const qsizetype quote = m_at;
    bool closed = false;
    m_at = textEnd(m_bytes, quote, closed);
    if (!closed) {
        // A text that runs to the end of the file was cut there.
        if (m_at >= m_bytes.size())
            m_endedEarly = true;
        else
            note(JsonMistake::Kind::unclosedText, quote, lossOfValue());
        return std::nullopt;
    }
    if (std::optional<QString> read = textAt(m_bytes, quote, m_at))
        return QJsonValue(*read);
    note(JsonMistake::Kind::unreadableText, quote, lossOfValue());
    return std::nullopt;
}

std::optional<QJsonValue> MemberReader::word()
{
    const qsizetype start = m_at;
    if (const qsizetype quoted = singleQuotedEnd(m_bytes, start);
        m_bytes.at(start) == '\'' && quoted != start) {
        m_at = quoted;
        note(JsonMistake::Kind::singleQuotedText, start, lossOfValue(),
             QString::fromUtf8(m_bytes.sliced(start + 1, quoted - start - 2)));
        return std::nullopt;
    }
    qsizetype end = start;
    while (end < m_bytes.size() && !isLineEnd(m_bytes.at(end)) && !isPunctuation(m_bytes.at(end)) &&
           !(end > start && isSpace(m_bytes.at(end - 1)) && commentEnd(m_bytes, end) != end))
        ++end;
    qsizetype wordEnd = end;
    while (wordEnd > start && isSpace(m_bytes.at(wordEnd - 1)))
        --wordEnd;
    if (end < m_bytes.size() && m_bytes.at(end) == '"') {
        // A quote after the word, and nothing but a comma or closers after it on the line: the
        // word lost its opening quote.
        qsizetype after = end + 1;
        while (after < m_bytes.size() && (m_bytes.at(after) == ' ' || m_bytes.at(after) == '\t' ||
                                          m_bytes.at(after) == ',' || isClosing(m_bytes.at(after))))
            ++after;
        if (after >= m_bytes.size() || isLineEnd(m_bytes.at(after)))
            wordEnd = ++end;
    }
    m_at = end;
    const QByteArrayView token = QByteArrayView(m_bytes).sliced(start, wordEnd - start);
    const std::optional<QJsonValue> read = strictValue(token);
    // A number that runs to the end of the file may have been cut inside.
    if (wordEnd >= m_bytes.size() && !(read && (read->isBool() || read->isNull()))) {
        m_endedEarly = true;
        return std::nullopt;
    }
    if (read)
        return read;
    // True, FALSE or Null leave no doubt what was meant.
    const QByteArray small = token.toByteArray().toLower();
    if (small == "true" || small == "false" || small == "null") {
        note(JsonMistake::Kind::unknownWord, start, JsonMistake::Loss::nothing, QString::fromUtf8(token));
        return strictValue(small);
    }
    note(JsonMistake::Kind::unknownWord, start, lossOfValue(), QString::fromUtf8(token));
    return std::nullopt;
}

void MemberReader::skipBlank()
{
    for (;;) {
        m_at = skipSpace(m_bytes, m_at);
        const qsizetype end = commentEnd(m_bytes, m_at);
        if (end == m_at)
            return;
        note(JsonMistake::Kind::comment, m_at, JsonMistake::Loss::nothing);
        m_at = end;
    }
}

void MemberReader::skipRest()
{
    qsizetype depth = 0;
    while (m_at < m_bytes.size()) {
        const char c = m_bytes.at(m_at);
        if (depth == 0 && (c == ',' || isClosing(c) || isLineEnd(c)))
            return;
        if (const qsizetype end = c == '\'' ? singleQuotedEnd(m_bytes, m_at) : m_at; end != m_at) {
            m_at = end;
            continue;
        }
        if (c == '"') {
            bool closed = false;
            const qsizetype end = textEnd(m_bytes, m_at, closed);
            if (strayQuoteOpensValue(m_bytes, m_at, end, closed))
                ++depth;
            m_at = end;
            continue;
        }
        if (const qsizetype end = commentEnd(m_bytes, m_at); end != m_at) {
            m_at = end;
            continue;
        }
        if (isOpening(c))
            ++depth;
        else if (isClosing(c))
            --depth;
        ++m_at;
    }
}

void MemberReader::note(JsonMistake::Kind kind, qsizetype at, JsonMistake::Loss loss, const QString &word)
{
    JsonMistake mistake;
    mistake.kind = kind;
    mistake.at = at;
    if (kind == JsonMistake::Kind::extraBrace)
        mistake.brace = m_bytes.at(at);
    mistake.member = m_member;
    mistake.word = word;
    mistake.loss = loss;
    m_read.mistakes.append(mistake);
}

JsonMistake::Loss MemberReader::lossOfValue() const
{
    // The object itself is first; a list around the value loses only the entry the value is in.
    for (size_t i = m_enclosing.size(); i-- > 1;) {
        if (m_enclosing[i] == '[')
            return JsonMistake::Loss::entry;
    }
    return JsonMistake::Loss::value;
}

void MemberReader::lose(const QString &name, bool top)
{
    if (!top || m_lostOnce.contains(name))
        return;
    m_lostOnce.insert(name);
    m_lost.append(name);
}

bool MemberReader::newlineBetween(qsizetype from, qsizetype to) const
{
    return QByteArrayView(m_bytes).sliced(from, to - from).contains('\n');
}

// The line each byte stands on, counted from 1.
class Lines
{
public:
    explicit Lines(const QByteArray &bytes)
    {
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            if (bytes.at(i) == '\n')
                m_ends.push_back(i);
        }
    }

    qsizetype lineOf(qsizetype at) const
    {
        return qsizetype(std::lower_bound(m_ends.begin(), m_ends.end(), at) - m_ends.begin()) + 1;
    }

private:
    std::vector<qsizetype> m_ends;
};

QString translated(const char *text)
{
    return QCoreApplication::translate("JsonMistake", text);
}

QString braceText(const JsonMistake &mistake, const std::optional<QString> &member)
{
    const bool brace = mistake.brace == '{' || mistake.brace == '}';
    const bool opening = mistake.brace == '{' || mistake.brace == '[';
    const QString line = QString::number(mistake.line);
    if (mistake.kind == JsonMistake::Kind::extraBrace) {
        const char *text = brace ? (opening ? "on line %1, there is an opening brace too many"
                                            : "on line %1, there is a closing brace too many")
                                 : (opening ? "on line %1, there is an opening bracket too many"
                                            : "on line %1, there is a closing bracket too many");
        return translated(text).arg(line);
    }
    if (!member) {
        const char *text = brace ? (opening ? "on line %1, the opening brace of the settings is missing"
                                            : "on line %1, the closing brace of the settings is missing")
                                 : (opening ? "on line %1, an opening bracket is missing"
                                            : "on line %1, a closing bracket is missing");
        return translated(text).arg(line);
    }
    const char *text = brace ? (opening ? "on line %1, the opening brace of the setting for %2 is missing"
                                        : "on line %1, the closing brace of the setting for %2 is missing")
                             : (opening ? "on line %1, the opening bracket of the setting for %2 is missing"
                                        : "on line %1, the closing bracket of the setting for %2 is missing");
    return translated(text).arg(line, *member);
}

// A word of the file, short enough for a sentence.
QString excerpt(const QString &word)
{
    constexpr qsizetype longest = 40;
    return word.size() <= longest ? word : word.left(longest - 1) + u'\u2026';
}

QString wordText(const JsonMistake &mistake)
{
    const QString line = QString::number(mistake.line);
    const QString word = excerpt(mistake.word);
    const QString small = mistake.word.toLower();
    if (small != mistake.word && (small == u"true" || small == u"false" || small == u"null"))
        return translated("on line %1, \u201C%2\u201D must be written in small letters, as \u201C%3\u201D")
            .arg(line, word, small);
    const char first = mistake.word.isEmpty() ? '\0' : char(mistake.word.at(0).unicode());
    // Single quotes that do not pair up on the line.
    if (first == '\'' || mistake.word.endsWith(u'\''))
        return translated("on line %1, \u201C%2\u201D needs double quotes around it").arg(line, word);
    if ((first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.')
        return translated("on line %1, \u201C%2\u201D is no number Quillmarten can read").arg(line, word);
    return translated("on line %1, \u201C%2\u201D needs quotes around it").arg(line, word);
}

} // namespace

QString jsonMistakeText(const JsonMistake &mistake, QString (*memberInWords)(const QString &))
{
    using Kind = JsonMistake::Kind;
    const std::optional<QString> member =
        mistake.member ? std::optional(memberInWords(*mistake.member)) : std::nullopt;
    const QString line = QString::number(mistake.line);
    // A name inside a setting's value, as the file has it.
    const QString inner = excerpt(mistake.word);
    switch (mistake.kind) {
    case Kind::missingBrace:
    case Kind::extraBrace:
        return braceText(mistake, member);
    case Kind::missingCommaAtLineEnd:
        return translated("at the end of line %1, a comma is missing").arg(line);
    case Kind::missingComma:
        return translated("on line %1, a comma is missing between two values").arg(line);
    case Kind::trailingComma:
        if (member)
            return translated("on line %1, there is a comma after the last entry of the setting for %2, "
                              "where none belongs")
                .arg(line, *member);
        return translated("on line %1, there is a comma after the last setting, where none belongs")
            .arg(line);
    case Kind::extraComma:
        return translated("on line %1, there is a comma before the first entry, where none belongs")
            .arg(line);
    case Kind::doubledComma:
        return translated("on line %1, there are two commas in a row").arg(line);
    case Kind::missingColon:
        if (!member)
            return translated("on line %1, a colon is missing after a name").arg(line);
        if (!mistake.word.isEmpty())
            return translated("on line %1, a colon is missing after \u201C%2\u201D in the setting for %3")
                .arg(line, inner, *member);
        return translated("on line %1, a colon is missing after the name of the setting for %2")
            .arg(line, *member);
    case Kind::unquotedName:
        if (member && mistake.word.isEmpty())
            return translated("on line %1, the name of the setting for %2 has no quotes around it")
                .arg(line, *member);
        return translated("on line %1, the name \u201C%2\u201D has no quotes around it").arg(line, inner);
    case Kind::singleQuotedName:
        if (member && mistake.word.isEmpty())
            return translated("on line %1, the name of the setting for %2 is written in single quotes, where "
                              "double quotes belong")
                .arg(line, *member);
        return translated(
                   "on line %1, the name \u201C%2\u201D is written in single quotes, where double quotes "
                   "belong")
            .arg(line, inner);
    case Kind::singleQuotedText:
        return translated(
                   "on line %1, \u201C%2\u201D is written in single quotes, where double quotes belong")
            .arg(line, inner);
    case Kind::unknownWord:
        return wordText(mistake);
    case Kind::unclosedText:
        return translated("on line %1, the closing quote of a text is missing").arg(line);
    case Kind::unreadableText:
        return translated("on line %1, a text holds a backslash or bytes that are no letters").arg(line);
    case Kind::strayQuote:
        return translated("on line %1, the quotes around a name don't pair up").arg(line);
    case Kind::unreadableLine:
        return translated("on line %1, Quillmarten couldn't make out a setting").arg(line);
    case Kind::missingName:
        return translated("on line %1, a value stands without a name").arg(line);
    case Kind::missingValue:
        if (member && mistake.word.isEmpty())
            return translated("on line %1, the setting for %2 has no value").arg(line, *member);
        return translated("on line %1, \u201C%2\u201D has no value").arg(line, inner);
    case Kind::comment:
        return translated("on line %1, there is a comment, which the file's format doesn't allow").arg(line);
    case Kind::textAfterEnd:
        return translated("on line %1, something follows the closing brace of the settings").arg(line);
    case Kind::notAnObject:
        return translated("the file doesn't hold settings as Quillmarten writes them, from line %1 on")
            .arg(line);
    case Kind::endsEarly:
        return translated("the file ends in the middle of line %1: it was cut short, and whatever came "
                          "after is lost")
            .arg(line);
    }
    return {};
}

RecoveredObject readObjectForgiving(const QByteArray &bytes)
{
    const BraceMender mender(bytes);
    MendedPositions positions;
    const QByteArray mended = mender.mended(positions);
    MemberReader reader(mended);
    RecoveredObject recovered = reader.read();
    for (JsonMistake &mistake : recovered.mistakes) {
        mistake.at = positions.original(mistake.at);
        // A closer the mending put in that still stands amiss is no brace of the text's own.
        if (mistake.kind == JsonMistake::Kind::extraBrace &&
            (mistake.at >= bytes.size() || bytes.at(mistake.at) != mistake.brace)) {
            mistake.kind = JsonMistake::Kind::unreadableLine;
            mistake.brace = 0;
        }
    }
    recovered.mistakes.append(mender.mistakes());
    if (reader.endedEarly()) {
        recovered.endsEarlyAt = bytes.size();
        JsonMistake cut;
        cut.kind = JsonMistake::Kind::endsEarly;
        // On the line of its last byte.
        cut.at = bytes.size() - 1;
        cut.loss = JsonMistake::Loss::unnamedPart;
        recovered.mistakes.append(cut);
    }
    if (recovered.mistakes.isEmpty()) {
        // Whatever the strict reader still stumbles on is named at its line, never in its words.
        QJsonParseError error;
        QJsonDocument::fromJson(bytes, &error);
        if (error.error != QJsonParseError::NoError && !bytes.trimmed().isEmpty()) {
            JsonMistake unread;
            unread.kind = JsonMistake::Kind::unreadableLine;
            unread.at = std::clamp<qsizetype>(error.offset, 0, bytes.size() - 1);
            recovered.mistakes.append(unread);
        }
    }
    sortByPlace(recovered.mistakes);
    const Lines lines(bytes);
    for (JsonMistake &mistake : recovered.mistakes)
        mistake.line = lines.lineOf(mistake.at);
    return recovered;
}

} // namespace Quillmarten
