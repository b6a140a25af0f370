/*
 * Parses and evaluates security-rule expressions. tokenize turns the source into tokens, Parser
 * builds a tree of shared, immutable Nodes by recursive descent, and Node::evaluate walks that
 * tree against a RuleContext. Syntax problems are thrown as SyntaxError and returned as a message
 * by RuleExpression::parse. Wrong value kinds, unbound variables, missing snapshot sources and
 * unknown methods throw EvaluationFailure, which allows() turns into a denial. Snapshots hold only
 * a RuleData pointer and a path, and read data only when a method such as val() or exists() is
 * called.
 */
#include "localbackend/RuleExpression.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>
#include <vector>

namespace Quillmarten::LocalBackend {

namespace {

// Thrown while an expression is evaluated; the rule then counts as false.
struct EvaluationFailure
{
};

// Thrown while an expression is parsed.
struct SyntaxError
{
    QString reason;
};

// text holds the name, string, pattern or symbol. number holds a numeric literal, or 1 for a regex
// with the i flag.
struct Token
{
    enum class Kind
    {
        end,
        identifier,
        number,
        text,
        regex,
        symbol,
    };
    Kind kind = Kind::end;
    QString text;
    double number = 0;
};

std::vector<Token> tokenize(const QString &source)
{
    std::vector<Token> tokens;
    // A '/' starts a regex only at the start or after an operator or opening symbol. After a name,
    // number, text, ')' or ']' it is division. For example, "a / 2" divides, while
    // "x.matches(/ab/)" gives a regex.
    const auto previousAllowsRegex = [&tokens] {
        if (tokens.empty())
            return true;
        const Token &last = tokens.back();
        return last.kind == Token::Kind::symbol && last.text != u")" && last.text != u"]";
    };
    qsizetype i = 0;
    while (i < source.size()) {
        const QChar c = source[i];
        if (c.isSpace()) {
            ++i;
        } else if (c.isLetter() || c == u'_' || c == u'$') {
            const qsizetype start = i;
            while (i < source.size() &&
                   (source[i].isLetterOrNumber() || source[i] == u'_' || source[i] == u'$'))
                ++i;
            tokens.push_back({Token::Kind::identifier, source.mid(start, i - start)});
        } else if (c.isDigit()) {
            const qsizetype start = i;
            while (i < source.size() && (source[i].isDigit() || source[i] == u'.'))
                ++i;
            bool ok = false;
            const double value = source.mid(start, i - start).toDouble(&ok);
            if (!ok)
                throw SyntaxError{QStringLiteral("bad number at ") + QString::number(start)};
            tokens.push_back({Token::Kind::number, {}, value});
        } else if (c == u'\'' || c == u'"') {
            QString text;
            ++i;
            // A backslash is dropped and the next character is kept literally, so \n gives the
            // letter n, not a newline.
            while (i < source.size() && source[i] != c) {
                if (source[i] == u'\\' && i + 1 < source.size())
                    ++i;
                text += source[i++];
            }
            if (i >= source.size())
                throw SyntaxError{QStringLiteral("unterminated text")};
            ++i;
            tokens.push_back({Token::Kind::text, text});
        } else if (c == u'/' && previousAllowsRegex()) {
            QString pattern;
            ++i;
            // Inside a regex, the backslash and the next character are both kept, so
            // QRegularExpression sees the escape and \/ does not end the pattern.
            while (i < source.size() && source[i] != u'/') {
                if (source[i] == u'\\' && i + 1 < source.size())
                    pattern += source[i++];
                pattern += source[i++];
            }
            if (i >= source.size())
                throw SyntaxError{QStringLiteral("unterminated regular expression")};
            ++i;
            QString flags;
            while (i < source.size() && source[i].isLetter())
                flags += source[i++];
            // Only the i flag is accepted. It is carried in Token::number as 1.0.
            if (!flags.isEmpty() && flags != u"i")
                throw SyntaxError{QStringLiteral("unknown regular expression flags ") + flags};
            tokens.push_back({Token::Kind::regex, pattern, flags.isEmpty() ? 0.0 : 1.0});
        } else {
            // Longer symbols come first, so find_if matches "===" before "==" or "<=" before "<".
            // A lone '=' matches nothing and is a syntax error.
            static const QStringList symbols{
                QStringLiteral("==="), QStringLiteral("!=="), QStringLiteral("=="), QStringLiteral("!="),
                QStringLiteral("<="),  QStringLiteral(">="),  QStringLiteral("&&"), QStringLiteral("||"),
                QStringLiteral("<"),   QStringLiteral(">"),   QStringLiteral("!"),  QStringLiteral("+"),
                QStringLiteral("-"),   QStringLiteral("*"),   QStringLiteral("/"),  QStringLiteral("%"),
                QStringLiteral("?"),   QStringLiteral(":"),   QStringLiteral("("),  QStringLiteral(")"),
                QStringLiteral("["),   QStringLiteral("]"),   QStringLiteral("."),  QStringLiteral(","),
            };
            const auto match = std::find_if(symbols.begin(), symbols.end(), [&](const QString &symbol) {
                return QStringView(source).mid(i).startsWith(symbol);
            });
            if (match == symbols.end())
                throw SyntaxError{QStringLiteral("unexpected \"") + c + QStringLiteral("\"")};
            tokens.push_back({Token::Kind::symbol, *match});
            i += match->size();
        }
    }
    // The final end token lets the parser read current() without bounds checks. primary() throws
    // as soon as it consumes that token.
    tokens.push_back({});
    return tokens;
}

// A value met while evaluating.
struct Value
{
    // auth keeps the uid in text, regex uses the regex member, and list holds only texts.
    enum class Kind
    {
        null,
        boolean,
        number,
        text,
        snapshot,
        auth,
        regex,
        list,
    };
    Kind kind = Kind::null;
    bool boolean = false;
    double number = 0;
    QString text;
    // Not owned; the RuleData must outlive the evaluation.
    const RuleData *source = nullptr; // snapshot
    QStringList path;                 // snapshot
    // Shared, so copying a literal Value out of the tree reuses the regex compiled at parse time.
    std::shared_ptr<QRegularExpression> regex;
    QStringList list;

