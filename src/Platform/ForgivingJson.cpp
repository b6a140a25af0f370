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

qsizetype skipSpace(const QByteArray &bytes, qsizetype from)
{
    while (from < bytes.size() && isSpace(bytes.at(from)))
        ++from;
    return from;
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

// `piece` without the commas that come right before a closing bracket or brace.
QByteArray withoutTrailingCommas(const QByteArray &piece)
{
    QByteArray kept;
    kept.reserve(piece.size());
    for (qsizetype i = 0; i < piece.size();) {
        const char c = piece.at(i);
        if (c == '"') {
            bool closed = false;
            const qsizetype end = textEnd(piece, i, closed);
            kept.append(piece.constData() + i, end - i);
            i = end;
            continue;
        }
        if (c == ',') {
            const qsizetype next = skipSpace(piece, i + 1);
            if (next < piece.size() && (piece.at(next) == ']' || piece.at(next) == '}')) {
                ++i;
                continue;
            }
        }
        kept.append(c);
        ++i;
    }
    return kept;
}

std::optional<QJsonObject> readMember(const QByteArray &piece)
{
    const auto read = [](const QByteArray &text) -> std::optional<QJsonObject> {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson('{' + text + '}', &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return std::nullopt;
        return document.object();
    };
    if (std::optional<QJsonObject> member = read(piece))
        return member;
    const QByteArray mended = withoutTrailingCommas(piece);
    if (mended.size() == piece.size())
        return std::nullopt;
    return read(mended);
}

// The text whose quotes stand at `quote` and one before `end`, when it reads.
std::optional<QString> textAt(const QByteArray &bytes, qsizetype quote, qsizetype end)
{
    const QJsonDocument text = QJsonDocument::fromJson('[' + bytes.mid(quote, end - quote) + ']');
    if (!text.isArray() || !text.array().first().isString())
        return std::nullopt;
    return text.array().first().toString();
}

// The name a member that cannot be read begins with, when that much of it can be read.
std::optional<QString> nameOf(const QByteArray &piece)
{
    const qsizetype quote = skipSpace(piece, 0);
    if (quote >= piece.size() || piece.at(quote) != '"')
        return std::nullopt;
    bool closed = false;
    const qsizetype end = textEnd(piece, quote, closed);
    const qsizetype colon = skipSpace(piece, end);
    if (!closed || colon >= piece.size() || piece.at(colon) != ':')
        return std::nullopt;
    return textAt(piece, quote, end);
}

// Whether the text that opens at `quote` names a member: its quote closes and a colon follows.
bool startsMember(const QByteArray &bytes, qsizetype quote)
{
    bool closed = false;
    const qsizetype colon = skipSpace(bytes, textEnd(bytes, quote, closed));
    return closed && colon < bytes.size() && bytes.at(colon) == ':';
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

// Where the object begins: past a byte order mark and blanks.
qsizetype objectStart(const QByteArray &bytes)
{
    return skipSpace(bytes, bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0);
}

// The objects and lists open around the reading position, innermost last.
class Nesting
{
public:
    bool atTop() const { return m_open.isEmpty(); }

    void open(char c)
    {
        m_open.append(c);
        ++count(c);
    }

    // Closes the innermost value of the kind `c` closes, with whatever was left open inside it;
    // false when no value of that kind is open.
    bool close(char c)
    {
        const char opening = c == '}' ? '{' : '[';
        if (count(opening) == 0)
            return false;
        for (;;) {
            const char innermost = m_open.back();
            m_open.chop(1);
            --count(innermost);
            if (innermost == opening)
                return true;
        }
    }

    // Forgets whatever was left open.
    void clear()
    {
        m_open.clear();
        m_objects = m_lists = 0;
    }

private:
    qsizetype &count(char opening) { return opening == '{' ? m_objects : m_lists; }

    QByteArray m_open;
    qsizetype m_objects = 0;
    qsizetype m_lists = 0;
};

char closerOf(char opening)
{
    return opening == '{' ? '}' : ']';
}

// Whether every brace and bracket outside the texts has its partner, counted as the members are
// read.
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

// Finds the braces and brackets a text lacks or has one too many of, from what stands around
// them, and gives the text with each of them mended. What cannot be told apart from a text cut
// short is left alone: a text that stops inside a value may have held anything after it.
class BraceMender
{
public:
    explicit BraceMender(const QByteArray &bytes);

    // The text with every mistake mended: missing braces put in, braces too many taken out.
    QByteArray mended() const;
    const QList<BraceMistake> &mistakes() const { return m_mistakes; }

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
    void onName(qsizetype quote, qsizetype end, bool first);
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
    QList<BraceMistake> m_mistakes;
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
    } else if (bytes.at(open) == '"' && startsMember(bytes, open)) {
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
    std::stable_sort(m_mistakes.begin(), m_mistakes.end(),
                     [](const BraceMistake &a, const BraceMistake &b) { return a.at < b.at; });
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
            } else if (closed && startsMember(m_bytes, i)) {
                onName(i, end, first);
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
            while (end < m_bytes.size() && !isSpace(m_bytes.at(end)) && !isPunctuation(m_bytes.at(end)))
                ++end;
            onValue(end, false, first);
        }
        m_lastEnd = end;
        i = end;
    }
}

void BraceMender::onName(qsizetype quote, qsizetype end, bool first)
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
    open->name = textAt(m_bytes, quote, end);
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
        open.valueAt = at + 1;
        while (open.valueAt < m_bytes.size() &&
               (m_bytes.at(open.valueAt) == ' ' || m_bytes.at(open.valueAt) == '\t'))
            ++open.valueAt;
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
    if (rest.count('\n') < 2)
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
    m_mistakes.append({BraceMistake::Kind::missing, brace, at, member});
}

