#include "Platform/SecretInUse.h"

#include "Platform/SecretReadings.h"

#include <QRegularExpression>
#include <QStringList>
#include <QVarLengthArray>

#include <algorithm>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <vector>

namespace Quillmarten {

using namespace Qt::StringLiterals;

namespace {

constexpr QChar cut(0x2026);
// Marks the cuts of secrets in a server's words until they have been read for a cut inside a word;
// a noncharacter, which no text is meant to hold.
constexpr QChar secretCutMark(0xFDD0);
// A key or token nobody here holds is cut when it is at least this long and reads as random.
constexpr qsizetype shortestTokenRun = 40;

// One character of a secret, in each way an echo may write it: as typed, percent-encoded (its
// UTF-8 bytes), percent-encoded twice (a form body quoted in an address), "+" for a space as a
// form writes it, and escaped inside a JSON text. Each is held
// case-folded, as the text it is looked for in.
struct SecretCharacter
{
    QStringList spellings;
    bool space = false;
};

struct Secret
{
    QList<SecretCharacter> characters;
    qsizetype length = 0;
    // The first unit of each spelling of the first character: where none of them stands, no
    // search needs to begin.
    QString firstUnits;
};

struct Entry
{
    QString text;
    Secret secret;
};

struct Registry
{
    std::mutex lock;
    std::list<Entry> entries;
};

// Never destroyed: a secret may be let go by a static object at exit.
Registry &registry()
{
    static Registry *const shared = new Registry;
    return *shared;
}

QString hexDigits(uint value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0'));
}

QString caseFolded(QStringView text)
{
    QString folded(text.size(), Qt::Uninitialized);
    std::transform(text.begin(), text.end(), folded.begin(), [](QChar unit) { return unit.toCaseFolded(); });
    return folded;
}

SecretCharacter spellingsOf(QStringView typed)
{
    QStringList spellings{typed.toString()};
    QString percent;
    QString percentTwice;
    for (const char byte : typed.toUtf8()) {
        percent += u'%' + hexDigits(uchar(byte), 2);
        percentTwice += u"%25" + hexDigits(uchar(byte), 2);
    }
    spellings.append(percent);
    spellings.append(percentTwice);
    const bool space = typed == u" ";
    if (space) {
        spellings.append(QStringLiteral("+"));
        spellings.append(QStringLiteral("%2B"));
    }
    if (typed == u"\\" || typed == u"\"" || typed == u"/")
        spellings.append(u'\\' + typed);
    // Any character, not only those beyond ASCII: some encoders escape "<", "&" and "'" too.
    QString escaped;
    for (const QChar unit : typed)
        escaped += u"\\u" + hexDigits(unit.unicode(), 4);
    spellings.append(escaped);

    SecretCharacter character;
    character.space = space;
    for (const QString &spelling : std::as_const(spellings))
        character.spellings.append(caseFolded(spelling));
    character.spellings.removeDuplicates();
    return character;
}

Secret secretOf(const QString &text)
{
    Secret secret;
    secret.length = text.size();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype units =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        secret.characters.append(spellingsOf(QStringView(text).sliced(i, units)));
        i += units - 1;
    }
    for (const QString &spelling : std::as_const(secret.characters.constFirst().spellings)) {
        if (!secret.firstUnits.contains(spelling.front()))
            secret.firstUnits.append(spelling.front());
    }
    return secret;
}

QList<Secret> secretsToCut(TextOrigin origin)
{
    QList<Secret> secrets;
    Registry &shared = registry();
    const std::lock_guard lock(shared.lock);
    for (const Entry &entry : shared.entries) {
        if (origin == TextOrigin::server || entry.secret.length >= shortestSecretCutAnywhere)
            secrets.append(entry.secret);
    }
    return secrets;
}

QStringList textsInUse()
{
    QStringList texts;
    Registry &shared = registry();
    const std::lock_guard lock(shared.lock);
    for (const Entry &entry : shared.entries)
        texts.append(entry.text);
    return texts;
}

bool isLineBreak(QChar character)
{
    return character == u'\n' || character == u'\r';
}

// A text that may echo secrets, searched for each of them however it writes one: letters in
// either case, and broken across lines anywhere inside, as a server that wraps long lines does:
// a line feed or carriage return, or one escaped inside a JSON text ("\n"), with the blanks
// around it.
class Echo
{
public:
    explicit Echo(QStringView text)
        : m_text(caseFolded(text))
        , m_breaks(std::any_of(text.begin(), text.end(), isLineBreak) || text.contains(u"\\n") ||
                   text.contains(u"\\r"))
    {}