    static Value ofBool(bool value)
    {
        Value v;
        v.kind = Kind::boolean;
        v.boolean = value;
        return v;
    }
    static Value ofNumber(double value)
    {
        Value v;
        v.kind = Kind::number;
        v.number = value;
        return v;
    }
    static Value ofText(QString value)
    {
        Value v;
        v.kind = Kind::text;
        v.text = std::move(value);
        return v;
    }
    static Value ofSnapshot(const RuleData *source, QStringList path)
    {
        // A context without this source, for example no newData, makes the whole rule fail.
        if (source == nullptr)
            throw EvaluationFailure{};
        Value v;
        v.kind = Kind::snapshot;
        v.source = source;
        v.path = std::move(path);
        return v;
    }

    // The as* accessors never convert: a value of another kind throws, so "1" is not accepted as
    // the number 1.
    bool asBool() const
    {
        if (kind != Kind::boolean)
            throw EvaluationFailure{};
        return boolean;
    }
    double asNumber() const
    {
        if (kind != Kind::number)
            throw EvaluationFailure{};
        return number;
    }
    const QString &asText() const
    {
        if (kind != Kind::text)
            throw EvaluationFailure{};
        return text;
    }
};

// The primitive a snapshot's val() gives; a node with children is no value a rule can compare.
Value primitive(const QJsonValue &value)
{
    // Null and undefined become the null Value, so val() == null can be tested. An object or array
    // throws, so val() on a node with children fails the rule.
    switch (value.type()) {
    case QJsonValue::Bool:
        return Value::ofBool(value.toBool());
    case QJsonValue::Double:
        return Value::ofNumber(value.toDouble());
    case QJsonValue::String:
        return Value::ofText(value.toString());
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return {};
    default:
        throw EvaluationFailure{};
    }
}

bool equal(const Value &a, const Value &b)
{
    // Values of different kinds are just unequal, so 1 == '1' is false rather than a failure.
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case Value::Kind::null:
        return true;
    case Value::Kind::boolean:
        return a.boolean == b.boolean;
    case Value::Kind::number:
        return a.number == b.number;
    case Value::Kind::text:
        return a.text == b.text;
    // Snapshots, auth, regexes and lists cannot be compared at all.
    default:
        throw EvaluationFailure{};
    }
}

} // namespace

// A non-numeric or out-of-range array index gives undefined, which isPresent treats as absent.
QJsonValue childValue(const QJsonValue &value, const QString &key)
{
    if (value.isObject())
        return value.toObject().value(key);
    if (value.isArray()) {
        bool ok = false;
        const int index = key.toInt(&ok);
        return ok ? value.toArray().at(index) : QJsonValue();
    }
    return QJsonValue();
}

