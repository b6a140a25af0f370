#pragma once

#include "localbackend/DatabaseTree.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>

namespace Quillmarten::LocalBackend {

// The database rules document ({"rules": {...}}) in the hosted database's form, enforced as the
// hosted database enforces it:
// - a read is allowed when a ".read" rule at its path or above it allows it;
// - a write is allowed when a ".write" rule at its path or above it allows it, and every
//   ".validate" rule at, above and below its path allows the value written there (where the new
//   value is not null); a multi-path update is allowed only when every one of its paths is;
// - a query ordered by a child (or by "$value") is served only where ".indexOn" names it.
// "$name" keys match any key that no named sibling matches and bind "$name" in expressions.
class DatabaseRules
{
public:
    // No rules: nothing may be read or written, and there is no index.
    DatabaseRules();
    ~DatabaseRules();
    DatabaseRules(DatabaseRules &&) noexcept;
    DatabaseRules &operator=(DatabaseRules &&) noexcept;

    // Fails with a reason when the document is not a rules document, naming the place of a rule
    // that is no expression.
    static std::variant<DatabaseRules, QString> parse(const QJsonObject &document);

    // The hosted database's refusal of a query at `path` ordered by `orderBy` ("$priority",
    // "$key", "$value" or a child path), or none when the rules allow it.
    std::optional<DatabaseError> checkQuery(const QStringList &path, const QString &orderBy) const;

    // Whether `uid` (none: signed out) may read `path` of `tree`.
    bool allowsRead(const QStringList &path, const std::optional<QString> &uid,
                    const DatabaseTree &tree) const;
    // Whether `uid` may apply the checked writes of one update to `tree`.
    bool allowsWrites(const DatabaseTree::Writes &writes, const std::optional<QString> &uid,
                      const DatabaseTree &tree) const;

    struct Node;

private:
    std::unique_ptr<const Node> m_access;
};

} // namespace Quillmarten::LocalBackend