    // Where the text holds `secret` from `start` on: the end of each way it may be read there.
    QVarLengthArray<qsizetype, 4> endsOf(const Secret &secret, qsizetype start) const
    {
        if (!secret.firstUnits.contains(m_text[start]))
            return {};
        QVarLengthArray<qsizetype, 4> ends{start};
        for (qsizetype i = 0; i < secret.characters.size() && !ends.isEmpty(); ++i) {
            const SecretCharacter &character = secret.characters.at(i);
            const bool inside = i > 0;
            QVarLengthArray<qsizetype, 4> next;
            const auto add = [&next](qsizetype end) {
                if (end >= 0 && !next.contains(end))
                    next.append(end);
            };
            // Several spellings may fit at once ("%" as typed and "%25"); each reading goes on.
            for (const qsizetype at : std::as_const(ends)) {
                for (const QString &spelling : character.spellings)
                    add(spelledAt(at, spelling, inside));
                // Wrapping a line at a space puts the break in its place.
                if (character.space && inside && afterBreak(at) > at)
                    add(afterBreak(at));
            }
            // Copied, not moved: Qt 6.4's move assignment of a QVarLengthArray leaks the memory of
            // a target that had grown beyond its own storage.
            ends.clear();
            ends.append(next.constData(), next.size());
        }
        return ends;
    }

private:
    // Where the line break that begins at `at` ends; `at` when none begins there.
    qsizetype afterBreak(qsizetype at) const
    {
        if (!m_breaks)
            return at;
        // The run is read once, however many readings ask from inside it.
        if (at < m_run.start || at >= m_run.end)
            m_run = runFrom(at);
        return at < m_run.lastBreakEnd ? m_run.end : at;
    }

    // The blanks and line breaks from `at` on, escaped ones included.
    struct Run
    {
        qsizetype start = 0;
        qsizetype end = 0;
        qsizetype lastBreakEnd = 0;
    };

    Run runFrom(qsizetype at) const
    {
        Run run{at, at, at};
        while (run.end < m_text.size()) {
            const QChar unit = m_text[run.end];
            const QChar next = run.end + 1 < m_text.size() ? m_text[run.end + 1] : QChar();
            if (isLineBreak(unit)) {
                run.lastBreakEnd = ++run.end;
            } else if (unit == u' ' || unit == u'\t') {
                ++run.end;
            } else if (unit == u'\\' && (next == u'n' || next == u'r')) {
                run.lastBreakEnd = run.end += 2;
            } else if (unit == u'\\' && next == u't') {
                run.end += 2;
            } else {
                break;
            }
        }
        return run;
    }

    // Where `spelling` ends when the text writes it from `at`; -1 when it does not. A line break
    // may stand before any of its characters, but not before the first one of the secret.
    qsizetype spelledAt(qsizetype at, QStringView spelling, bool inside) const
    {
        for (qsizetype k = 0; k < spelling.size(); ++k) {
            if (at < m_text.size() && m_text[at] == spelling[k]) {
                ++at;
                continue;
            }
            if (k == 0 && !inside)
                return -1;
            const qsizetype next = afterBreak(at);
            if (next == at || next == m_text.size() || m_text[next] != spelling[k])
                return -1;
            at = next + 1;
        }
        return at;
    }