bool isPresent(const QJsonValue &value)
{
    return !value.isNull() && !value.isUndefined();
}

// literal is used only for Kind::literal. For member and call nodes, operands[0] is the target and
// call arguments follow it.
struct RuleExpression::Node
{
    enum class Kind
    {
        literal,
        identifier,
        member,
        call,
        unary,
        binary,
        conditional,
        list,
    };
    Kind kind = Kind::literal;
    Value literal;
    QString name; // identifier, member, method or operator
    std::vector<std::shared_ptr<const Node>> operands;

    Value evaluate(const RuleContext &context) const;
    Value call(const Value &target, const RuleContext &context) const;
};

namespace {

using NodePointer = std::shared_ptr<const RuleExpression::Node>;

class Parser
{
public:
    explicit Parser(const QString &source)
        : m_tokens(tokenize(source))
    {}

    // Tokens left over after a complete expression, as in "a b", are a syntax error.
    NodePointer parseAll()
    {
        NodePointer node = conditional();
        if (current().kind != Token::Kind::end)
            throw SyntaxError{QStringLiteral("unexpected text after the expression")};
        return node;
    }

private:
    using Kind = RuleExpression::Node::Kind;

    const Token &current() const { return m_tokens[m_position]; }
    bool isSymbol(QStringView symbol) const
    {
        return current().kind == Token::Kind::symbol && current().text == symbol;
    }
    void expect(QStringView symbol)
    {
        if (!isSymbol(symbol))
            throw SyntaxError{QStringLiteral("expected \"") + symbol.toString() + QStringLiteral("\"")};
        ++m_position;
    }

    static NodePointer make(Kind kind, QString name, std::vector<NodePointer> operands)
    {
        auto node = std::make_shared<RuleExpression::Node>();
        node->kind = kind;
        node->name = std::move(name);
        node->operands = std::move(operands);
        return node;
    }

    // Both branches are parsed with conditional(), so nesting works on either side, and a ? b : c
    // ? d : e groups as a ? b : (c ? d : e).
    NodePointer conditional()
    {
        NodePointer condition = binary(0);
        if (!isSymbol(u"?"))
            return condition;
        ++m_position;
        NodePointer whenTrue = conditional();
        expect(u":");
        NodePointer whenFalse = conditional();
        return make(Kind::conditional, {}, {condition, whenTrue, whenFalse});
    }

    // A higher level binds tighter. -1 marks symbols that are not binary operators, such as ')' or
    // '?', and those end binary().
    static int precedence(const QString &symbol)
    {
        static const QHash<QString, int> levels{
            {QStringLiteral("||"), 1}, {QStringLiteral("&&"), 2},  {QStringLiteral("=="), 3},
            {QStringLiteral("!="), 3}, {QStringLiteral("==="), 3}, {QStringLiteral("!=="), 3},
            {QStringLiteral("<"), 4},  {QStringLiteral("<="), 4},  {QStringLiteral(">"), 4},
            {QStringLiteral(">="), 4}, {QStringLiteral("+"), 5},   {QStringLiteral("-"), 5},
            {QStringLiteral("*"), 6},  {QStringLiteral("/"), 6},   {QStringLiteral("%"), 6},
        };
        return levels.value(symbol, -1);
    }

    NodePointer binary(int minimum)
    {
        NodePointer left = unary();
        while (current().kind == Token::Kind::symbol) {
            const QString symbol = current().text;
            const int level = precedence(symbol);
            if (level < 0 || level < minimum)
                break;
            ++m_position;
            // Parsing the right side at level + 1 makes operators of one level group to the left.
            // In "a - b - c", the inner call stops at the second '-', which gives (a - b) - c.
            NodePointer right = binary(level + 1);
            left = make(Kind::binary, symbol, {left, right});
        }
        return left;
    }

    NodePointer unary()
    {
        // Unary operators nest ("!!x") and apply after member access, so -a.length is -(a.length).
        if (isSymbol(u"!") || isSymbol(u"-")) {
            const QString symbol = current().text;
            ++m_position;
            return make(Kind::unary, symbol, {unary()});
        }
        return postfix(primary());
    }

