#include "Platform/SecretReadings.h"

#include "Platform/SecretInUse.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace Quillmarten {

namespace {

// An escape escaped again ("%2525", "&amp;#228;") takes a round for each time.
constexpr int undoRounds = 4;
// A run of Base64 or hex digits shorter than this holds no secret worth the search: eight
// characters of Base64 are six bytes.
constexpr qsizetype shortestEncodedRun = 8;
// What one run decoded may still hold encoded in turn (Base64 of a percent-encoded form) is read
// once more; a run this long is not, so that the readings of a long answer stay in proportion.
constexpr qsizetype longestRunReadAgain = 64 * 1024;

int hexValue(QChar unit)
{
    if (unit >= u'0' && unit <= u'9')
        return unit.unicode() - u'0';
    if (unit >= u'a' && unit <= u'f')
        return unit.unicode() - u'a' + 10;
    if (unit >= u'A' && unit <= u'F')
        return unit.unicode() - u'A' + 10;
    return -1;
}

// The number that the `digits` hex digits at `at` spell; -1 when they are not all hex digits or
// the text ends before them.
qint64 hexNumber(QStringView text, qsizetype at, qsizetype digits)
{
    if (at < 0 || at + digits > text.size())
        return -1;
    qint64 number = 0;
    for (qsizetype i = at; i < at + digits; ++i) {
        const int value = hexValue(text[i]);
        if (value < 0)
            return -1;
        number = number * 16 + value;
    }
    return number;
}

bool isCodePoint(qint64 code)
{
    return code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
}

// `bytes` as text: UTF-8 where they form it, and each other byte as the Latin-1 character it
// is, as "%E4" spells "ä" in an address encoded by an older page.
QString textOfBytes(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const uchar lead = uchar(bytes[i]);
        const qsizetype length = lead >= 0xC2 && lead <= 0xDF   ? 2
                                 : lead >= 0xE0 && lead <= 0xEF ? 3
                                 : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                                : 1;
        bool sequence = length > 1 && i + length <= bytes.size();
        for (qsizetype k = 1; sequence && k < length; ++k)
            sequence = (uchar(bytes[i + k]) & 0xC0) == 0x80;
        if (sequence) {
            const QString character = QString::fromUtf8(bytes.constData() + i, length);
            // An overlong form or an encoded surrogate decodes to the replacement character.
            if (!character.contains(QChar::ReplacementCharacter)) {
                text += character;
                i += length;
                continue;
            }
        }
        text += QChar(char16_t(lead));
        ++i;
    }
    return text;
}

// Decoded bytes as text: as textOfBytes() reads them and, where they hold a zero byte, also as
// UTF-16 in either byte order, as some systems encode a text before they write it in Base64.
QStringList textsOfBytes(const QByteArray &bytes)
{
    QStringList texts{textOfBytes(bytes)};
    if (bytes.size() >= 2 && bytes.contains('\0')) {
        QString littleEndian(bytes.size() / 2, Qt::Uninitialized);
        QString bigEndian(bytes.size() / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
            const uchar first = uchar(bytes[i]);
            const uchar second = uchar(bytes[i + 1]);
            littleEndian[i / 2] = QChar(char16_t(first | (second << 8)));
            bigEndian[i / 2] = QChar(char16_t((first << 8) | second));
        }
        texts << littleEndian << bigEndian;
    }
    return texts;
}

// One round of undoing escapes over a text: each escape the text holds is replaced by what it
// encodes. Bytes from neighbouring escapes are decoded together, so that the two bytes of "ä"
// make one character whether they came as "%C3%A4", "\xc3\xa4", "\303\244" or "=C3=A4".
class EscapeRound
{
public:
    explicit EscapeRound(QStringView text)
        : m_text(text)
    {
        m_out.reserve(text.size());
    }

