#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace Quillmarten {

// A secret the program is using: an ID or refresh token, the API key, the signed-in user's
// address or the one typed into the sign-in sheet. While a copy of this object lives, a line the
// program logs is cut of it (see withoutSecrets()), wherever the line comes from.
//
// A server's words are cleaned of the secrets that their own request carried as soon as they
// arrive (see serverWords()), so that what they quote is gone before an error, a sheet or a log
// line holds them, whether or not the secret is still in use by then. Copies share one
// registration. Any thread.
class SecretInUse
{
public:
    SecretInUse() = default;
    // An empty secret registers nothing.
    explicit SecretInUse(const QString &secret);

private:
    struct Registration;
    std::shared_ptr<const Registration> m_registration;
};

// A shorter secret (a one-letter password, a test's API key) may well be an everyday word or part
// of one: it counts only where it stands whole (see standsWhole()), so that it takes nothing out of
// an address or a reference the user has to quote, and a line of the program's own keeps it.
inline constexpr qsizetype shortestSecretCutAnywhere = 8;

enum class TextOrigin
{
    // What a server answered, or a failure's text that may quote it.
    server,
    // A line the program wrote itself.
    program,
};

// `text` fit for the log, each cut replaced by "…".
// A secret is found however an echo writes it: as typed, percent-encoded (its UTF-8 bytes, hex
// digits in either case, also twice), form-encoded ("+" for a space), JSON-escaped ("\"", "\/",
// "\u00e4"), any mix of those, and broken across lines anywhere inside (a line feed or carriage
// return, also escaped, with the blanks around it; a space may become the break). Letters match in
// either case.
// From every text: the secrets in use of eight characters or more, and the query and user of an
// http(s) address: no logged address carries them.
// From server text besides: the secrets in use and the `carried` ones of any length, a shorter one
// only where it stands whole; everything that reads as a query (from "?" or "&" before a
// "name="); a JSON web token; and a run of 40 or more letters, digits, "-" and "_" that reads as
// random (letters of both cases, the kind of character changing at one step in four or more).
// What the user has to quote stays: another address than the user's (a support address), a case
// reference, a hex digest, and the host and path of an address.
// A line of the program's own keeps those: a bundle may well be called "Mail@Home.app".
QString withoutSecrets(QString text, TextOrigin origin = TextOrigin::server,
                       const QStringList &carried = QStringList());

// The words of a server's answer to a request that carried the secrets `carried` (its token, key,
// address, password), fit to be held in an error, shown and logged: withoutSecrets() cuts every
// spelling it knows of those and of the secrets in use. The server's words are withheld whole, and
// withheldServerWords() stands in their place, when a secret can still be found in what is left
// (see quotesSecret()), and when a secret was cut out of a longer word (see cutInsideWord()): a
// password "password" cut from "passwords" leaves "…s", which gives it away. Words longer than
// longestServerWords are not read: tooLongServerWords() stands in their place.
QString serverWords(const QString &text, const QStringList &carried);
inline constexpr qsizetype longestServerWords = 64 * 1024;
// What stands in for a server's words that quoted a secret.
QString withheldServerWords();
// What stands in for a server's words too long to read.
QString tooLongServerWords();
// Whether `text` holds one of the sentences that stand in for a server's words: the error that
// carries it says nothing more of what the server answered than its kind and status.
bool standsInForServerWords(QStringView text);

// Whether text[start, end) stands whole: no letter, digit or "_" beside it, nor one joined to it
// by "-", "." or "@" (inside a name, an address or a reference such as "CASE-2026-x"). Escapes
// beside it (percent-encoded bytes, JSON escapes) are read as what they encode.
bool standsWhole(QStringView text, qsizetype start, qsizetype end);

} // namespace Quillmarten
