/*
 * Compiles a rules document into a tree of Nodes that mirrors database paths, and evaluates it
 * against a DatabaseTree. parse first checks the document's shape with invalidNode, then compile
 * builds the Nodes with parsed RuleExpressions. Reads, writes and index checks all walk from the
 * root along the path through child, which prefers a named child over the wildcard and binds the
 * wildcard's name in the context variables. grantedOnTheWay succeeds at the first allowing rule on
 * the way down, and writes must also pass ".validate" rules above, at and below their path.
 * Expressions see the tree through RuleData: CurrentData as stored, and NextData as the update
 * would leave it.
 */
#include "localbackend/DatabaseRules.h"

#include "localbackend/RuleExpression.h"

#include <QDateTime>
#include <QJsonArray>

#include <map>

namespace Quillmarten::LocalBackend {

// The access rules of one place of the tree, with those of the places below it.
struct DatabaseRules::Node
{
    // An absent ".read" or ".write" grants nothing here, and the walk looks further down; an
    // absent ".validate" accepts.
    std::optional<RuleExpression> read;
    std::optional<RuleExpression> write;
    std::optional<RuleExpression> validate;
    QStringList indexOn; // ".indexOn": the children (or ".value") queries may order by here
    std::map<QString, Node> children;
    QString wildcard; // "$name", empty when there is none
    // Holds at most one wildcard per node, since invalidNode refuses a second.
    std::unique_ptr<Node> wildcardChild;

    // The rules of `key` below this place, binding a wildcard's name; null when none apply.
    const Node *child(const QString &key, QHash<QString, QString> &variables) const
    {
        // A named child wins over the wildcard, and variables change only when the wildcard is
        // taken. For example, key "u1" under "$uid" binds "$uid" (with its $) to "u1".
        if (const auto it = children.find(key); it != children.end())
            return &it->second;
        if (!wildcardChild)
            return nullptr;
        variables.insert(wildcard, key);
        return wildcardChild.get();
    }
};

namespace {

using RuleNode = DatabaseRules::Node;

const QString indexOnKey = QStringLiteral(".indexOn");

bool isPrefix(const QStringList &prefix, const QStringList &path)
{
    // Equal lists count as prefixes, and the empty list is a prefix of every path.
    return prefix.size() <= path.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

// `value` with `replacement` put at `path` below it (null removes, and parents left empty go).
QJsonValue replaced(const QJsonValue &value, const QStringList &path, qsizetype at,
                    const QJsonValue &replacement)
{
    // Recurses along path from index `at`. An array on the way becomes an object keyed by index,
    // dropping absent entries, and a scalar becomes an empty object. For example, replacing index
    // 1 of ["a","b"] with null gives {"0":"a"}. An object left empty returns null, so its own
    // parent drops it in turn.
    if (at == path.size())
        return replacement;
    QJsonObject object;
    if (value.isObject()) {
        object = value.toObject();
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (isPresent(array.at(i)))
                object.insert(QString::number(i), array.at(i));
        }
    }
    const QString &child = path.at(at);
    const QJsonValue inner = replaced(object.value(child), path, at + 1, replacement);
    if (isPresent(inner))
        object.insert(child, inner);
    else
        object.remove(child);
    return object.isEmpty() ? QJsonValue() : QJsonValue(object);
}

// The tree as it stands.
class CurrentData : public RuleData
{
public:
    explicit CurrentData(const DatabaseTree &tree)
        : m_tree(tree)
    {}
    // Reads in the non-export form, without priorities.
    QJsonValue value(const QStringList &path) const override { return m_tree.read(path); }

private:
    const DatabaseTree &m_tree;
};

// The tree as it would stand after the writes of one update.
class NextData : public RuleData
{
public:
    NextData(const DatabaseTree &tree, const DatabaseTree::Writes &writes)
        : m_tree(tree)
        , m_writes(writes)
    {}

