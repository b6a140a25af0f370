#include "Platform/SecretInUse.h"

#include <QRegularExpression>
#include <QStringList>
#include <QVarLengthArray>

#include <algorithm>
#include <list>
#include <mutex>
#include <vector>

namespace Quillmarten {

namespace {

constexpr QChar cut(0x2026);
// Shorter secrets (a test's API key) would cut ordinary words out of the program's own lines.
constexpr qsizetype shortestSecretInEveryLine = 8;

// One character of a secret, in each way an echo may write it: as typed, percent-encoded (its
// UTF-8 bytes), "+" for a space as a form writes it, and escaped inside a JSON text. Each is held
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
    Secret secret;
    SecretInUse::Reach reach;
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

QString upperHex(uint value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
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
    for (const char byte : typed.toUtf8())
        percent += u'%' + upperHex(uchar(byte), 2);
    spellings.append(percent);
    const bool space = typed == u" ";
    if (space)
        spellings.append(QStringLiteral("+"));
    if (typed == u"\\" || typed == u"\"" || typed == u"/")
        spellings.append(u'\\' + typed);
    // Any character, not only those beyond ASCII: some encoders escape "<", "&" and "'" too.
    QString escaped;
    for (const QChar unit : typed)
        escaped += u"\\u" + upperHex(unit.unicode(), 4);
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
        if (origin == TextOrigin::server || (entry.reach == SecretInUse::Reach::everyLine &&
                                             entry.secret.length >= shortestSecretInEveryLine))
            secrets.append(entry.secret);
    }
    return secrets;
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
            ends = std::move(next);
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

// `text` with every secret of `secrets` cut, each stretch of the text that spells one or more of
// them (one holding another, or two side by side) by one mark.
QString withoutSecretsInUse(const QString &text, const QList<Secret> &secrets)
{
    if (secrets.isEmpty())
        return text;
    const Echo echo(text);
    std::vector<std::pair<qsizetype, qsizetype>> cuts;
    for (const Secret &secret : secrets) {
        for (qsizetype start = 0; start < text.size();) {
            const QVarLengthArray<qsizetype, 4> ends = echo.endsOf(secret, start);
            if (ends.isEmpty()) {
                ++start;
                continue;
            }
            const qsizetype end = *std::max_element(ends.begin(), ends.end());
            cuts.emplace_back(start, end);
            start = end;
        }
    }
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
        cleaned += cut;
        copied = end;
    }
    cleaned += QStringView(text).sliced(copied);
    return cleaned;
}

// Each thread its own: a pattern is matched from whichever thread logs.
template<QRegularExpression (*make)()> const QRegularExpression &pattern()
{
    thread_local const QRegularExpression expression = make();
    return expression;
}

QRegularExpression addressUser()
{
    return QRegularExpression(QStringLiteral(R"((\bhttps?://)[^/\s?#@]+@)"),
                              QRegularExpression::CaseInsensitiveOption);
}

// The query runs to the next space, quote or angle bracket, or to a fragment.
QRegularExpression addressQuery()
{
    return QRegularExpression(QStringLiteral(R"((\bhttps?://[^\s?#]*\?)[^\s#"'<>]+)"),
                              QRegularExpression::CaseInsensitiveOption);
}

// "?auth=…", "&key=…" wherever they stand, also in a path quoted without its host.
QRegularExpression queryItems()
{
    return QRegularExpression(QStringLiteral(R"(([?&])[\w.~%\-\[\]]+=[^\s"'<>]*)"));
}

QRegularExpression emailAddress()
{
    return QRegularExpression(QStringLiteral(R"([\w.!#$%&'*+/=?^`{|}~\-]+(?:@|%40)[\w\-]+(?:\.[\w\-]+)+)"),
                              QRegularExpression::UseUnicodePropertiesOption);
}

QRegularExpression tokenLike()
{
    return QRegularExpression(QStringLiteral(R"(\beyJ[A-Za-z0-9_\-]+\.[A-Za-z0-9_\-]+\.[A-Za-z0-9_\-]*|)"
                                             R"([A-Za-z0-9_\-]{40,})"));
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

SecretInUse::SecretInUse(const QString &secret, Reach reach)
{
    if (secret.isEmpty())
        return;
    Entry entry{secretOf(secret), reach};
    Registry &shared = registry();
    const std::lock_guard lock(shared.lock);
    m_registration =
        std::make_shared<const Registration>(shared.entries.insert(shared.entries.end(), std::move(entry)));
}

QString withoutSecrets(QString text, TextOrigin origin)
{
    if (text.isEmpty())
        return text;
    text = withoutSecretsInUse(text, secretsToCut(origin));
    if (text.contains(u"://")) {
        text.replace(pattern<addressUser>(), u"\\1" + QString(cut) + u'@');
        text.replace(pattern<addressQuery>(), u"\\1" + QString(cut));
    }
    if (origin == TextOrigin::server) {
        text.replace(pattern<queryItems>(), u"\\1" + QString(cut));
        text.replace(pattern<emailAddress>(), QString(cut));
        text.replace(pattern<tokenLike>(), QString(cut));
    }
    return text;
}

} // namespace Quillmarten
