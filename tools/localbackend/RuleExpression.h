#pragma once

#include <QHash>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <variant>

namespace Quillmarten::LocalBackend {

// The child `key` of a value as the database addresses it (a list's items by their index); null
// when there is none.
QJsonValue childValue(const QJsonValue &value, const QString &key);
// Whether a value read from the database stands for a node (null and undefined stand for none).
bool isPresent(const QJsonValue &value);

// The database as a rule sees it: the value at a path (null where there is none).
class RuleData
{
public:
    virtual ~RuleData() = default;
    virtual QJsonValue value(const QStringList &path) const = 0;
};

// What a rule is evaluated against.
struct RuleContext
{
    std::optional<QString> uid;        // the signed-in user ("auth.uid"); none: auth is null
    const RuleData *data = nullptr;    // "root" and "data"
    const RuleData *newData = nullptr; // "newData"; none for reads
    QStringList location;              // where the rule stands
    QHash<QString, QString> variables; // "$slug" -> the key it matched
    qint64 now = 0;                    // milliseconds since 1970
};

// One ".read", ".write" or ".validate" expression of the hosted database's rules language, in
// the part of it the project's rules use: true, false, null, numbers, 'texts' and "texts",
// /regular expressions/, [lists]; auth (auth.uid), root, data, newData, now and $variables;
// snapshot methods child(), parent(), val(), exists(), hasChild(), hasChildren(), isNumber(),
// isString(), isBoolean(); text methods and members length, matches(), contains(),
// beginsWith(), endsWith(), replace() (every occurrence), toLowerCase(), toUpperCase();
// ! - + * / % < <= > >= == != === !== && || and ?:.
class RuleExpression
{
public:
    struct Node;

    // Fails with a reason when the text is no expression of that language.
    static std::variant<RuleExpression, QString> parse(const QString &text);
    static RuleExpression constant(bool value);

    // As on the hosted database, an expression that fails while it is evaluated (a value of the
    // wrong kind, null where a snapshot or text is needed) counts as false.
    bool allows(const RuleContext &context) const;

private:
    std::shared_ptr<const Node> m_root;
};

} // namespace Quillmarten::LocalBackend