void BraceMender::extra(qsizetype at, const std::optional<QString> &member)
{
    m_mistakes.append({BraceMistake::Kind::extra, m_bytes.at(at), at, member});
}

QByteArray BraceMender::mended() const
{
    if (m_mistakes.isEmpty())
        return m_bytes;
    // A missing brace is put in before the byte where it belongs; one too many is taken out. A
    // brace put in where one is taken out goes before it.
    QList<BraceMistake> edits = m_mistakes;
    const auto inserts = [](const BraceMistake &edit) { return edit.kind == BraceMistake::Kind::missing; };
    std::stable_sort(edits.begin(), edits.end(), [&](const BraceMistake &a, const BraceMistake &b) {
        return a.at < b.at || (a.at == b.at && inserts(a) && !inserts(b));
    });
    QByteArray mended;
    mended.reserve(m_bytes.size() + edits.size());
    qsizetype from = 0;
    for (const BraceMistake &edit : std::as_const(edits)) {
        if (edit.at > from) {
            mended.append(m_bytes.constData() + from, edit.at - from);
            from = edit.at;
        }
        if (inserts(edit))
            mended.append(edit.brace);
        else if (edit.at == from)
            from = edit.at + 1;
    }
    mended.append(m_bytes.constData() + from, m_bytes.size() - from);
    return mended;
}