    QString run()
    {
        while (m_at < m_text.size()) {
            const QChar unit = m_text[m_at];
            const bool undone = (unit == u'%' && percent()) || (unit == u'\\' && backslash()) ||
                                (unit == u'&' && characterReference()) || (unit == u'=' && quotedPrintable());
            if (!undone)
                put(m_text[m_at++]);
        }
        flushBytes();
        return withIdnaLabelsDecoded(std::move(m_out));
    }

private:
    void flushBytes()
    {
        if (m_bytes.isEmpty())
            return;
        m_out += textOfBytes(m_bytes);
        m_bytes.clear();
    }

    void put(QChar unit)
    {
        flushBytes();
        m_out += unit;
    }

    void putCode(qint64 code, qsizetype length)
    {
        flushBytes();
        const char32_t character = char32_t(code);
        m_out += QString::fromUcs4(&character, 1);
        m_at += length;
    }

    void putByte(qint64 byte, qsizetype length)
    {
        m_bytes += char(byte);
        m_at += length;
    }

    // "%HH" and "%uHHHH".
    bool percent()
    {
        const QChar next = m_at + 1 < m_text.size() ? m_text[m_at + 1] : QChar();
        if (next == u'u' || next == u'U') {
            const qint64 code = hexNumber(m_text, m_at + 2, 4);
            if (isCodePoint(code)) {
                putCode(code, 6);
                return true;
            }
        }
        const qint64 byte = hexNumber(m_text, m_at + 1, 2);
        if (byte < 0)
            return false;
        putByte(byte, 3);
        return true;
    }

    // Quoted-printable: "=HH", and "=" at the end of a line, which joins it to the next.
    bool quotedPrintable()
    {
        const qint64 byte = hexNumber(m_text, m_at + 1, 2);
        if (byte >= 0) {
            putByte(byte, 3);
            return true;
        }
        const QStringView rest = m_text.sliced(m_at + 1);
        const qsizetype lineEnd = rest.startsWith(u"\r\n") ? 2 : rest.startsWith(u'\n') ? 1 : 0;
        m_at += 1 + lineEnd;
        if (lineEnd == 0)
            put(u'=');
        return true;
    }

