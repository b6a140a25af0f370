#include "localbackend/DatabaseRules.h"

#include <QJsonArray>

namespace Quillmarten::LocalBackend {

namespace {

const QString indexOnKey = QStringLiteral(".indexOn");

// The reason `node` (at `where`) is not a rules node, or an empty text.
QString invalidNode(const QJsonObject &node, const QString &where)
{
    bool wildcardSeen = false;
    for (auto it = node.begin(); it != node.end(); ++it) {
        const QString &key = it.key();
        const QJsonValue &value = it.value();
        const QString place = where + u'/' + key;
        if (key == indexOnKey) {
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

std::variant<DatabaseRules, QString> DatabaseRules::parse(const QJsonObject &document)
{
    if (document.size() != 1 || !document.value(QStringLiteral("rules")).isObject())
        return QStringLiteral("the document must hold exactly one object, \"rules\"");
    const QJsonObject root = document.value(QStringLiteral("rules")).toObject();
    if (QString reason = invalidNode(root, QString()); !reason.isEmpty())
        return reason;
    DatabaseRules rules;
    rules.m_root = root;
    return rules;
}

std::optional<DatabaseError> DatabaseRules::checkQuery(const QStringList &path, const QString &orderBy) const
{
    if (orderBy == u"$priority" || orderBy == u"$key")
        return std::nullopt;
    // A child path counts as written in the index, without its outer slashes.
    const auto childPath = DatabaseTree::parsePath(orderBy);
    const auto *childKeys = std::get_if<QStringList>(&childPath);
    const QString wanted = orderBy == u"$value" ? QStringLiteral(".value")
                           : childKeys          ? childKeys->join(u'/')
                                                : orderBy;

    // Rules apply by path, wildcards matching any key; a path the rules do not reach has no index.
    std::optional<QJsonObject> node = m_root;
    for (const QString &key : path) {
        if (!node)
            break;
        std::optional<QJsonObject> next;
        if (node->value(key).isObject()) {
            next = node->value(key).toObject();
        } else {
            for (auto it = node->begin(); it != node->end(); ++it) {
                if (it.key().startsWith(u'$'))
                    next = it.value().toObject();
            }
        }
        node = next;
    }
    if (node) {
        const QJsonValue index = node->value(indexOnKey);
        const QJsonArray entries = index.isString() ? QJsonArray{index} : index.toArray();
        if (entries.contains(wanted))
            return std::nullopt;
    }
    return DatabaseError{400, QStringLiteral("Index not defined, add \".indexOn\": \"") + wanted +
                                  QStringLiteral("\", for path \"/") + path.join(u'/') +
                                  QStringLiteral("\", to the rules")};
}

} // namespace Quillmarten::LocalBackend
