/*
 * Holds the database as a tree of Nodes, each either a JSON scalar leaf or a map of children,
 * optionally with a priority, stored the way the hosted service stores data. buildNode turns
 * written JSON into nodes, dropping nulls and empty objects and resolving server values against
 * the current data. toJson reads nodes back, optionally in export form with priorities. An update
 * takes two steps: prepareUpdate builds and checks every entry and refuses overlapping paths
 * without touching the tree, then apply places or removes the built nodes. query picks a node's
 * children, filters and sorts them by SortKey, breaks ties by key, and cuts the result with
 * limits.
 */
#include "localbackend/DatabaseTree.h"

#include <QDateTime>
#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quillmarten::LocalBackend {

namespace {

using Node = DatabaseTree::Node;

// The hosted service refuses keys longer than this (in UTF-8 bytes) and trees deeper than this.
constexpr qsizetype maxKeyBytes = 768;
// Depth is counted as buildNode counts it; updates start at their path's length, so deeper writes
// have less room left.
constexpr int maxDepth = 32;

const QString priorityKey = QStringLiteral(".priority");
const QString valueKey = QStringLiteral(".value");
const QString serverValueKey = QStringLiteral(".sv");

DatabaseError badData(const QString &detail)
{
    return {400, QStringLiteral("Invalid data; ") + detail};
}

bool isEmpty(const Node &node)
{
    // A node with neither a leaf nor children stands for no value; removal pruning in apply relies
    // on this.
    return node.leaf.isNull() && node.children.empty();
}

// Keys that read as 32-bit integers sort before all others, numerically.
std::optional<qint32> integerKey(const QString &key)
{
    // The round trip rejects forms like "007" and "+5", which toInt would accept, and values
    // outside the int range fail toInt itself.
    bool ok = false;
    const int value = key.toInt(&ok);
    if (!ok || QString::number(value) != key)
        return std::nullopt;
    return value;
}

int compareKeys(const QString &a, const QString &b)
{
    // Integer keys compare numerically, so "-1" < "2" < "10"; all of them come before "a", and
    // texts compare by QString::compare.
    const auto ia = integerKey(a);
    const auto ib = integerKey(b);
    if (ia && ib)
        return *ia < *ib ? -1 : (*ia > *ib ? 1 : 0);
    if (ia)
        return -1;
    if (ib)
        return 1;
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// The position of a value in the service's ordering of children: null (or missing) first,
// then false, true, numbers ascending, texts, and objects last.
struct SortKey
{
    enum Rank
    {
        // The order of the enumerators is the sort order that compare relies on.
        Null,
        False,
        True,
        Number,
        Text,
        Object
    } rank = Null;
    double number = 0;
    QString text;

    static SortKey fromJson(const QJsonValue &value)
    {
        SortKey key;
        if (value.isBool()) {
            key.rank = value.toBool() ? True : False;
        } else if (value.isDouble()) {
            key.rank = Number;
            key.number = value.toDouble();
        } else if (value.isString()) {
            key.rank = Text;
            key.text = value.toString();
        } else if (value.isObject() || value.isArray()) {
            key.rank = Object;
        }
        return key;
    }

    static SortKey fromNode(const Node *node)
    {
        if (node == nullptr)
            return {};
        // Any node with children ranks as Object, whatever its leaf holds.
        if (!node->children.empty())
            return {Object, 0, {}};
        return fromJson(node->leaf);
    }

    int compare(const SortKey &other) const
    {
        if (rank != other.rank)
            return rank < other.rank ? -1 : 1;
        // Equal numbers compare as 0, leaving the tie to the key comparison in query.
        if (rank == Number)
            return number < other.number ? -1 : (number > other.number ? 1 : 0);
        if (rank == Text) {
            const int order = text.compare(other.text);
            return order < 0 ? -1 : (order > 0 ? 1 : 0);
        }
        return 0;
    }

    // Objects never count as equal, so equalTo never selects a child that holds an object.
    bool equals(const SortKey &other) const { return rank != Object && compare(other) == 0; }
};

// An empty path returns node itself, and a null node stays null.
const Node *childAt(const Node *node, const QStringList &path)
{
    for (const QString &key : path) {
        if (node == nullptr)
            return nullptr;
        const auto it = node->children.find(key);
        node = it == node->children.end() ? nullptr : it->second.get();
    }
    return node;
}

std::optional<QJsonValue> incrementedValue(const QJsonValue &delta, const Node *current)
{
    // A non-numeric or infinite delta yields none, which buildNode reports as an unsupported
    // server value.
    if (!delta.isDouble() || !std::isfinite(delta.toDouble()))
        return std::nullopt;
    // A missing or non-numeric value counts as zero.
    if (current == nullptr || !current->children.empty() || !current->leaf.isDouble())
        return delta;
    const double a = current->leaf.toDouble();
    const double b = delta.toDouble();
    const auto asInteger = [](double value) -> std::optional<qint64> {
        constexpr double limit = 9007199254740992.0; // 2^53: beyond it doubles skip integers
        // Counts as an integer only when the value is integral and within ±2^53.
        if (value != std::trunc(value) || std::fabs(value) > limit)
            return std::nullopt;
        return static_cast<qint64>(value);
    };
    const auto ia = asInteger(a);
    const auto ib = asInteger(b);
    qint64 sum = 0;
    // 3 + 4 stays the integer 7, while 1.5 + 1 gives the double 2.5. Integers whose qint64 sum
    // would overflow fall back to double addition.
    if (ia && ib && !__builtin_add_overflow(*ia, *ib, &sum))
        return QJsonValue(sum);
    return QJsonValue(a + b);
}

std::optional<DatabaseError> checkPriority(const QJsonValue &priority)
{
    // Absent and null both mean no priority, and texts and finite numbers are allowed; booleans,
    // objects and non-finite numbers are refused.
    if (priority.isUndefined() || priority.isNull() || priority.isString() ||
        (priority.isDouble() && std::isfinite(priority.toDouble())))
        return std::nullopt;
    return badData(QStringLiteral(".priority must be a number, a text or null"));
}

// Turns a written JSON value into a node, the way the service stores it. `current` is the
// node now at the same place, which server increments add to. Null means "remove".
std::variant<std::unique_ptr<Node>, DatabaseError> buildNode(const QJsonValue &value, const Node *current,
                                                             int depth)
{
    if (depth > maxDepth)
        return badData(QStringLiteral("the data is nested too deeply"));

    if (value.isNull() || value.isUndefined())
        return std::unique_ptr<Node>();
    if (value.isBool() || value.isString() || value.isDouble()) {
        if (value.isDouble() && !std::isfinite(value.toDouble()))
            return badData(QStringLiteral("numbers must be finite"));
        auto node = std::make_unique<Node>();
        node->leaf = value;
        return node;
    }

    QJsonObject object;
    // An array becomes an object keyed "0", "1" and so on; null elements are then dropped by the
    // recursion.
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            object.insert(QString::number(i), array.at(i));
    } else {
        object = value.toObject();
    }

    // {".sv": "timestamp"} stores the current milliseconds since the epoch, and {".sv":
    // {"increment": n}} adds n to the current leaf. Either must stand alone in its object.
    if (object.contains(serverValueKey)) {
        if (object.size() != 1)
            return badData(QStringLiteral("a server value cannot have siblings"));
        const QJsonValue serverValue = object.value(serverValueKey);
        auto node = std::make_unique<Node>();
        if (serverValue == QJsonValue(QStringLiteral("timestamp"))) {
            node->leaf = QJsonValue(QDateTime::currentMSecsSinceEpoch());
            return node;
        }
        const QJsonObject operation = serverValue.toObject();
        if (operation.size() == 1 && operation.contains(QStringLiteral("increment"))) {
            if (auto sum = incrementedValue(operation.value(QStringLiteral("increment")), current)) {
                node->leaf = *sum;
                return node;
            }
        }
        return badData(QStringLiteral("unsupported server value"));
    }

    const QJsonValue priority = object.value(priorityKey);
    if (auto error = checkPriority(priority))
        return *error;

    if (object.contains(valueKey)) {
        const QJsonValue leaf = object.value(valueKey);
        // .value may sit with .priority alone, as in {".value": 5, ".priority": 1}.
        if (object.size() > (object.contains(priorityKey) ? 2 : 1))
            return badData(QStringLiteral(".value cannot have siblings other than .priority"));
        if (leaf.isObject() || leaf.isArray())
            return badData(QStringLiteral(".value must be a number, a text or a boolean"));
        // The leaf is built at the same depth with the same current node. A null .value yields no
        // node, so its priority is dropped with it.
        auto built = buildNode(leaf, current, depth);
        if (auto *node = std::get_if<std::unique_ptr<Node>>(&built); node != nullptr && *node)
            (*node)->priority = priority.isUndefined() ? QJsonValue() : priority;
        return built;
    }

    auto node = std::make_unique<Node>();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() == priorityKey)
            continue;
        if (!DatabaseTree::isValidKey(it.key()))
            return badData(QStringLiteral("key \"") + it.key() +
                           QStringLiteral("\" is empty or holds one of . # $ [ ] / or a control character"));
        // Passes the matching current child, so increments nested inside objects add to their own
        // current values.
        const Node *currentChild = childAt(current, {it.key()});
        auto child = buildNode(it.value(), currentChild, depth + 1);
        if (auto *error = std::get_if<DatabaseError>(&child))
            return *error;
        if (auto &built = std::get<std::unique_ptr<Node>>(child))
            node->children.emplace(it.key(), std::move(built));
    }
    // An object left without children is no value at all.
    if (node->children.empty())
        return std::unique_ptr<Node>();
    node->priority = priority.isUndefined() ? QJsonValue() : priority;
    return node;
}