    // Its letters case-folded, as the spellings are.
    QString m_text;
    bool m_breaks;
    mutable Run m_run;
};

bool isHexDigit(QChar unit)
{
    return (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'f') || (unit >= u'A' && unit <= u'F');
}

bool isPercentByte(QStringView text, qsizetype at)
{
    return at >= 0 && at + 3 <= text.size() && text[at] == u'%' && isHexDigit(text[at + 1]) &&
           isHexDigit(text[at + 2]);
}

char percentByte(QStringView text, qsizetype at)
{
    return char(text.sliced(at + 1, 2).toUInt(nullptr, 16));
}

bool isJsonUnitEscape(QStringView text, qsizetype at)
{
    return at >= 0 && at + 6 <= text.size() && text[at] == u'\\' && text[at + 1] == u'u' &&
           std::all_of(text.begin() + at + 2, text.begin() + at + 6, isHexDigit);
}

bool isJsonShortEscape(QStringView text, qsizetype at)
{
    return at >= 0 && at + 2 <= text.size() && text[at] == u'\\' &&
           QStringView(u"\"\\/bfnrt").contains(text[at + 1]);
}

// The character beside a stretch of text, read as an echo writes it: percent-encoded bytes and
// JSON escapes stand for what they encode. `edge` is where its spelling begins (before the
// stretch) or ends (after it).
struct Neighbour
{
    char32_t code;
    qsizetype edge;
};

std::optional<Neighbour> neighbourBefore(QStringView text, qsizetype at)
{
    if (at <= 0)
        return std::nullopt;
    QByteArray bytes;
    qsizetype from = at;
    while (bytes.size() < 4 && isPercentByte(text, from - 3)) {
        from -= 3;
        bytes.prepend(percentByte(text, from));
        if ((uchar(bytes.front()) & 0xC0) != 0x80)
            break; // the first byte of its character
    }
    if (!bytes.isEmpty())
        return Neighbour{QString::fromUtf8(bytes).toUcs4().constLast(), from};
    if (isJsonUnitEscape(text, at - 6))
        return Neighbour{text.sliced(at - 4, 4).toUInt(nullptr, 16), at - 6};
    if (isJsonShortEscape(text, at - 2))
        return Neighbour{U' ', at - 2};
    if (at >= 2 && text[at - 1].isLowSurrogate() && text[at - 2].isHighSurrogate())
        return Neighbour{QChar::surrogateToUcs4(text[at - 2], text[at - 1]), at - 2};
    return Neighbour{text[at - 1].unicode(), at - 1};
}

std::optional<Neighbour> neighbourAfter(QStringView text, qsizetype at)
{
    if (at >= text.size())
        return std::nullopt;
    QByteArray bytes;
    qsizetype to = at;
    while (bytes.size() < 4 && isPercentByte(text, to)) {
        const char byte = percentByte(text, to);
        if (!bytes.isEmpty() && (uchar(byte) & 0xC0) != 0x80)
            break; // the next character begins
        bytes.append(byte);
        to += 3;
    }
    if (!bytes.isEmpty())
        return Neighbour{QString::fromUtf8(bytes).toUcs4().constFirst(), to};
    if (isJsonUnitEscape(text, at))
        return Neighbour{text.sliced(at + 2, 4).toUInt(nullptr, 16), at + 6};
    if (isJsonShortEscape(text, at))
        return Neighbour{U' ', at + 2};
    if (at + 1 < text.size() && text[at].isHighSurrogate() && text[at + 1].isLowSurrogate())
        return Neighbour{QChar::surrogateToUcs4(text[at], text[at + 1]), at + 2};
    return Neighbour{text[at].unicode(), at + 1};
}

bool isWordCharacter(char32_t code)
{
    return QChar::isLetterOrNumber(code) || QChar::isMark(code) || code == U'_';
}

using Stretch = std::pair<qsizetype, qsizetype>;

// `text` with each stretch of `cuts` replaced by one `mark`; stretches that overlap or touch (one
// secret holding another, or two side by side) by one mark together.
QString withCuts(const QString &text, std::vector<Stretch> cuts, QChar mark = cut)
{
    if (cuts.empty())
        return text;
    std::sort(cuts.begin(), cuts.end());
    QString cleaned;
    cleaned.reserve(text.size());
    qsizetype copied = 0;
    for (auto it = cuts.cbegin(); it != cuts.cend();) {
        const qsizetype start = it->first;
        qsizetype end = it->second;
        for (++it; it != cuts.cend() && it->first <= end; ++it)
            end = std::max(end, it->second);
        cleaned += QStringView(text).sliced(copied, start - copied);
        cleaned += mark;
        copied = end;
    }
    cleaned += QStringView(text).sliced(copied);
    return cleaned;
}

// `text` with every secret of `secrets` cut, wherever the text spells one, each cut marked by
// `mark`.
QString withoutSecretsInUse(const QString &text, const QList<Secret> &secrets, QChar mark)
{
    if (secrets.isEmpty())
        return text;
    const Echo echo(text);
    std::vector<Stretch> cuts;
    for (const Secret &secret : secrets) {
        for (qsizetype start = 0; start < text.size();) {
            QVarLengthArray<qsizetype, 4> ends = echo.endsOf(secret, start);
            std::sort(ends.begin(), ends.end(), std::greater<>());
            const auto end = std::find_if(ends.cbegin(), ends.cend(), [&](qsizetype candidate) {
                return secret.length >= shortestSecretCutAnywhere || standsWhole(text, start, candidate);
            });
            if (end == ends.cend()) {
                ++start;
                continue;
            }
            cuts.emplace_back(start, *end);
            start = *end;
        }
    }
    return withCuts(text, std::move(cuts), mark);
}

// Each thread its own: a pattern is matched from whichever thread logs.
template<QRegularExpression (*make)()> const QRegularExpression &pattern()
{
    thread_local const QRegularExpression expression = make();
    return expression;
}

// "\s" is any blank or line break of Unicode's, not only ASCII's: a query or a user name ends at a
// no-break space or a line separator as at a space, and the words after it stay.
constexpr auto unicodeOptions = QRegularExpression::UseUnicodePropertiesOption;

// A character of a query: no blank, quote or angle bracket, nor a line break or tab written as an
// escape ("\n" of a JSON text quoted whole), nor one of `alsoEnding`.
QString queryCharacter(QStringView alsoEnding)
{
    return uR"((?:\\(?![nrt])|[^\s"'<>\\)"_s + alsoEnding + u"])";
}

QRegularExpression addressUser()
{
    return QRegularExpression(QStringLiteral(R"((\bhttps?://)[^/\s?#@]+@)"),
                              QRegularExpression::CaseInsensitiveOption | unicodeOptions);
}

// The query runs to the next blank, quote or angle bracket, or to a fragment.
QRegularExpression addressQuery()
{
    return QRegularExpression(uR"((\bhttps?://[^\s?#]*\?))"_s + queryCharacter(u"#") + u'+',
                              QRegularExpression::CaseInsensitiveOption | unicodeOptions);
}

// "?auth=…", "&key=…" wherever they stand, also in a path quoted without its host.
QRegularExpression queryItems()
{
    return QRegularExpression(uR"(([?&])[\w.~%\-\[\]]+=)"_s + queryCharacter(u"") + u'*', unicodeOptions);
}

// `text` with the query of each match of `query` cut: what follows its group 1, up to the match's
// end. A query inside parentheses ends at the ")" that closes a "(" opened before it, as a line
// that puts an address in parentheses writes it: that ")" and whatever follows it stay.
QString withQueriesCut(const QString &text, const QRegularExpression &query)
{
    QString cleaned;
    qsizetype copied = 0;
    // The "(" left open in the text before `counted`, the queries cut left out.
    qsizetype open = 0;
    qsizetype counted = 0;
    for (qsizetype from = 0;;) {
        const QRegularExpressionMatch match = query.match(text, from);
        if (!match.hasMatch())
            break;
        const qsizetype start = match.capturedEnd(1);
        for (; counted < start; ++counted) {
            if (text[counted] == u'(')
                ++open;
            else if (text[counted] == u')' && open > 0)
                --open;
        }
        qsizetype end = start;
        for (qsizetype inner = 0; end < match.capturedEnd(); ++end) {
            if (text[end] == u'(') {
                ++inner;
            } else if (text[end] == u')') {
                if (inner == 0 && open > 0)
                    break;
                inner = std::max<qsizetype>(inner - 1, 0);
            }
        }
        if (end > start) {
            cleaned += QStringView(text).sliced(copied, start - copied);
            cleaned += cut;
            copied = end;
            counted = end;
        }
        from = end;
    }
    if (copied == 0)
        return text;
    cleaned += QStringView(text).sliced(copied);
    return cleaned;
}

QRegularExpression webToken()
{
    return QRegularExpression(QStringLiteral(R"(\beyJ[A-Za-z0-9_\-]+\.[A-Za-z0-9_\-]+\.[A-Za-z0-9_\-]*)"));
}

bool isTokenCharacter(QChar unit)
{
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
           (unit >= u'0' && unit <= u'9') || unit == u'-' || unit == u'_';
}

// Whether a run of token characters reads as random, as a key or token does: letters of both
// cases, and the kind of character (lower-case letter, upper-case letter, digit) changing at one
// step in four or more. A reference a person reads out (upper-case words and digit groups between
// hyphens, even a word or two in mixed case) or a hex digest does not.
bool readsAsRandom(QStringView run)
{
    enum class Kind
    {
        other,
        lower,
        upper,
        digit
    };
    bool lower = false;
    bool upper = false;
    qsizetype changes = 0;
    Kind previous = Kind::other;
    for (const QChar unit : run) {
        const Kind kind = unit.isLower()   ? Kind::lower
                          : unit.isUpper() ? Kind::upper
                          : unit.isDigit() ? Kind::digit
                                           : Kind::other;
        lower = lower || kind == Kind::lower;
        upper = upper || kind == Kind::upper;
        if (kind != Kind::other && previous != Kind::other && kind != previous)
            ++changes;
        previous = kind;
    }
    return lower && upper && changes * 4 >= run.size();
}

QString withoutRandomRuns(const QString &text)
{
    std::vector<Stretch> cuts;
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = start;
        while (end < text.size() && isTokenCharacter(text[end]))
            ++end;
        const QStringView run = QStringView(text).sliced(start, end - start);
        if (run.size() >= shortestTokenRun && readsAsRandom(run))
            cuts.emplace_back(start, end);
        start = std::max(end, start + 1);
    }
    return withCuts(text, std::move(cuts));
}