    // When a write lies at or above path, the answer is that write's value, descended into with
    // childValue. Otherwise the current value gets every write below path laid over it. For
    // example, with the write /a/b=1, value([a]) is the current /a with b set to 1, and
    // value([a,b,c]) is childValue(1, "c").
    QJsonValue value(const QStringList &path) const override
    {
        // Entries of one update never lie below one another.
        for (const auto &write : m_writes) {
            if (isPrefix(write.path, path)) {
                QJsonValue value = DatabaseTree::value(write);
                for (qsizetype i = write.path.size(); i < path.size(); ++i)
                    value = childValue(value, path.at(i));
                return value;
            }
        }
        QJsonValue value = m_tree.read(path);
        for (const auto &write : m_writes) {
            // replaced starts at path.size(), so each write's path is taken relative to this
            // value.
            if (isPrefix(path, write.path))
                value = replaced(value, write.path, path.size(), DatabaseTree::value(write));
        }
        return value;
    }

private:
    const DatabaseTree &m_tree;
    // Both members are references, so a NextData must not outlive the tree or the writes it was
    // given.
    const DatabaseTree::Writes &m_writes;
};

// The rules of a rules node, checked and compiled; a reason when one is unusable.
std::variant<std::unique_ptr<RuleNode>, QString> compile(const QJsonObject &object, const QString &where)
{
    // Relies on invalidNode having accepted the object already, so the only thing reported here is
    // an expression that fails to parse.
    auto node = std::make_unique<RuleNode>();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString &key = it.key();
        const QJsonValue &value = it.value();
        // Builds error places such as "/users/$uid/.read".
        const QString place = where + u'/' + key;
        if (key == u".read" || key == u".write" || key == u".validate") {
            std::optional<RuleExpression> expression;
            if (value.isBool()) {
                expression = RuleExpression::constant(value.toBool());
            } else {
                auto parsed = RuleExpression::parse(value.toString());
                if (const auto *reason = std::get_if<QString>(&parsed))
                    return place + QStringLiteral(" is no rule expression: ") + *reason;
                expression = std::get<RuleExpression>(std::move(parsed));
            }
            (key == u".read" ? node->read : key == u".write" ? node->write : node->validate) = expression;
        } else if (key == indexOnKey) {
            // One child may be named alone, several in a list.
            if (value.isString()) {
                node->indexOn.append(value.toString());
            } else {
                for (const QJsonValue &entry : value.toArray())
                    node->indexOn.append(entry.toString());
            }
        } else if (!key.startsWith(u'.')) {
            auto child = compile(value.toObject(), place);
            if (const auto *reason = std::get_if<QString>(&child))
                return *reason;
            auto &compiled = std::get<std::unique_ptr<RuleNode>>(child);
            if (key.startsWith(u'$')) {
                node->wildcard = key;
                node->wildcardChild = std::move(compiled);
            } else {
                // Moves the compiled node out of its unique_ptr into the map by value.
                node->children.emplace(key, std::move(*compiled));
            }
        }
    }
    return node;
}

// now is taken at each call, in milliseconds since the epoch; location and variables are filled in
// by the walks.
RuleContext contextFor(const std::optional<QString> &uid, const RuleData &data, const RuleData *newData)
{
    RuleContext context;
    context.uid = uid;
    context.data = &data;
    context.newData = newData;
    context.now = QDateTime::currentMSecsSinceEpoch();
    return context;
}

// Whether a rule of `which` kind at `path` or above it allows the access.
bool grantedOnTheWay(const RuleNode *root, const QStringList &path, RuleContext context,
                     std::optional<RuleExpression> RuleNode::*which)
{
    // The context is taken by value, so the bindings made on this walk stay inside it. At depth d
    // the location is the first d keys. For the path [users,u1], the root, users and then the $uid
    // node are checked. The walk ends at the path's end or where the rules stop.
    const RuleNode *node = root;
    for (qsizetype depth = 0; node != nullptr; ++depth) {
        context.location = path.mid(0, depth);
        if (const auto &rule = node->*which; rule && rule->allows(context))
            return true;
        if (depth == path.size())
            break;
        node = node->child(path.at(depth), context.variables);
    }
    return false;
}

// Whether the ".validate" rules at `node` and below it accept the new value there.
bool validBelow(const RuleNode &node, const QJsonValue &value, RuleContext &context)
{
    // Null or missing values skip validation entirely, so removals are never refused by
    // ".validate" rules.
    if (!isPresent(value))
        return true;
    if (node.validate && !node.validate->allows(context))
        return false;
    if (!value.isObject() && !value.isArray())
        return true;
    // An array's children are visited under the keys "0", "1" and so on, the same keys its stored
    // form uses.
    const QJsonObject children = value.isObject() ? value.toObject() : QJsonObject();
    QStringList keys = children.keys();
    if (value.isArray()) {
        for (qsizetype i = 0; i < value.toArray().size(); ++i)
            keys.append(QString::number(i));
    }
    for (const QString &key : keys) {
        // Each child gets its own copy of the context, so wildcard bindings and locations of
        // siblings do not mix.
        RuleContext inner = context;
        const RuleNode *child = node.child(key, inner.variables);
        // Children the rules do not reach carry no ".validate" rules and are accepted.
        if (child == nullptr)
            continue;
        inner.location.append(key);
        if (!validBelow(*child, childValue(value, key), inner))
            return false;
    }
    return true;
}

// The reason `node` (at `where`) is not a rules node, or an empty text.
QString invalidNode(const QJsonObject &node, const QString &where)
{
    // Reports the first problem found, depth first; an empty text means the node is usable.
    bool wildcardSeen = false;
    for (auto it = node.begin(); it != node.end(); ++it) {
        const QString &key = it.key();
        const QJsonValue &value = it.value();
        const QString place = where + u'/' + key;
        if (key == indexOnKey) {
            // A single text is wrapped in a list, so both forms go through the same loop.
            const QJsonArray entries = value.isString() ? QJsonArray{value} : value.toArray();
            if (!value.isString() && !value.isArray())
                return place + QStringLiteral(" must be a text or a list of texts");
            for (const QJsonValue &entry : entries) {
                if (!entry.isString() || entry.toString().isEmpty())
                    return place + QStringLiteral(" must name children");
            }
        } else if (key == u".read" || key == u".write" || key == u".validate") {
            if (!value.isBool() && !value.isString())
                return place + QStringLiteral(" must be true, false or an expression");
        } else if (key.startsWith(u'.')) {
            return QStringLiteral("unknown rule ") + place;
        } else if (!value.isObject()) {
            return place + QStringLiteral(" must be an object");
        } else {
            // Wildcard keys skip isValidKey, since that check forbids $.
            if (key.startsWith(u'$')) {
                if (wildcardSeen)
                    return where + QStringLiteral(" has more than one $ wildcard");
                wildcardSeen = true;
            } else if (!DatabaseTree::isValidKey(key)) {
                return QStringLiteral("not a database key: ") + place;
            }
            if (QString reason = invalidNode(value.toObject(), place); !reason.isEmpty())
                return reason;
        }
    }
    return {};
}

} // namespace