QJsonValue toJson(const Node &node, bool exportFormat)
{
    if (node.children.empty()) {
        // In export form, a leaf with a priority is written as {".value": ..., ".priority": ...}.
        if (exportFormat && !node.priority.isNull() && !node.leaf.isNull())
            return QJsonObject{{valueKey, node.leaf}, {priorityKey, node.priority}};
        return node.leaf;
    }

    // Children keyed 0, 1, 2, ... read back as a list when more than half of the indices up
    // to the largest are present, as the service does.
    if (!exportFormat) {
        qint64 largest = -1;
        bool indexed = true;
        for (const auto &[key, child] : node.children) {
            const auto index = integerKey(key);
            if (!index || *index < 0) {
                indexed = false;
                break;
            }
            largest = std::max<qint64>(largest, *index);
        }
        // For example, keys 0, 1 and 3 give size 3 and largest 3, and 6 > 4, so the list [a, b,
        // null, d] results. Keys 0 and 5 give 4 > 6, which fails, so an object is kept. A negative
        // or non-integer key also keeps the object.
        if (indexed && 2 * qint64(node.children.size()) > largest + 1) {
            QJsonArray array;
            for (qint64 i = 0; i <= largest; ++i) {
                const auto it = node.children.find(QString::number(i));
                array.append(it == node.children.end() ? QJsonValue() : toJson(*it->second, false));
            }
            return array;
        }
    }

    QJsonObject object;
    for (const auto &[key, child] : node.children)
        object.insert(key, toJson(*child, exportFormat));
    // Object nodes keep their priority only in the export form.
    if (exportFormat && !node.priority.isNull())
        object.insert(priorityKey, node.priority);
    return object;
}

} // namespace