    // JSON, C and Python escapes.
    bool backslash()
    {
        if (m_at + 1 >= m_text.size())
            return false;
        const QChar kind = m_text[m_at + 1];
        if (kind == u'x') {
            const qint64 byte = hexNumber(m_text, m_at + 2, 2);
            if (byte < 0)
                return false;
            putByte(byte, 4);
            return true;
        }
        if (kind >= u'0' && kind <= u'7') {
            qint64 byte = 0;
            qsizetype digits = 0;
            while (digits < 3 && m_at + 1 + digits < m_text.size() && m_text[m_at + 1 + digits] >= u'0' &&
                   m_text[m_at + 1 + digits] <= u'7') {
                byte = byte * 8 + (m_text[m_at + 1 + digits].unicode() - u'0');
                ++digits;
            }
            if (byte > 0xFF)
                return false;
            putByte(byte, 1 + digits);
            return true;
        }
        if (kind == u'u' && m_at + 2 < m_text.size() && m_text[m_at + 2] == u'{') {
            const qsizetype close = m_text.indexOf(u'}', m_at + 3);
            if (close < 0 || close - (m_at + 3) > 6)
                return false;
            const qint64 code = hexNumber(m_text, m_at + 3, close - (m_at + 3));
            if (!isCodePoint(code))
                return false;
            putCode(code, close + 1 - m_at);
            return true;
        }
        if (kind == u'u') {
            const qint64 code = hexNumber(m_text, m_at + 2, 4);
            if (code < 0)
                return false;
            // A character beyond the first plane comes as two escapes.
            if (code >= 0xD800 && code <= 0xDBFF && m_at + 7 < m_text.size() && m_text[m_at + 6] == u'\\' &&
                m_text[m_at + 7] == u'u') {
                const qint64 low = hexNumber(m_text, m_at + 8, 4);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    putCode(QChar::surrogateToUcs4(char16_t(code), char16_t(low)), 12);
                    return true;
                }
            }
            if (!isCodePoint(code))
                return false;
            putCode(code, 6);
            return true;
        }
        if (kind == u'U') {
            const qint64 code = hexNumber(m_text, m_at + 2, 8);
            if (!isCodePoint(code))
                return false;
            putCode(code, 10);
            return true;
        }
        static constexpr QStringView blanks = u"nrtfvb";
        m_at += 2;
        put(blanks.contains(kind) ? QChar(u' ') : kind);
        return true;
    }

    // "&#228;", "&#xE4;" (the ";" may be missing) and named references.
    bool characterReference()
    {
        if (m_at + 1 < m_text.size() && m_text[m_at + 1] == u'#') {
            const bool hex =
                m_at + 2 < m_text.size() && (m_text[m_at + 2] == u'x' || m_text[m_at + 2] == u'X');
            const qsizetype first = m_at + (hex ? 3 : 2);
            qsizetype end = first;
            qint64 code = 0;
            while (end < m_text.size() && end - first < 8) {
                const int digit =
                    hex ? hexValue(m_text[end]) : (m_text[end].isDigit() ? m_text[end].digitValue() : -1);
                if (digit < 0)
                    break;
                code = code * (hex ? 16 : 10) + digit;
                ++end;
            }
            if (end == first || !isCodePoint(code))
                return false;
            const bool semicolon = end < m_text.size() && m_text[end] == u';';
            putCode(code, end + (semicolon ? 1 : 0) - m_at);
            return true;
        }
        const qsizetype semicolon = m_text.indexOf(u';', m_at + 1);
        if (semicolon < 0 || semicolon - m_at > 10)
            return false;
        const std::optional<char32_t> code = namedCharacter(m_text.sliced(m_at + 1, semicolon - m_at - 1));
        if (!code)
            return false;
        putCode(*code, semicolon + 1 - m_at);
        return true;
    }

    static std::optional<char32_t> namedCharacter(QStringView name)
    {
        static const QList<std::pair<QStringView, char32_t>> markup = {
            {u"amp", U'&'}, {u"lt", U'<'}, {u"gt", U'>'}, {u"quot", U'"'}, {u"apos", U'\''},
        };
        for (const auto &[known, code] : markup) {
            if (name == known)
                return code;
        }
        // The references of the Latin-1 characters, in the order of their code points from 160.
        static const QStringList latin1 =
            QStringLiteral("nbsp iexcl cent pound curren yen brvbar sect uml copy ordf laquo not shy "
                           "reg macr deg plusmn sup2 sup3 acute micro para middot cedil sup1 ordm "
                           "raquo frac14 frac12 frac34 iquest Agrave Aacute Acirc Atilde Auml Aring "
                           "AElig Ccedil Egrave Eacute Ecirc Euml Igrave Iacute Icirc Iuml ETH Ntilde "
                           "Ograve Oacute Ocirc Otilde Ouml times Oslash Ugrave Uacute Ucirc Uuml "
                           "Yacute THORN szlig agrave aacute acirc atilde auml aring aelig ccedil "
                           "egrave eacute ecirc euml igrave iacute icirc iuml eth ntilde ograve "
                           "oacute ocirc otilde ouml divide oslash ugrave uacute ucirc uuml yacute "
                           "thorn yuml")
                .split(u' ');
        const qsizetype index = latin1.indexOf(name);
        if (index < 0)
            return std::nullopt;
        return char32_t(160 + index);
    }

    // A host name of letters beyond ASCII travels as "xn--" labels.
    static QString withIdnaLabelsDecoded(QString text)
    {
        if (!text.contains(u"xn--", Qt::CaseInsensitive))
            return text;
        static const QRegularExpression label(QStringLiteral(R"(\bxn--[a-z0-9-]+)"),
                                              QRegularExpression::CaseInsensitiveOption);
        QString decoded;
        qsizetype copied = 0;
        for (auto matches = label.globalMatch(text); matches.hasNext();) {
            const QRegularExpressionMatch match = matches.next();
            decoded += QStringView(text).sliced(copied, match.capturedStart() - copied);
            const QString unicode = QUrl::fromAce(match.captured().toLatin1());
            decoded += unicode.isEmpty() ? match.captured() : unicode;
            copied = match.capturedEnd();
        }
        decoded += QStringView(text).sliced(copied);
        return decoded;
    }

    QStringView m_text;
    qsizetype m_at = 0;
    QString m_out;
    QByteArray m_bytes;
};