// The special members are defaulted here, where Node is complete, as std::unique_ptr to it
// requires.
DatabaseRules::DatabaseRules() = default;
DatabaseRules::~DatabaseRules() = default;
DatabaseRules::DatabaseRules(DatabaseRules &&) noexcept = default;
DatabaseRules &DatabaseRules::operator=(DatabaseRules &&) noexcept = default;

std::variant<DatabaseRules, QString> DatabaseRules::parse(const QJsonObject &document)
{
    // Only exactly {"rules": {...}} is accepted; any extra top-level key is refused.
    if (document.size() != 1 || !document.value(QStringLiteral("rules")).isObject())
        return QStringLiteral("the document must hold exactly one object, \"rules\"");
    const QJsonObject root = document.value(QStringLiteral("rules")).toObject();
    if (QString reason = invalidNode(root, QString()); !reason.isEmpty())
        return reason;
    auto access = compile(root, QString());
    if (const auto *reason = std::get_if<QString>(&access))
        return *reason;
    DatabaseRules rules;
    // A default-constructed DatabaseRules keeps a null m_access, which every check treats as
    // deny-all.
    rules.m_access = std::move(std::get<std::unique_ptr<Node>>(access));
    return rules;
}

bool DatabaseRules::allowsRead(const QStringList &path, const std::optional<QString> &uid,
                               const DatabaseTree &tree) const
{
    if (!m_access)
        return false;
    // data lives only for this call, which is as long as the context's pointer to it is used.
    const CurrentData data(tree);
    return grantedOnTheWay(m_access.get(), path, contextFor(uid, data, nullptr), &Node::read);
}