// The root always exists; an empty root node means there is no data.
DatabaseTree::DatabaseTree()
    : m_root(std::make_unique<Node>())
{}

DatabaseTree::~DatabaseTree() = default;

std::optional<DatabaseError> DatabaseTree::reset(const QJsonValue &root)
{
    auto built = buildNode(root, nullptr, 0);
    if (auto *error = std::get_if<DatabaseError>(&built))
        return *error;
    auto &node = std::get<std::unique_ptr<Node>>(built);
    // A null root value leaves an empty node, so m_root is never null.
    m_root = node ? std::move(node) : std::make_unique<Node>();
    return std::nullopt;
}

bool DatabaseTree::isValidKey(QStringView key)
{
    // The length is measured in UTF-8 bytes, and the characters . # $ [ ] /, controls and DEL are
    // refused.
    if (key.isEmpty() || key.toUtf8().size() > maxKeyBytes)
        return false;
    return std::none_of(key.begin(), key.end(), [](QChar c) {
        return c == u'.' || c == u'#' || c == u'$' || c == u'[' || c == u']' || c == u'/' ||
               c.unicode() < 0x20 || c.unicode() == 0x7f;
    });
}

std::variant<QStringList, DatabaseError> DatabaseTree::parsePath(QStringView path)
{
    QStringList keys;
    // Empty segments are skipped, so "/a//b/" gives [a, b], and "" or "/" gives the empty list,
    // which is the root.
    for (QStringView segment : path.split(u'/', Qt::SkipEmptyParts)) {
        if (!isValidKey(segment))
            return DatabaseError{400, QStringLiteral("Invalid path: Invalid token in path")};
        keys.append(segment.toString());
    }
    return keys;
}

