#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Quillmarten {

// One mistake of a hand-edited JSON text, as the person who made it would see it in an editor:
// what is amiss, on which line, in which setting, and what reading around it cost.
struct JsonMistake
{
    enum class Kind
    {
        // A brace or bracket the text lacks (at: where it belongs), or has one too many of (at:
        // where it stands); `brace` says which.
        missingBrace,
        extraBrace,
        // No comma between two values: at the end of the first value's line, or on one line.
        missingCommaAtLineEnd,
        missingComma,
        // A comma after the last value.
        trailingComma,
        // A comma before the first value.
        extraComma,
        // A comma right after another.
        doubledComma,
        // A name with no colon after it.
        missingColon,
        // A name without quotes around it.
        unquotedName,
        // A name in single quotes, where double quotes belong; read as the name, it costs nothing.
        // `word` holds the name inside a setting, as unquotedName does.
        singleQuotedName,
        // A text in single quotes, where double quotes belong, such as '/Volumes/Apps': `word`
        // holds what stands between them. Left out, as a word that is no value is.
        singleQuotedText,
        // A word that is no value: `word` holds it, such as "info" or "/Volumes/Apps"; "True", read
        // as true, costs nothing.
        unknownWord,
        // A text whose closing quote is missing: it ends with its line.
        unclosedText,
        // A text holding bytes or escapes that are no text.
        unreadableText,
        // Quotes at a name that do not pair up, on a line that opens the name's value.
        strayQuote,
        // A line that reads as no value, name or punctuation at all.
        unreadableLine,
        // A value where a name belongs.
        missingName,
        // A name and no value.
        missingValue,
        // "//" or "/*" comments, which JSON has none of.
        comment,
        // Something after the object's end.
        textAfterEnd,
        // The text holds no object: a list, another format, bytes that are no text.
        notAnObject,
        // The text stops inside a value: it was cut short, and whatever came after is gone.
        endsEarly,
    };

    // What reading around the mistake cost.
    enum class Loss
    {
        nothing,
        // One entry of the list `member` was left out; its other entries stand.
        entry,
        // The value of `member` could not be read.
        value,
        // A part of the text that no name can be given to.
        unnamedPart,
    };

    Kind kind = Kind::missingBrace;
    // The byte of the text it stands at, or where the missing character belongs.
    qsizetype at = 0;
    // The line an editor shows it on, counted from 1.
    qsizetype line = 1;
    // '{', '}', '[' or ']' for the brace kinds.
    char brace = 0;
    // The setting it is in, or whose value a brace opens or closes; none for the object's own
    // braces and for what stands outside any setting.
    std::optional<QString> member;
    // The word that is no value (unknownWord), or the name (unquotedName), as the text has it.
    QString word;
    Loss loss = Loss::nothing;

    bool operator==(const JsonMistake &) const = default;
};

// The mistake in words, such as "on line 12, the closing brace of the setting for the main
// window's position and size is missing", with the setting it belongs to as `memberInWords` names
// it (a noun such as "the Focus version", or a clause such as "whether to check for app updates":
// each sentence names it as "the setting for" those words). Starts in lower case, without a full
// stop.
QString jsonMistakeText(const JsonMistake &mistake, QString (*memberInWords)(const QString &));

// What can still be read of a JSON object that someone edited by hand and got wrong.
struct RecoveredObject
{
    QJsonObject members;
    // Members that could not be read, by name, in the order met, each once; a name that some
    // other member of that name gave a value to is not among them.
    QStringList lostNames;
    // Some part of the text could not be read even for a name.
    bool lostUnnamed = false;
    // The text ends before the object closes, at this byte (its size): it was cut short, and
    // whatever came after is gone.
    std::optional<qsizetype> endsEarlyAt;
    // Every mistake, in the order of the text. The members were read as though each was mended
    // where its kind allows; the others cost what their `loss` says.
    QList<JsonMistake> mistakes;
};

// Reads `bytes` as one JSON object, forgiving the mistakes of hand editing, and names each one.
//
// Punctuation is put right where the text leaves no doubt: a comma too many, two in a row or one
// left out, a missing colon, a name without quotes, a comment. A brace or bracket left out or put
// in once too often is mended where the text shows where it belongs: a name where a value's
// members would stand opens an object that lost its opening brace; a name inside a list ends the
// list; the closing bracket of a list that holds only texts shows where the list began; a text
// that stops after a whole member of the object, at the end of its line, lost only its closing
// brace; and where one brace or bracket too many or too few leaves them unbalanced, the
// indentation of the lines shows which member each line belongs to, as the program lays them
// out.
//
// True, False and Null are read as meant. A value that cannot be read (a word such as yes, a text
// without its closing quote) is left out: an entry of a list on its own, so that the others stand; a member
// by its name; an object whole when one of its members cannot be read. Values are read as the strict reader
// reads them, and of members with the same name the last that reads counts. A document that is no object
// gives no member. Takes time in proportion to the size of `bytes`; never fails.
RecoveredObject readObjectForgiving(const QByteArray &bytes);

} // namespace Quillmarten
