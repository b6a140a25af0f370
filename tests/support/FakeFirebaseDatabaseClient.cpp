/*
 * Simulates the realtime database over an in-memory JSON tree. Reads go through beginRead(), which
 * checks the path, may wait while reads are held, records the path and can throw a set failure.
 * Reads then see stored values through readable(), which hides priorities. update() records the
 * request and rejects overlapping paths before writing anything, then normalizes each value or
 * applies an increment and splices it in with withNode(). children() filters direct children by a
 * text field, and lastByPriority() picks the last child in the service's priority order.
 */
#include "FakeFirebaseDatabaseClient.h"

#include "Backend/LiveFirebaseDatabaseClient.h"
#include "Platform/RealtimeDatabase.h"

#include <QJsonArray>

#include <algorithm>

namespace Quillmarten {

namespace {

// Stored inside records to order children. Reads strip it.
const QString priorityKey = QStringLiteral(".priority");
// Holds a plain value that was stored together with a priority.
const QString plainValueKey = QStringLiteral(".value");

// "apps/x/name" gives three segments; there is no special handling for leading or doubled slashes.
QStringList segments(const QString &path)
{
    return path.split(u'/');
}

// Reads see values without priorities; a plain value stored with one reads as itself.
QJsonValue readable(const QJsonValue &stored)
{
    // Recursive: {"a": {".priority": 2, "x": 1}} reads as {"a": {"x": 1}}, and {".value": 5,
    // ".priority": 1} reads as 5.
    if (!stored.isObject())
        return stored;
    QJsonObject object = stored.toObject();
    if (object.contains(plainValueKey))
        return object.value(plainValueKey);
    object.remove(priorityKey);
    for (auto it = object.begin(); it != object.end(); ++it)
        *it = readable(*it);
    return object;
}

// The service never stores nulls or empty objects.
QJsonValue normalized(const QJsonValue &value)
{
    // Recursive: {"a": null, "b": {}, "c": {".priority": 1}, "d": 1} becomes {"d": 1}. The middle
    // two vanish because the last check turns a priority-only object into null, which the parent
    // then drops.
    if (!value.isObject())
        return value;
    QJsonObject object;
    const QJsonObject input = value.toObject();
    for (auto it = input.begin(); it != input.end(); ++it) {
        const QJsonValue child = normalized(it.value());
        if (!child.isNull() && !(child.isObject() && child.toObject().isEmpty()))
            object.insert(it.key(), child);
    }
    if (object.size() == 1 && object.contains(priorityKey))
        return QJsonValue::Null;
    return object;
}

// Nothing is found when a segment is missing or when a non-object stands where a parent is needed.
std::optional<QJsonValue> nodeAt(const QJsonObject &root, const QStringList &path)
{
    QJsonValue node = root;
    for (const QString &segment : path) {
        if (!node.isObject() || !node.toObject().contains(segment))
            return std::nullopt;
        node = node.toObject().value(segment);
    }
    return node;
}

// Sets (or, with null, removes) the node at `path`, dropping parents left empty.
QJsonObject withNode(QJsonObject object, const QStringList &path, qsizetype depth, const QJsonValue &value)
{
    // A missing key or a scalar standing in the parent's place reads as an empty object, so a
    // write below it creates or replaces that parent.
    const QString &key = path.at(depth);
    if (depth == path.size() - 1) {
        if (value.isNull())
            object.remove(key);
        else
            object.insert(key, value);
        return object;
    }
    const QJsonObject child = withNode(object.value(key).toObject(), path, depth + 1, value);
    if (child.isEmpty())
        object.remove(key);
    else
        object.insert(key, child);
    return object;
}

// Recognizes only an object whose single member is ".sv", holding an object with a numeric
// "increment".
std::optional<qint64> incrementAmount(const QJsonValue &value)
{
    const QJsonValue server = value.toObject().value(QStringLiteral(".sv"));
    if (value.toObject().size() != 1 || !server.isObject())
        return std::nullopt;
    const QJsonValue amount = server.toObject().value(QStringLiteral("increment"));
    if (!amount.isDouble())
        return std::nullopt;
    return amount.toInteger();
}

// The service's order of children by priority: none, then numbers, then texts; ties by key,
// with keys that read as 32-bit integers first, in numeric order.
bool comesBefore(const std::pair<QString, QJsonValue> &left, const std::pair<QString, QJsonValue> &right)
{
    // Ranks a missing or non-number, non-text priority 0, a number 1 and a text 2.
    const auto rank = [](const QJsonValue &priority) {
        return priority.isDouble() ? 1 : priority.isString() ? 2 : 0;
    };
    const QJsonValue leftPriority = left.second.toObject().value(priorityKey);
    const QJsonValue rightPriority = right.second.toObject().value(priorityKey);
    if (rank(leftPriority) != rank(rightPriority))
        return rank(leftPriority) < rank(rightPriority);
    if (leftPriority.isDouble() && leftPriority.toDouble() != rightPriority.toDouble())
        return leftPriority.toDouble() < rightPriority.toDouble();
    if (leftPriority.isString() && leftPriority.toString() != rightPriority.toString())
        return leftPriority.toString() < rightPriority.toString();
    // Keys without priorities, such as "10", "9" and "a", come out as "9", "10", "a".
    bool leftIsIndex = false;
    bool rightIsIndex = false;
    const int leftIndex = left.first.toInt(&leftIsIndex);
    const int rightIndex = right.first.toInt(&rightIsIndex);
    if (leftIsIndex != rightIsIndex)
        return leftIsIndex;
    if (leftIsIndex && leftIndex != rightIndex)
        return leftIndex < rightIndex;
    return left.first < right.first;
}

} // namespace

QCoro::Task<void> FakeFirebaseDatabaseClient::beginRead(const QString &path)
{
    // Checked before holding or recording, so a bad path throws at once and never appears in
    // readPaths.
    LiveFirebaseDatabaseClient::checkPath(path);
    // Only reads that start while holdReads is set wait; a read already past this point is not
    // held.
    if (holdReads)
        co_await m_heldReads.wait();
    // Recorded after the wait and before the failure, so held reads show up only once released,
    // and failed reads are still listed.
    readPaths.append(path);
    if (readFailure)
        throw *readFailure;
}

void FakeFirebaseDatabaseClient::releaseReads()
{
    // Cleared first so that reads starting after the release do not wait again.
    holdReads = false;
    m_heldReads.releaseAll();
}

qsizetype FakeFirebaseDatabaseClient::heldReadCount() const
{
    return m_heldReads.waitingCount();
}

std::optional<QJsonValue> FakeFirebaseDatabaseClient::valueAt(const QString &path) const
{
    const auto node = nodeAt(tree, segments(path));
    if (!node)
        return std::nullopt;
    return readable(*node);
}

QCoro::Task<std::optional<QJsonValue>> FakeFirebaseDatabaseClient::value(QString path)
{
    co_await beginRead(path);
    co_return valueAt(path);
}

QCoro::Task<void> FakeFirebaseDatabaseClient::update(QJsonObject values)
{
    // Recorded before any check, so refused and failed updates are listed too.
    updates.append(values);
    const QStringList paths = values.keys();
    for (const QString &path : paths)
        LiveFirebaseDatabaseClient::checkPath(path);
    for (const QString &path : paths) {
        for (const QString &other : paths) {
            // The slash keeps "a" and "ab" apart while refusing "a" together with "a/b".
            if (other.startsWith(path + u'/')) {
                throw DatabaseError(
                    QStringLiteral("database.refused"),
                    QStringLiteral("Path '%1' is an ancestor of '%2' in the same update.").arg(path, other),
                    400);
            }
        }
    }
    // Thrown after validation but before any write, so the tree stays untouched.
    if (updateFailure)
        throw *updateFailure;

    // Because no path lies under another, the order in which the keys are applied does not change
    // the result.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const QStringList path = segments(it.key());
        QJsonValue value = normalized(it.value());
        // A missing or non-number node counts as 0 and stays whole. For example, 3 plus 2 gives 5,
        // while 2.5 plus 1 gives 3.5 as a double.
        if (const auto amount = incrementAmount(it.value())) {
            const QJsonValue current = nodeAt(tree, path).value_or(QJsonValue());
            const bool whole = !current.isDouble() || current.toDouble() == double(current.toInteger());
            value = whole ? QJsonValue(current.toInteger(0) + *amount)
                          : QJsonValue(current.toDouble() + double(*amount));
        }
        tree = withNode(tree, path, 0, value);
    }
    co_return;
}

