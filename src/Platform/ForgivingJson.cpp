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
    qsizetype depth = 0;
    for (qsizetype i = open + 1; i < bytes.size();) {
        const char c = bytes.at(i);
        if (c == '"') {
            if (depth == 0 && pieceHasText && startsMember(bytes, i))
                endPiece(i, i);
            bool closed = false;
            i = textEnd(bytes, i, closed);
            pieceHasText = true;
            continue;
        }
        if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        } else if ((c == ',' || c == '}') && depth == 0) {
            endPiece(i, i + 1);
            ++i;
            continue;
        }
        if (!isSpace(c))
            pieceHasText = true;
        ++i;
    }
    endPiece(bytes.size(), bytes.size());

    for (const QString &name : std::as_const(lost)) {
        if (!recovered.members.contains(name))
            recovered.lostNames.append(name);
    }
    return recovered;
}

} // namespace Quillmarten