// withoutSecrets(), each cut of a secret marked by `secretMark`.
QString withoutSecrets(QString text, TextOrigin origin, const QStringList &carried, QChar secretMark)
{
    if (text.isEmpty())
        return text;
    QList<Secret> secrets = secretsToCut(origin);
    if (origin == TextOrigin::server) {
        for (const QString &secret : carried) {
            if (!secret.isEmpty())
                secrets.append(secretOf(secret));
        }
    }
    text = withoutSecretsInUse(text, secrets, secretMark);
    if (text.contains(u"://")) {
        text.replace(pattern<addressUser>(), u"\\1" + QString(cut) + u'@');
        text = withQueriesCut(text, pattern<addressQuery>());
    }
    if (origin == TextOrigin::server) {
        text = withQueriesCut(text, pattern<queryItems>());
        text.replace(pattern<webToken>(), QString(cut));
        text = withoutRandomRuns(text);
    }
    return text;
}

} // namespace

struct SecretInUse::Registration
{
    explicit Registration(std::list<Entry>::iterator position)
        : entry(position)
    {}
    Registration(const Registration &) = delete;
    Registration &operator=(const Registration &) = delete;

    ~Registration()
    {
        Registry &shared = registry();
        const std::lock_guard lock(shared.lock);
        shared.entries.erase(entry);
    }