QString FakeFirebaseDatabaseClient::newChildKey(const QString &path)
{
    // Every call is recorded. Queued keys do not advance the counter, so nextKeys ["x"] hands out
    // "x" and then "key1".
    keyPaths.append(path);
    if (!nextKeys.isEmpty())
        return nextKeys.takeFirst();
    return QStringLiteral("key") + QString::number(++m_keyCount);
}

QCoro::Task<QJsonObject> FakeFirebaseDatabaseClient::children(QString path, QString orderedByChild,
                                                              QString equalTo)
{
    co_await beginRead(path);
    QJsonObject found;
    const QJsonObject node = nodeAt(tree, segments(path)).value_or(QJsonValue()).toObject();
    for (auto it = node.begin(); it != node.end(); ++it) {
        const QJsonValue child = readable(it.value());
        // Only object children are compared, and the field may be nested, as in "owner/id". A
        // number never equals the text.
        if (!child.isObject())
            continue;
        const auto field = nodeAt(child.toObject(), segments(orderedByChild));
        if (field && field->isString() && field->toString() == equalTo)
            found.insert(it.key(), child);
    }
    co_return found;
}

QJsonValue FakeFirebaseDatabaseClient::increment(qint64 amount)
{
    return RealtimeDatabase::serverIncrement(amount);
}

QCoro::Task<std::optional<QJsonObject>> FakeFirebaseDatabaseClient::lastByPriority(QString path)
{
    co_await beginRead(path);
    const QJsonObject node = nodeAt(tree, segments(path)).value_or(QJsonValue()).toObject();
    // A missing node and an empty one both give none.
    if (node.isEmpty())
        co_return std::nullopt;
    std::vector<std::pair<QString, QJsonValue>> ordered;
    for (auto it = node.begin(); it != node.end(); ++it)
        ordered.emplace_back(it.key(), it.value());
    // Ties cannot happen, since keys are distinct and break every equal priority. If the last
    // child is not an object the answer is none, even when earlier children are objects.
    const auto last = std::max_element(ordered.begin(), ordered.end(), comesBefore);
    const QJsonValue value = readable(last->second);
    if (!value.isObject())
        co_return std::nullopt;
    co_return value.toObject();
}

} // namespace Quillmarten