int base64Value(QChar unit)
{
    if (unit >= u'A' && unit <= u'Z')
        return unit.unicode() - u'A';
    if (unit >= u'a' && unit <= u'z')
        return unit.unicode() - u'a' + 26;
    if (unit >= u'0' && unit <= u'9')
        return unit.unicode() - u'0' + 52;
    // Both alphabets at once: the standard one and the one made for addresses.
    if (unit == u'+' || unit == u'-')
        return 62;
    if (unit == u'/' || unit == u'_')
        return 63;
    return -1;
}

QByteArray base64Decoded(QStringView run)
{
    QByteArray bytes;
    bytes.reserve(run.size() * 3 / 4);
    uint bits = 0;
    int count = 0;
    for (const QChar unit : run) {
        bits = (bits << 6) | uint(base64Value(unit));
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes += char((bits >> count) & 0xFF);
        }
    }
    return bytes;
}

QByteArray hexDecoded(QStringView run)
{
    QByteArray bytes;
    bytes.reserve(run.size() / 2);
    for (qsizetype i = 0; i + 1 < run.size(); i += 2)
        bytes += char(hexValue(run[i]) * 16 + hexValue(run[i + 1]));
    return bytes;
}

// What the runs of Base64 and hex digits in `text` hold, as text: a run may begin in the middle
// of its encoding, so each of the four alignments of Base64 is read.
QStringList encodedRunsOf(QStringView text)
{
    QStringList decoded;
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = start;
        while (end < text.size() && base64Value(text[end]) >= 0)
            ++end;
        const QStringView run = text.sliced(start, end - start);
        start = std::max(end, start + 1);
        if (run.size() < shortestEncodedRun)
            continue;
        if (run.size() % 2 == 0 &&
            std::all_of(run.begin(), run.end(), [](QChar unit) { return hexValue(unit) >= 0; }))
            decoded.append(textsOfBytes(hexDecoded(run)));
        for (qsizetype alignment = 0; alignment < 4; ++alignment)
            decoded.append(textsOfBytes(base64Decoded(run.sliced(alignment))));
    }
    return decoded;
}

QString withoutBlanks(const QString &text)
{
    QString joined;
    joined.reserve(text.size());
    for (const QChar unit : text) {
        if (!unit.isSpace())
            joined += unit;
    }
    return joined;
}

// The text after each round of undoing escapes, the text as it came first.
QStringList undoneRounds(const QString &text)
{
    QStringList rounds{text};
    for (int round = 0; round < undoRounds; ++round) {
        QString next = EscapeRound(rounds.constLast()).run();
        if (next == rounds.constLast())
            break;
        rounds.append(std::move(next));
    }
    return rounds;
}

// `text` in Unicode's form `form`. Qt composes and decomposes a text in place, which takes time
// in proportion to the square of its size when much of it changes (the Latin-1 letters of
// decoded bytes); each piece is done on its own instead. A piece ends before an ASCII character,
// which never combines with what comes before it, or before a character that starts a new
// combination once the piece is long.
QString normalizedInPieces(const QString &text, QString::NormalizationForm form)
{
    constexpr qsizetype longPiece = 64;
    const auto ascii = [](QChar unit) { return unit.unicode() < 0x80; };
    if (std::all_of(text.begin(), text.end(), ascii))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = start + 1;
        while (end < text.size() && !ascii(text[end]) &&
               !(end - start >= longPiece && !text[end].isLowSurrogate() && text[end].combiningClass() == 0))
            ++end;
        if (end == start + 1 && ascii(text[start]))
            out += text[start];
        else
            out += text.sliced(start, end - start).normalized(form);
        start = end;
    }
    return out;
}

