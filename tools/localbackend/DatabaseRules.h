#pragma once

#include "localbackend/DatabaseTree.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace Quillmarten::LocalBackend {

// The database rules document ({"rules": {...}}) in the hosted database's form. The local backend
// takes from it the ".indexOn" entries: a query ordered by a child (or by "$value") is served
// only where the rules index it, as the hosted database does. Access stays the backend's own
// (see the README), which the project's rules file states in ".read" and ".write".
class DatabaseRules
{
public:
    // No rules: no index anywhere.
    DatabaseRules() = default;

    // Fails with a reason when the document is not a rules document.
    static std::variant<DatabaseRules, QString> parse(const QJsonObject &document);

    // The hosted database's refusal of a query at `path` ordered by `orderBy` ("$priority",
    // "$key", "$value" or a child path), or none when the rules allow it.
    std::optional<DatabaseError> checkQuery(const QStringList &path, const QString &orderBy) const;

private:
    QJsonObject m_root;
};

} // namespace Quillmarten::LocalBackend