    std::list<Entry>::iterator entry;
};

bool standsWhole(QStringView text, qsizetype start, qsizetype end)
{
    using Step = std::optional<Neighbour> (*)(QStringView, qsizetype);
    const std::pair<Step, qsizetype> sides[] = {{neighbourBefore, start}, {neighbourAfter, end}};
    for (const auto &[step, at] : sides) {
        const std::optional<Neighbour> beside = step(text, at);
        if (!beside)
            continue;
        if (isWordCharacter(beside->code))
            return false;
        if (beside->code == U'-' || beside->code == U'.' || beside->code == U'@') {
            const std::optional<Neighbour> beyond = step(text, beside->edge);
            if (beyond && isWordCharacter(beyond->code))
                return false;
        }
    }
    return true;
}

SecretInUse::SecretInUse(const QString &secret)
{
    if (secret.isEmpty())
        return;
    Entry entry{secret, secretOf(secret)};
    Registry &shared = registry();
    const std::lock_guard lock(shared.lock);
    m_registration =
        std::make_shared<const Registration>(shared.entries.insert(shared.entries.end(), std::move(entry)));
}

QString withoutSecrets(QString text, TextOrigin origin, const QStringList &carried)
{
    return withoutSecrets(std::move(text), origin, carried, cut);
}

QString serverWords(const QString &text, const QStringList &carried)
{
    // No refusal needs more to say why; reading a hostile server's megabytes in every spelling
    // would hold the window up for seconds.
    if (text.size() > longestServerWords)
        return tooLongServerWords();
    // Where a secret was cut is told by a character of its own, which the server's words then no
    // longer hold.
    QString cleaned = withoutSecrets(QString(text).replace(secretCutMark, QChar::ReplacementCharacter),
                                     TextOrigin::server, carried, secretCutMark);
    // The last test is fail-safe: whatever spelling the cuts missed, a secret that can still be
    // read there takes the server's words with it. So does a secret cut out of a longer word
    // ("verifying …s"): what is left of the word tells it.
    if (quotesSecret(cleaned, carried + textsInUse()) || cutInsideWord(cleaned, secretCutMark))
        return withheldServerWords();
    return cleaned.replace(secretCutMark, cut);
}

QString withheldServerWords()
{
    return QStringLiteral("The server's answer quoted a secret, so it was left out.");
}

QString tooLongServerWords()
{
    return QStringLiteral("The server's answer was too long to show.");
}

bool standsInForServerWords(QStringView text)
{
    return text.contains(withheldServerWords()) || text.contains(tooLongServerWords());
}

} // namespace Quillmarten