    // Only '.' continues an operand. A name followed by '(' becomes a call, and there is no
    // bracket indexing.
    NodePointer postfix(NodePointer node)
    {
        while (isSymbol(u".")) {
            ++m_position;
            if (current().kind != Token::Kind::identifier)
                throw SyntaxError{QStringLiteral("expected a name after \".\"")};
            const QString name = current().text;
            ++m_position;
            if (!isSymbol(u"(")) {
                node = make(Kind::member, name, {node});
                continue;
            }
            ++m_position;
            std::vector<NodePointer> operands{node};
            // An empty list and a trailing comma are both accepted: after the last argument, a ','
            // is consumed and the loop then finds ')'.
            while (!isSymbol(u")")) {
                operands.push_back(conditional());
                if (!isSymbol(u")"))
                    expect(u",");
            }
            ++m_position;
            node = make(Kind::call, name, std::move(operands));
        }
        return node;
    }

    NodePointer primary()
    {
        const Token token = current();
        ++m_position;
        switch (token.kind) {
        case Token::Kind::number: {
            auto node = std::make_shared<RuleExpression::Node>();
            node->literal = Value::ofNumber(token.number);
            return node;
        }
        case Token::Kind::text: {
            auto node = std::make_shared<RuleExpression::Node>();
            node->literal = Value::ofText(token.text);
            return node;
        }
        case Token::Kind::regex: {
            auto node = std::make_shared<RuleExpression::Node>();
            node->literal.kind = Value::Kind::regex;
            // Regexes are compiled once, at parse time, and an invalid pattern is refused there
            // rather than at evaluation.
            node->literal.regex = std::make_shared<QRegularExpression>(
                token.text, token.number != 0 ? QRegularExpression::CaseInsensitiveOption
                                              : QRegularExpression::NoPatternOption);
            if (!node->literal.regex->isValid())
                throw SyntaxError{QStringLiteral("bad regular expression /") + token.text + u'/'};
            return node;
        }
        case Token::Kind::identifier: {
            auto node = std::make_shared<RuleExpression::Node>();
            if (token.text == u"true" || token.text == u"false") {
                node->literal = Value::ofBool(token.text == u"true");
            } else if (token.text == u"null") {
                node->literal = Value();
            } else {
                // Names outside this list are refused at parse time. A $-name is accepted here but
                // fails at evaluation if the context does not bind it.
                static const QStringList known{QStringLiteral("auth"), QStringLiteral("root"),
                                               QStringLiteral("data"), QStringLiteral("newData"),
                                               QStringLiteral("now")};
                if (!known.contains(token.text) && !token.text.startsWith(u'$'))
                    throw SyntaxError{QStringLiteral("unknown name ") + token.text};
                node->kind = Kind::identifier;
                node->name = token.text;
            }
            return node;
        }
        case Token::Kind::symbol:
            if (token.text == u"(") {
                NodePointer inner = conditional();
                expect(u")");
                // Parentheses only group and leave no node of their own.
                return inner;
            }
            if (token.text == u"[") {
                std::vector<NodePointer> items;
                while (!isSymbol(u"]")) {
                    items.push_back(conditional());
                    if (!isSymbol(u"]"))
                        expect(u",");
                }
                ++m_position;
                return make(Kind::list, {}, std::move(items));
            }
            // Any other symbol in operand position falls through to the error below.
            break;
        case Token::Kind::end:
            throw SyntaxError{QStringLiteral("the expression ends too early")};
        }
        throw SyntaxError{QStringLiteral("unexpected \"") + token.text + QStringLiteral("\"")};
    }

    std::vector<Token> m_tokens;
    size_t m_position = 0;
};

} // namespace