// `text` as it is compared: composed, case-folded, without invisible format characters and
// controls. Compact, it leaves out blanks and "+" (a form's space) too; otherwise a run of them
// is one space.
QString folded(const QString &text, bool compact)
{
    const QString composed =
        normalizedInPieces(normalizedInPieces(text, QString::NormalizationForm_KC).toCaseFolded(),
                           QString::NormalizationForm_KC);
    QString out;
    out.reserve(composed.size());
    bool blank = false;
    for (const QChar unit : composed) {
        if (unit.isSpace() || (compact && unit == u'+')) {
            blank = !compact;
            continue;
        }
        const QChar::Category category = unit.category();
        if (category == QChar::Other_Format || category == QChar::Other_Control)
            continue;
        if (blank)
            out += u' ';
        blank = false;
        out += unit;
    }
    return out;
}

struct SoughtSecret
{
    // Found wherever it stands; else only where it stands whole.
    bool anywhere = false;
    QString compact;
    QString spaced;
};

bool standsWholeSomewhere(const QString &reading, const QString &secret)
{
    for (qsizetype at = reading.indexOf(secret); at >= 0; at = reading.indexOf(secret, at + 1)) {
        if (standsWhole(reading, at, at + secret.size()))
            return true;
    }
    return false;
}

} // namespace

bool cutInsideWord(const QString &text, QChar mark)
{
    if (!text.contains(mark))
        return false;
    for (const QString &round : undoneRounds(text)) {
        const QString reading = folded(round, false);
        for (qsizetype at = reading.indexOf(mark); at >= 0; at = reading.indexOf(mark, at + 1)) {
            if (!standsWhole(reading, at, at + 1))
                return true;
        }
    }
    return false;
}

bool quotesSecret(const QString &text, const QStringList &secrets)
{
    QList<SoughtSecret> sought;
    for (const QString &secret : secrets) {
        SoughtSecret entry;
        entry.compact = folded(secret, true);
        entry.spaced = folded(secret, false).trimmed();
        entry.anywhere = entry.compact.size() >= shortestSecretCutAnywhere;
        if (!entry.compact.isEmpty())
            sought.append(entry);
    }
    if (sought.isEmpty() || text.isEmpty())
        return false;

    const auto foundIn = [&sought](const QString &reading, bool shortOnesToo) {
        const QString compact = folded(reading, true);
        const QString spaced = shortOnesToo ? folded(reading, false) : QString();
        return std::any_of(sought.cbegin(), sought.cend(), [&](const SoughtSecret &secret) {
            if (secret.anywhere)
                return compact.contains(secret.compact);
            return shortOnesToo && standsWholeSomewhere(spaced, secret.spaced);
        });
    };

    // A short secret is looked for only where the text spells it: in bytes decoded from a run,
    // one letter stands whole by chance all too often.
    const QStringList rounds = undoneRounds(text);
    QSet<QString> runsRead;
    QStringList decodedRuns;
    for (const QString &round : rounds) {
        if (foundIn(round, true))
            return true;
        // Base64 is often wrapped, as mail is.
        QStringList runs = encodedRunsOf(round);
        if (std::any_of(round.begin(), round.end(), [](QChar unit) { return unit.isSpace(); }))
            runs += encodedRunsOf(withoutBlanks(round));
        for (QString &decoded : runs) {
            if (!runsRead.contains(decoded)) {
                runsRead.insert(decoded);
                decodedRuns.append(std::move(decoded));
            }
        }
    }
    for (const QString &decoded : std::as_const(decodedRuns)) {
        const QStringList readings =
            decoded.size() <= longestRunReadAgain ? undoneRounds(decoded) : QStringList{decoded};
        for (const QString &reading : readings) {
            if (foundIn(reading, false))
                return true;
            if (reading.size() > longestRunReadAgain)
                continue;
            // Base64 inside Base64, as a token that carries the request it was made for.
            for (const QString &inner : encodedRunsOf(reading)) {
                if (foundIn(inner, false))
                    return true;
            }
        }
    }
    return false;
}

} // namespace Quillmarten