bool DatabaseRules::allowsWrites(const DatabaseTree::Writes &writes, const std::optional<QString> &uid,
                                 const DatabaseTree &tree) const
{
    if (!m_access)
        return false;
    const CurrentData data(tree);
    const NextData next(tree, writes);
    for (const auto &write : writes) {
        // A fresh context for each write, so variables bound along one path do not carry over to
        // the next.
        RuleContext context = contextFor(uid, data, &next);
        if (!grantedOnTheWay(m_access.get(), write.path, context, &Node::write))
            return false;
        // The new value must satisfy the ".validate" rules above the path, at it and below it.
        const Node *node = m_access.get();
        // Checks the ancestors from the root down to the parent, each only where the new data
        // leaves a value there, and each with the new data in view.
        for (qsizetype depth = 0; node != nullptr && depth < write.path.size(); ++depth) {
            context.location = write.path.mid(0, depth);
            if (node->validate && isPresent(next.value(context.location)) && !node->validate->allows(context))
                return false;
            // Binds wildcard names into context.variables, so the rules checked at and below the
            // path see them.
            node = node->child(write.path.at(depth), context.variables);
        }
        // When the rules do not reach the written path, no ".validate" rule applies at or below
        // it.
        if (node == nullptr)
            continue;
        context.location = write.path;
        // Validates only the written value itself; a removal, being null, always passes here.
        if (!validBelow(*node, DatabaseTree::value(write), context))
            return false;
    }
    return true;
}

std::optional<DatabaseError> DatabaseRules::checkQuery(const QStringList &path, const QString &orderBy) const
{
    // Ordering by priority or key needs no index.
    if (orderBy == u"$priority" || orderBy == u"$key")
        return std::nullopt;
    // A child path counts as written in the index, without its outer slashes.
    const auto childPath = DatabaseTree::parsePath(orderBy);
    const auto *childKeys = std::get_if<QStringList>(&childPath);
    // "$value" becomes ".value", a child path such as "/a/b/" becomes "a/b", and an unparsable
    // text is used as given.
    const QString wanted = orderBy == u"$value" ? QStringLiteral(".value")
                           : childKeys          ? childKeys->join(u'/')
                                                : orderBy;

    // Rules apply by path, wildcards matching any key; a path the rules do not reach has no index.
    const Node *node = m_access.get();
    QHash<QString, QString> variables;
    // Walks the rules by path alone, without any ".read" check; the bindings made are discarded.
    for (qsizetype depth = 0; node != nullptr && depth < path.size(); ++depth)
        node = node->child(path.at(depth), variables);
    if (node != nullptr && node->indexOn.contains(wanted))
        return std::nullopt;
    // The message names the missing index entry and the queried path.
    return DatabaseError{400, QStringLiteral("Index not defined, add \".indexOn\": \"") + wanted +
                                  QStringLiteral("\", for path \"/") + path.join(u'/') +
                                  QStringLiteral("\", to the rules")};
}

} // namespace Quillmarten::LocalBackend