Value RuleExpression::Node::evaluate(const RuleContext &context) const
{
    switch (kind) {
    case Kind::literal:
        return literal;
    case Kind::identifier:
        if (name == u"auth") {
            // Without a uid, auth is null, so "auth != null" can be tested, while auth.uid then
            // fails.
            if (!context.uid)
                return {};
            Value auth;
            auth.kind = Value::Kind::auth;
            auth.text = *context.uid;
            return auth;
        }
        // root is the current data at the empty path. data and newData are snapshots at the rule's
        // location, in the current and proposed trees.
        if (name == u"root")
            return Value::ofSnapshot(context.data, {});
        if (name == u"data")
            return Value::ofSnapshot(context.data, context.location);
        if (name == u"newData")
            return Value::ofSnapshot(context.newData, context.location);
        if (name == u"now")
            return Value::ofNumber(double(context.now));
        // Variables are bound by name, with the '$' included, and always evaluate as text.
        if (!context.variables.contains(name))
            throw EvaluationFailure{};
        return Value::ofText(context.variables.value(name));
    case Kind::member: {
        const Value target = operands[0]->evaluate(context);
        if (target.kind == Value::Kind::auth && name == u"uid")
            return Value::ofText(target.text);
        // provider is always the text "password".
        if (target.kind == Value::Kind::auth && name == u"provider")
            return Value::ofText(QStringLiteral("password"));
        // length counts UTF-16 code units.
        if (target.kind == Value::Kind::text && name == u"length")
            return Value::ofNumber(double(target.text.size()));
        throw EvaluationFailure{};
    }
    case Kind::call:
        return call(operands[0]->evaluate(context), context);
    case Kind::unary: {
        const Value operand = operands[0]->evaluate(context);
        return name == u"!" ? Value::ofBool(!operand.asBool()) : Value::ofNumber(-operand.asNumber());
    }
    case Kind::binary: {
        const Value left = operands[0]->evaluate(context);
        // && and || short-circuit, so in "auth != null && auth.uid == $uid" the right side is
        // never reached without a uid. Both sides must be booleans.
        if (name == u"&&")
            return Value::ofBool(left.asBool() && operands[1]->evaluate(context).asBool());
        if (name == u"||")
            return Value::ofBool(left.asBool() || operands[1]->evaluate(context).asBool());
        const Value right = operands[1]->evaluate(context);
        // Loose and strict equality behave the same here.
        if (name == u"==" || name == u"===")
            return Value::ofBool(equal(left, right));
        if (name == u"!=" || name == u"!==")
            return Value::ofBool(!equal(left, right));
        // If either side is text, '+' joins texts, with numbers written by QString::number: 'a' +
        // 1 gives "a1". A boolean or null joined to text fails.
        if (name == u"+" && (left.kind == Value::Kind::text || right.kind == Value::Kind::text)) {
            const auto asText = [](const Value &value) {
                return value.kind == Value::Kind::number ? QString::number(value.number) : value.asText();
            };
            return Value::ofText(asText(left) + asText(right));
        }
        if (name == u"<" || name == u"<=" || name == u">" || name == u">=") {
            int order = 0;
            // Two texts compare case-sensitively by UTF-16 code unit. Any other mix must be two
            // numbers, or asNumber fails.
            if (left.kind == Value::Kind::text && right.kind == Value::Kind::text) {
                order = left.text.compare(right.text);
            } else {
                const double a = left.asNumber();
                const double b = right.asNumber();
                order = a < b ? -1 : (a > b ? 1 : 0);
            }
            return Value::ofBool(name == u"<"    ? order < 0
                                 : name == u"<=" ? order <= 0
                                 : name == u">"  ? order > 0
                                                 : order >= 0);
        }
        const double a = left.asNumber();
        const double b = right.asNumber();
        if (name == u"+")
            return Value::ofNumber(a + b);
        if (name == u"-")
            return Value::ofNumber(a - b);
        if (name == u"*")
            return Value::ofNumber(a * b);
        // Division or modulo by zero fails the rule instead of giving infinity or NaN. fmod keeps
        // the sign of the dividend: -7 % 3 gives -1.
        if (b == 0)
            throw EvaluationFailure{};
        return Value::ofNumber(name == u"/" ? a / b : std::fmod(a, b));
    }
    case Kind::conditional:
        // Only the chosen branch is evaluated, and the condition must be a boolean.
        return operands[0]->evaluate(context).asBool() ? operands[1]->evaluate(context)
                                                       : operands[2]->evaluate(context);
    case Kind::list: {
        Value list;
        list.kind = Value::Kind::list;
        for (const auto &item : operands)
            list.list.append(item->evaluate(context).asText());
        return list;
    }
    }
    // Reached only for a kind not handled above.
    throw EvaluationFailure{};
}