RecoveredObject readMembers(const QByteArray &bytes)
{
    RecoveredObject recovered;
    const qsizetype open = objectStart(bytes);
    if (open >= bytes.size())
        return recovered;
    if (bytes.at(open) != '{') {
        recovered.lostUnnamed = true;
        return recovered;
    }

    QStringList lost;
    QSet<QString> lostOnce;
    qsizetype pieceStart = open + 1;
    bool pieceHasText = false;
    const auto endPiece = [&](qsizetype end, qsizetype nextStart) {
        if (pieceHasText) {
            const QByteArray piece = bytes.mid(pieceStart, end - pieceStart);
            if (const std::optional<QJsonObject> member = readMember(piece)) {
                for (auto it = member->constBegin(); it != member->constEnd(); ++it)
                    recovered.members.insert(it.key(), it.value());
            } else if (const std::optional<QString> name = nameOf(piece)) {
                if (!lostOnce.contains(*name)) {
                    lostOnce.insert(*name);
                    lost.append(*name);
                }
            } else {
                recovered.lostUnnamed = true;
            }
        }
        pieceStart = nextStart;
        pieceHasText = false;
    };

    // Members are cut apart at the commas between them, and where a name follows a value with
    // no comma between; a closing brace at the object's own level ends a member too, so that
    // members after one brace too many are still read.
    Nesting nesting;
    // Whether the object still waits for its closing brace: a file that ends then was cut short.
    bool objectOpen = true;
    for (qsizetype i = open + 1; i < bytes.size();) {
        const char c = bytes.at(i);
        if (c == '"') {
            if (nesting.atTop() && startsMember(bytes, i)) {
                if (pieceHasText)
                    endPiece(i, i);
                objectOpen = true;
            }
            bool closed = false;
            const qsizetype end = textEnd(bytes, i, closed);
            // The members inside a value opened after a stray quote must stay inside.
            if (strayQuoteOpensValue(bytes, i, end, closed)) {
                for (qsizetype j = i + 1; j < end; ++j) {
                    if (isOpening(bytes.at(j)))
                        nesting.open(bytes.at(j));
                    else if (isClosing(bytes.at(j)))
                        nesting.close(bytes.at(j));
                }
            }
            i = end;
            pieceHasText = true;
            continue;
        }
        if (isOpening(c)) {
            nesting.open(c);
        } else if (c == '}' && !nesting.close(c)) {
            // The object's own closing brace; a list left open inside it ends with it.
            nesting.clear();
            endPiece(i, i + 1);
            objectOpen = false;
            ++i;
            continue;
        } else if (c == ']') {
            nesting.close(c);
        } else if (c == ',' && nesting.atTop()) {
            endPiece(i, i + 1);
            ++i;
            continue;
        }
        if (!isSpace(c))
            pieceHasText = true;
        ++i;
    }
    endPiece(bytes.size(), bytes.size());
    if (objectOpen)
        recovered.endsEarlyAt = bytes.size();

    for (const QString &name : std::as_const(lost)) {
        if (!recovered.members.contains(name))
            recovered.lostNames.append(name);
    }
    return recovered;
}

} // namespace

QString braceMistakeText(const BraceMistake &mistake, QString (*memberInWords)(const QString &))
{
    const auto translated = [](const char *text) {
        return QCoreApplication::translate("BraceMistake", text);
    };
    const bool brace = mistake.brace == '{' || mistake.brace == '}';
    const bool opening = mistake.brace == '{' || mistake.brace == '[';
    const QString at = QString::number(mistake.at);
    if (mistake.kind == BraceMistake::Kind::extra) {
        const char *text = brace ? (opening ? "there is an opening brace too many at byte %1"
                                            : "there is a closing brace too many at byte %1")
                                 : (opening ? "there is an opening bracket too many at byte %1"
                                            : "there is a closing bracket too many at byte %1");
        return translated(text).arg(at);
    }
    if (!mistake.member) {
        const char *text = brace ? (opening ? "an opening brace is missing at byte %1"
                                            : "a closing brace is missing at byte %1")
                                 : (opening ? "an opening bracket is missing at byte %1"
                                            : "a closing bracket is missing at byte %1");
        return translated(text).arg(at);
    }
    const char *text = brace ? (opening ? "the opening brace of %1 is missing at byte %2"
                                        : "the closing brace of %1 is missing at byte %2")
                             : (opening ? "the opening bracket of %1 is missing at byte %2"
                                        : "the closing bracket of %1 is missing at byte %2");
    return translated(text).arg(memberInWords(*mistake.member), at);
}

RecoveredObject readObjectForgiving(const QByteArray &bytes)
{
    const BraceMender mender(bytes);
    RecoveredObject recovered = readMembers(mender.mended());
    // The mended text differs in size; what the file lacks after its end is counted in its own.
    if (recovered.endsEarlyAt)
        recovered.endsEarlyAt = bytes.size();
    recovered.braceMistakes = mender.mistakes();
    return recovered;
}

} // namespace Quillmarten
