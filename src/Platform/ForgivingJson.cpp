#include "Platform/ForgivingJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <optional>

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
    const QJsonDocument name = QJsonDocument::fromJson('[' + piece.mid(quote, end - quote) + ']');
    if (!name.isArray() || !name.array().first().isString())
        return std::nullopt;
    return name.array().first().toString();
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

// Whether the line from `from` to `end` ends in an opening brace or bracket.
bool endsOpening(const QByteArray &bytes, qsizetype from, qsizetype end)
{
    while (end > from && isSpace(bytes.at(end - 1)))
        --end;
    return end > from && isOpening(bytes.at(end - 1));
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

} // namespace

RecoveredObject readObjectForgiving(const QByteArray &bytes)
{
    RecoveredObject recovered;
    qsizetype open = 0;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        open = 3;
    open = skipSpace(bytes, open);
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
            // A text that runs to the end of a line ending in a brace or bracket is no text: its
            // quote was a stray one at a name (doubled, or the other of its pair left out), and the
            // line opens the name's value. The members inside it must stay inside.
            if (!closed && endsOpening(bytes, i + 1, end)) {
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

} // namespace Quillmarten