Value RuleExpression::Node::call(const Value &target, const RuleContext &context) const
{
    // Every argument is evaluated before the method is chosen, so a failing argument fails the
    // call even if the method would not use it.
    std::vector<Value> arguments;
    for (size_t i = 1; i < operands.size(); ++i)
        arguments.push_back(operands[i]->evaluate(context));
    const auto argumentCount = [&arguments](size_t count) {
        if (arguments.size() != count)
            throw EvaluationFailure{};
    };

    if (target.kind == Value::Kind::snapshot) {
        // Data is read from the source only here, at the snapshot's path, when a method needs it.
        const auto valueHere = [&target] { return target.source->value(target.path); };
        if (name == u"child") {
            argumentCount(1);
            QStringList path = target.path;
            // child takes a slash path with empty segments skipped, so child('a//b') reaches a/b
            // and child('') stays at the same node.
            path += arguments[0].asText().split(u'/', Qt::SkipEmptyParts);
            return Value::ofSnapshot(target.source, path);
        }
        if (name == u"parent") {
            argumentCount(0);
            // parent() of the root fails the rule.
            if (target.path.isEmpty())
                throw EvaluationFailure{};
            return Value::ofSnapshot(target.source, target.path.mid(0, target.path.size() - 1));
        }
        if (name == u"val") {
            argumentCount(0);
            return primitive(valueHere());
        }
        if (name == u"exists") {
            argumentCount(0);
            return Value::ofBool(isPresent(valueHere()));
        }
        if (name == u"hasChild") {
            argumentCount(1);
            QJsonValue value = valueHere();
            // Walks the path one segment at a time through objects and arrays. A missing step
            // gives undefined.
            for (const QString &key : arguments[0].asText().split(u'/', Qt::SkipEmptyParts))
                value = childValue(value, key);
            return Value::ofBool(isPresent(value));
        }
        if (name == u"hasChildren") {
            const QJsonValue value = valueHere();
            // hasChildren() without an argument is true only for a non-empty object or array.
            if (arguments.empty())
                return Value::ofBool((value.isObject() && !value.toObject().isEmpty()) ||
                                     (value.isArray() && !value.toArray().isEmpty()));
            argumentCount(1);
            if (arguments[0].kind != Value::Kind::list)
                throw EvaluationFailure{};
            return Value::ofBool(
                std::all_of(arguments[0].list.begin(), arguments[0].list.end(),
                            [&value](const QString &key) { return isPresent(childValue(value, key)); }));
        }
        if (name == u"isNumber" || name == u"isString" || name == u"isBoolean") {
            argumentCount(0);
            const QJsonValue value = valueHere();
            // Absent values are none of these types, so all three tests give false for them.
            return Value::ofBool(name == u"isNumber"   ? value.isDouble()
                                 : name == u"isString" ? value.isString()
                                                       : value.isBool());
        }
        throw EvaluationFailure{};
    }

    // Any target that is not a snapshot must be text, so methods on numbers, auth or lists fail.
    const QString &text = target.asText();
    if (name == u"matches") {
        argumentCount(1);
        if (arguments[0].kind != Value::Kind::regex)
            throw EvaluationFailure{};
        // hasMatch finds a match anywhere in the text unless the pattern itself anchors it with ^
        // or $.
        return Value::ofBool(arguments[0].regex->match(text).hasMatch());
    }
    if (name == u"contains" || name == u"beginsWith" || name == u"endsWith") {
        argumentCount(1);
        const QString &part = arguments[0].asText();
        return Value::ofBool(name == u"contains"     ? text.contains(part)
                             : name == u"beginsWith" ? text.startsWith(part)
                                                     : text.endsWith(part));
    }
    if (name == u"replace") {
        argumentCount(2);
        QString result = text;
        // Replaces every occurrence of the literal text, case-sensitively; the first argument is
        // not a regex.
        return Value::ofText(result.replace(arguments[0].asText(), arguments[1].asText()));
    }
    if (name == u"toLowerCase" || name == u"toUpperCase") {
        argumentCount(0);
        return Value::ofText(name == u"toLowerCase" ? text.toLower() : text.toUpper());
    }
    throw EvaluationFailure{};
}

std::variant<RuleExpression, QString> RuleExpression::parse(const QString &text)
{
    // Only SyntaxError is caught. An expression is either fully parsed or replaced by the reason
    // text.
    try {
        RuleExpression expression;
        expression.m_root = Parser(text).parseAll();
        return expression;
    } catch (const SyntaxError &error) {
        return error.reason;
    }
}

// A rule that evaluates to the given boolean without parsing any text.
RuleExpression RuleExpression::constant(bool value)
{
    auto node = std::make_shared<Node>();
    node->literal = Value::ofBool(value);
    RuleExpression expression;
    expression.m_root = std::move(node);
    return expression;
}

bool RuleExpression::allows(const RuleContext &context) const
{
    try {
        const Value result = m_root->evaluate(context);
        // Only a boolean true allows. A number, text or null result denies, as does any
        // EvaluationFailure.
        return result.kind == Value::Kind::boolean && result.boolean;
    } catch (const EvaluationFailure &) {
        return false;
    }
}

} // namespace Quillmarten::LocalBackend