const Node *DatabaseTree::find(const QStringList &path) const
{
    return childAt(m_root.get(), path);
}

QJsonValue DatabaseTree::read(const QStringList &path, bool exportFormat) const
{
    const Node *node = find(path);
    // A missing path reads as null.
    return node == nullptr ? QJsonValue() : toJson(*node, exportFormat);
}

QJsonObject DatabaseTree::query(const QStringList &path, const Query &query, bool exportFormat) const
{
    const Node *node = find(path);
    if (node == nullptr)
        return {};

    // orderBy is split as a child path here without any validation.
    const QStringList childPath = query.orderBy.split(u'/', Qt::SkipEmptyParts);
    struct Entry
    {
        const QString *key;
        const Node *node;
        SortKey sortKey;
    };
    std::vector<Entry> entries;
    for (const auto &[key, child] : node->children) {
        SortKey sortKey;
        if (query.orderBy == QLatin1String("$priority"))
            sortKey = SortKey::fromJson(child->priority);
        else if (query.orderBy == QLatin1String("$key"))
            sortKey = SortKey::fromJson(key);
        else if (query.orderBy == QLatin1String("$value"))
            sortKey = SortKey::fromNode(child.get());
        else
            sortKey = SortKey::fromNode(childAt(child.get(), childPath));
        // The equalTo filter runs before sorting and limits and compares sort keys, so 1 matches
        // 1.0 but never "1".
        if (query.equalTo && !sortKey.equals(SortKey::fromJson(*query.equalTo)))
            continue;
        entries.push_back({&key, child.get(), sortKey});
    }

    const bool byKey = query.orderBy == QLatin1String("$key");
    std::sort(entries.begin(), entries.end(), [byKey](const Entry &a, const Entry &b) {
        // "$key" sorts by compareKeys alone; every other order breaks ties by key.
        const int order = byKey ? 0 : a.sortKey.compare(b.sortKey);
        return order != 0 ? order < 0 : compareKeys(*a.key, *b.key) < 0;
    });

    auto first = entries.begin();
    auto last = entries.end();
    // limitToFirst cuts first, then limitToLast takes the end of what is left. With 10 entries,
    // first 5 and last 2, entries 3 and 4 (counting from 0) remain.
    if (query.limitToFirst && qint64(entries.size()) > *query.limitToFirst)
        last = first + *query.limitToFirst;
    if (query.limitToLast && qint64(last - first) > *query.limitToLast)
        first = last - *query.limitToLast;

    QJsonObject result;
    // QJsonObject keeps its own key order, so the sort only decides which entries are included.
    for (auto it = first; it != last; ++it)
        result.insert(*it->key, toJson(*it->node, exportFormat));
    return result;
}

