#pragma once

#include <QString>

#include <memory>

namespace Quillmarten {

// A secret the program is using: an ID or refresh token, the API key, the signed-in user's
// address or the one typed into the sign-in sheet, the password of a sign-in under way. A server
// may quote any of them back in what it answers, and that answer may end up in the log; while a
// copy of this object lives, withoutSecrets() cuts the secret out of the texts it is given.
// Copies share one registration. Any thread.
class SecretInUse
{
public:
    enum class Reach
    {
        // Cut from every log line: nothing the program writes itself could hold it by chance.
        everyLine,
        // Cut from server text only. A password may be an everyday word, and a line of the
        // program's own with that word cut out would give the password away.
        serverText,
    };

    SecretInUse() = default;
    // An empty secret registers nothing.
    explicit SecretInUse(const QString &secret, Reach reach = Reach::everyLine);

private:
    struct Registration;
    std::shared_ptr<const Registration> m_registration;
};

enum class TextOrigin
{
    // What a server answered, or a failure's text that may quote it.
    server,
    // A line the program wrote itself.
    program,
};

// `text` fit for the log, each cut replaced by "…".
// A secret in use is found however an echo writes it: as typed, percent-encoded (its UTF-8 bytes,
// hex digits in either case), form-encoded ("+" for a space), JSON-escaped ("\"", "\/",
// "\u00e4"), any mix of those, and broken across lines anywhere inside (a line feed or carriage
// return, also escaped, with the blanks around it; a space may become the break). Letters match in
// either case.
// From every text: the secrets in use of eight characters or more, and the query and user of an
// http(s) address: no logged address carries them.
// From server text besides: every secret in use whatever its reach, a shorter one only where it
// stands whole (no letter, digit or "_" beside it, nor one joined to it by "-", "." or "@",
// reading escapes as what they encode); everything that reads as a query (from "?" or "&" before
// a "name="); a JSON web token; and a run of 40 or more letters, digits, "-" and "_" that reads as
// random (letters of both cases, the kind of character changing at one step in four or more).
// What the user has to quote stays: another address than the user's (a support address), a case
// reference, a hex digest, and the host and path of an address.
// A line of the program's own keeps those: a bundle may well be called "Mail@Home.app".
QString withoutSecrets(QString text, TextOrigin origin = TextOrigin::server);

} // namespace Quillmarten
