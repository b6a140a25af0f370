#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace Quillmarten::LocalBackend {

// A refusal in the shape the hosted database's REST form answers with: an HTTP status and
// the text of its {"error": ...} body.
struct DatabaseError
{
    int status = 400;
    QString message;

    bool operator==(const DatabaseError &) const = default;
};

// The JSON tree of the realtime database, with node priorities. Values are kept the way the
// hosted service keeps them: no empty objects, no nulls, lists stored as objects keyed
// "0", "1", ... and read back as lists when their keys look like one.
class DatabaseTree
{
public:
    struct Node;
    using Children = std::map<QString, std::unique_ptr<Node>>;

    // A node either holds a leaf value (bool, number, text) or children, never both.
    struct Node
    {
        QJsonValue leaf;
        Children children;
        QJsonValue priority; // null: none; otherwise a number or a text
    };

    struct Query
    {
        QString orderBy; // "$priority", "$key", "$value" or a child path
        std::optional<QJsonValue> equalTo;
        std::optional<qint64> limitToFirst;
        std::optional<qint64> limitToLast;
    };

    // One entry of a multi-path update, checked and ready to be applied; a null node removes.
    struct Write
    {
        QStringList path;
        std::unique_ptr<Node> node;
    };
    using Writes = std::vector<Write>;

    DatabaseTree();
    ~DatabaseTree();
    DatabaseTree(const DatabaseTree &) = delete;
    DatabaseTree &operator=(const DatabaseTree &) = delete;

    // Replaces the whole tree with the given value (null empties it).
    std::optional<DatabaseError> reset(const QJsonValue &root);

    // Splits a slash-separated path into keys; empty segments are skipped. Fails when a key
    // holds a character the service does not accept.
    static std::variant<QStringList, DatabaseError> parsePath(QStringView path);
    static bool isValidKey(QStringView key);

    // The value at the path, or null when no node is there. With `export`, priorities are
    // included as ".priority" keys (and leaves with a priority as {".value", ".priority"}).
    QJsonValue read(const QStringList &path, bool exportFormat = false) const;

    // The children of the node at the path that the query selects, as one object.
    QJsonObject query(const QStringList &path, const Query &query, bool exportFormat = false) const;

    // Checks every entry of a multi-path update below `base` and resolves server values
    // against the current tree. Nothing is changed; either all entries pass or none is kept.
    std::variant<Writes, DatabaseError> prepareUpdate(const QStringList &base,
                                                      const QJsonObject &entries) const;

    // The value a checked write puts at its path; null for a removal.
    static QJsonValue value(const Write &write);

    // Applies checked writes: each replaces (or removes) the node at its path; parents left
    // empty by a removal disappear too.
    void apply(Writes writes);

private:
    const Node *find(const QStringList &path) const;

    std::unique_ptr<Node> m_root;
};

} // namespace Quillmarten::LocalBackend