std::variant<DatabaseTree::Writes, DatabaseError>
DatabaseTree::prepareUpdate(const QStringList &base, const QJsonObject &entries) const
{
    Writes writes;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        // Each entry key is relative to base; base [users] with key "u1/name" gives the path
        // [users, u1, name].
        auto parsed = parsePath(it.key());
        if (auto *error = std::get_if<DatabaseError>(&parsed))
            return *error;
        const QStringList path = base + std::get<QStringList>(parsed);
        if (path.isEmpty())
            return badData(QStringLiteral("an update cannot replace the root"));
        // Depth starts at the path's length, so the nesting limit counts from the root; the
        // current node there is passed in for increments.
        auto built = buildNode(it.value(), find(path), int(path.size()));
        if (auto *error = std::get_if<DatabaseError>(&built))
            return *error;
        writes.push_back({path, std::move(std::get<std::unique_ptr<Node>>(built))});
    }

    // Overlapping entries would make the result depend on their order, so the service refuses them.
    std::sort(writes.begin(), writes.end(), [](const Write &a, const Write &b) { return a.path < b.path; });
    // Comparing neighbours is enough, because any path that sorts between an ancestor and its
    // descendant is itself a descendant. Equal paths, such as those from the keys "a" and "/a/",
    // are caught as well.
    for (size_t i = 1; i < writes.size(); ++i) {
        const QStringList &a = writes[i - 1].path;
        const QStringList &b = writes[i].path;
        if (a.size() <= b.size() && std::equal(a.begin(), a.end(), b.begin()))
            return badData(QStringLiteral("path /") + a.join(u'/') + QStringLiteral(" is an ancestor of /") +
                           b.join(u'/') + QStringLiteral(" in the same update"));
    }
    return writes;
}

QJsonValue DatabaseTree::value(const Write &write)
{
    // A removal has a null node and reads as null.
    return write.node ? toJson(*write.node, false) : QJsonValue();
}

void DatabaseTree::apply(Writes writes)
{
    for (Write &write : writes) {
        if (write.node) {
            Node *parent = m_root.get();
            for (qsizetype i = 0; i + 1 < write.path.size(); ++i) {
                // Clears the leaf of each ancestor, so a scalar on the way becomes an object: with
                // /a = 5, writing /a/b = 1 leaves a as {b: 1}.
                parent->leaf = QJsonValue();
                auto &child = parent->children[write.path.at(i)];
                if (!child)
                    child = std::make_unique<Node>();
                parent = child.get();
            }
            parent->leaf = QJsonValue();
            // Replaces any existing subtree under the final key.
            parent->children[write.path.last()] = std::move(write.node);
            continue;
        }

        // Removal: walk down remembering the way, then prune parents that became empty.
        std::vector<Node *> trail{m_root.get()};
        for (qsizetype i = 0; i + 1 < write.path.size(); ++i) {
            const auto it = trail.back()->children.find(write.path.at(i));
            if (it == trail.back()->children.end())
                break;
            trail.push_back(it->second.get());
        }
        // The trail matches the path length only when every ancestor exists; otherwise there is
        // nothing to remove.
        if (qsizetype(trail.size()) != write.path.size())
            continue;
        trail.back()->children.erase(write.path.last());
        // Prunes upward, removing each emptied ancestor from its parent and stopping at the first
        // that is not empty; the root itself is never removed. Removing /a/b/c from {a:{b:{c:1}}}
        // removes b and then a.
        for (qsizetype i = qsizetype(trail.size()) - 1; i > 0 && isEmpty(*trail[size_t(i)]); --i)
            trail[size_t(i - 1)]->children.erase(write.path.at(i - 1));
    }
}

} // namespace Quillmarten::LocalBackend
