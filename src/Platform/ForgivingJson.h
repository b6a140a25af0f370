#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Quillmarten {

// A brace or bracket that a text lacks, or has one too many of, where the rest of the text shows
// which one it is.
struct BraceMistake
{
    enum class Kind
    {
        missing,
        extra,
    };

    Kind kind = Kind::missing;
    // '{', '}', '[' or ']'.
    char brace = '}';
    // The byte it stands at when it is one too many; the byte where it belongs when it is missing.
    qsizetype at = 0;
    // The member whose value it opens, closes or stands in; none for the object's own braces.
    std::optional<QString> member;

    bool operator==(const BraceMistake &) const = default;
};

// The mistake in words, such as "the closing brace of the main window's position and size is
// missing at byte 699", with the member it belongs to as `memberInWords` names it.
QString braceMistakeText(const BraceMistake &mistake, QString (*memberInWords)(const QString &));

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
    // The braces and brackets the text lacks or has too many of, in the order of the text. The
    // members were read as though they were mended.
    QList<BraceMistake> braceMistakes;
};

// Reads `bytes` as one JSON object, forgiving the mistakes of hand editing: a comma before a
// closing bracket or brace, a missing comma between members, a text left without its closing
// quote (it ends with its line), a stray or missing quote at a name whose line opens a nested
// object or list (the members inside stay inside), a member whose value cannot be read (it is left
// out, by name), text after the object's end. A brace or bracket left out or put in once too
// often is mended where the text shows where it belongs: a name where a value's members would
// stand opens an object that lost its opening brace; a name inside a list ends the list; the
// closing bracket of a list that holds only texts shows where the list began; and where one
// brace or bracket too many or too few leaves them unbalanced, the indentation of the lines
// shows which member each line belongs to, as the program lays them out. Members nested in a
// value never count as the object's own. Each member goes to the strict reader on its own, so
// a member that reads gives what the strict reader would make of it, and of members with the
// same name the last that reads counts. A document that is no object gives no member. Takes
// time in proportion to the size of `bytes`; never fails.
RecoveredObject readObjectForgiving(const QByteArray &bytes);

} // namespace Quillmarten
