#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace Quillmarten {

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
};

// Reads `bytes` as one JSON object, forgiving the mistakes of hand editing: a comma before a
// closing bracket or brace, a missing comma between members, a text left without its closing
// quote (it ends with its line), a stray or missing quote at a name whose line opens a nested
// object or list (the members inside stay inside), a member whose value cannot be read (it is left
// out, by name), text after the object's end. Members nested in a value never count as the
// object's own. Each member goes to the strict reader on its own, so a member that
// reads gives what the strict reader would make of it, and of members with the same name the
// last that reads counts. A document that is no object gives no member. Takes time in proportion
// to the size of `bytes`; never fails.
RecoveredObject readObjectForgiving(const QByteArray &bytes);

} // namespace Quillmarten
