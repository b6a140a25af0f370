/*
 * Checks the two cleaners of log text. withoutSecrets replaces each secret with an ellipsis. A
 * secret counts while a SecretInUse holding it lives, and the carried list adds the secrets of the
 * request the text answers. Text marked TextOrigin::server is cut harder than the program's own
 * lines: query items, web tokens, and encoded, escaped or line-broken spellings of a secret are
 * also cut. serverWords cleans a server's answer against the carried secrets and returns
 * withheldServerWords() instead when a secret survives in a spelling the cuts leave, or sits
 * inside a longer word.
 */
#include "Platform/SecretInUse.h"

#include <QTest>

#include <optional>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

// Lets TextOrigin be stored in a QTest data column and read back with QFETCH.
Q_DECLARE_METATYPE(Quillmarten::TextOrigin)

namespace {

// Registered as secrets in use by cutsWhatNoLogLineMayCarry, and passed as carried secrets by
// serverWordsHoldNoSecretOfTheirRequest.
const QString address = u"jane.doe@example.com"_s;
const QString idToken = u"id-token-0123456789"_s;
const QString apiKey = u"api-key-0123"_s;
// A quote and a space: a server that echoes the sign-in's body writes it escaped.
const QString password = u"open \"sesame\""_s;
// Spaces, characters a form encodes, letters beyond ASCII and a slash.
const QString formPassword = u"Tr0ub4dor &3 p\u00e4ssw\u00f6rd/x"_s;
// Too short to cut from the program's own lines.
const QString shortKey = u"k9"_s;

} // namespace

class SecretInUseTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cutsWhatNoLogLineMayCarry_data()
    {
        QTest::addColumn<TextOrigin>("origin");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QString>("sentPassword");

        // Rows that do not test a password of their own get password, passed as the one carried
        // secret.
        const auto row = [](const char *name, TextOrigin origin, const QString &text, const QString &logged,
                            const QString &sentPassword = password) {
            QTest::newRow(name) << origin << text << logged << sentPassword;
        };
        const auto server = TextOrigin::server;
        const auto program = TextOrigin::program;
        // The address is matched in the server's text without regard to case.
        row("the address, in any case", server, u"TOKEN_UNKNOWN : unknown for Jane.Doe@Example.COM"_s,
            u"TOKEN_UNKNOWN : unknown for \u2026"_s);
        // %40 is the percent-encoded at sign, so the encoded address is cut as well.
        row("the address percent-encoded", server, u"no account jane.doe%40example.com"_s,
            u"no account \u2026"_s);
        // The echoed body writes the password's quotes as backslash-quote. The cut takes that
        // escaped form whole and leaves the closing quote of the JSON string.
        row("the password in an echoed body", server,
            u"bad request {\"email\":\"x\",\"password\":\"open \\\"sesame\\\"\"}"_s,
            u"bad request {\"email\":\"x\",\"password\":\"\u2026\"}"_s);
        row("the password as sent", server, u"wrong: open \"sesame\"!"_s, u"wrong: \u2026!"_s);
        // Everything after the question mark up to the next blank is cut, so the token and the
        // harmless print item go together.
        row("the request quoted, token and all", server,
            u"Permission denied: GET /users/rec1.json?auth=id-token-0123456789&print=silent (HTTP 401)"_s,
            u"Permission denied: GET /users/rec1.json?\u2026 (HTTP 401)"_s);
        // A query item starting at an ampersand is cut up to the blank, with its trailing comma.
        row("a key in a query of its own", server, u"rejected &key=whatever, try again"_s,
            u"rejected &\u2026 try again"_s);
        // In a server's text, even a two-letter key in use is cut where it stands as a word.
        row("a short key", server, u"key k9 invalid"_s, u"key \u2026 invalid"_s);
        row("an address nobody here uses stays", server, u"forwarded to admin@other.example."_s,
            u"forwarded to admin@other.example."_s);
        // Three dot-joined segments are cut as a web token, though none of them is a secret in
        // use.
        row("a web token", server, u"token eyJhbGciOiJI.eyJzdWIiOiIx.c2lnbmF0dXJl expired"_s,
            u"token \u2026 expired"_s);
        // A long token-like run is cut even though no SecretInUse or carried list holds it.
        row("a refresh token nobody here uses", server,
            u"refresh AMf-vBxq3cZ0_Lr9kTnR2wYhJ5pUeD8sGa1oVbXiMcNtQfKz rejected"_s,
            u"refresh \u2026 rejected"_s);
        row("plain server text", server, u"Service unavailable (retry in 300 s)"_s,
            u"Service unavailable (retry in 300 s)"_s);
        // A query is cut, and only the query: the line or the words after it stay.
        row("a query item before a line separator", server, u"denied ?auth=abc\u2028Detail: none"_s,
            u"denied ?\u2026\u2028Detail: none"_s);
        // A backslash-r backslash-n written out as text also ends the query item.
        row("a query item before an escaped line break", server, u"denied ?auth=abc\\r\\nDetail: none"_s,
            u"denied ?\u2026\\r\\nDetail: none"_s);
        // A closing parenthesis that pairs with one opened before the query ends the item.
        row("a query item inside parentheses", server, u"denied (?auth=abc), try again"_s,
            u"denied (?\u2026), try again"_s);
        // The parentheses before the item are already closed, so the trailing one is cut along
        // with the item.
        row("a query item after parentheses", server, u"denied (twice) &auth=abc)"_s,
            u"denied (twice) &\u2026"_s);
        // A no-break space ends the query item as a blank does.
        row("a query item before a no-break space", server, u"denied &auth=abc\u00a0for now"_s,
            u"denied &\u2026\u00a0for now"_s);
        // In the program's own lines, a secret in use is cut wherever it appears.
        row("own line: a token in use", program, u"saw id-token-0123456789 twice"_s, u"saw \u2026 twice"_s);
        row("own line: the address in use", program, u"signed in as jane.doe@example.com"_s,
            u"signed in as \u2026"_s);
        // In a URL, the user part before the at sign and the query are cut; the host, path and
        // fragment stay.
        row("own line: the query and user of an address", program,
            u"feed https://me:pw@feeds.example/cast.xml?key=abc#top failed"_s,
            u"feed https://\u2026@feeds.example/cast.xml?\u2026#top failed"_s);
        // A carried password is not cut from the program's own lines. Only secrets in use are cut
        // there, so these words stay.
        row("own line: the password's words stay", program, u"folder open \"sesame\" added"_s,
            u"folder open \"sesame\" added"_s);
        row("own line: a short key's letters stay", program, u"k9 apps"_s, u"k9 apps"_s);
        // In the program's own lines, neither the at signs nor a query after a path without a
        // scheme are cut.
        row("own line: names that look like addresses stay", program,
            u"unreadable bundle /home/ann@corp.example/Mail@Home.app?x=1"_s,
            u"unreadable bundle /home/ann@corp.example/Mail@Home.app?x=1"_s);

        // However a server writes a secret back, and wherever it breaks its lines.
        row("the password form-encoded", server, u"bad form: Tr0ub4dor+%263+p%C3%A4ssw%C3%B6rd%2Fx (400)"_s,
            u"bad form: \u2026 (400)"_s, formPassword);
        row("the password percent-encoded in lower-case hex", server,
            u"bad path /Tr0ub4dor%20%263%20p%c3%a4ssw%c3%b6rd%2fx/"_s, u"bad path /\u2026/"_s, formPassword);
        // Each percent sign is itself encoded as %25, so the text has been percent-encoded twice.
        row("the password percent-encoded twice", server,
            u"field password=Tr0ub4dor%2520%25263%2520p%25C3%25A4ssw%25C3%25B6rd%252Fx is not allowed"_s,
            u"field password=\u2026 is not allowed"_s, formPassword);
        row("the form-encoded password percent-encoded again", server,
            u"bad value Tr0ub4dor%2B%25263%2Bp%25c3%25a4ssw%25c3%25b6rd%252fx!"_s, u"bad value \u2026!"_s,
            formPassword);
        row("the password JSON-escaped, letters beyond ASCII too", server,
            u"body {\"password\":\"Tr0ub4dor \\u00263 p\\u00E4ssw\\u00f6rd\\/x\"}"_s,
            u"body {\"password\":\"\u2026\"}"_s, formPassword);
        // A line break plus indentation where the password has a blank still matches it.
        row("the password wrapped at a space", server, u"wrong: Tr0ub4dor &3\n    p\u00e4ssw\u00f6rd/x!"_s,
            u"wrong: \u2026!"_s, formPassword);
        // The break falls between the two hex digits of one escape.
        row("the password form-encoded, broken inside an escape", server,
            u"bad form: Tr0ub4dor+%263+p%C3%A\r\n4ssw%C3%B6rd%2Fx"_s, u"bad form: \u2026"_s, formPassword);
        row("a token broken across two lines", server, u"denied for id-token-012\n3456789 (expired)"_s,
            u"denied for \u2026 (expired)"_s);
        row("a token broken with blanks around the break", server,
            u"denied for id-token-0123  \r\n\t  456789"_s, u"denied for \u2026"_s);
        // The JSON escape \n inside the string splits the token.
        row("a token broken inside a JSON text", server, u"{\"auth\": \"id-tok\\nen-0123456789\"}"_s,
            u"{\"auth\": \"\u2026\"}"_s);
        row("the address percent-encoded and broken across lines", server,
            u"no account jane.doe%4\n0example.com"_s, u"no account \u2026"_s);
        row("own line: a token broken across lines", program, u"saw id-token-01234567\n89 twice"_s,
            u"saw \u2026 twice"_s);
        // The sent password is eight backslashes. The echo between a and b is a run of backslashes
        // that holds them, and the cut takes the run whole.
        row("a password of backslashes, each escaped or not", server,
            u"bad a\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\\b"_s, u"bad a\u2026b"_s, QString(8, u'\\'));
        // A break is rejoined only where that completes a secret. Nothing does here, so the
        // newline stays.
        row("a line break next to no secret stays", server, u"id-token-\nexpired"_s, u"id-token-\nexpired"_s);

        // A short secret is cut where it stands whole, and what the user has to quote stays.
        const QString oneLetter = u"x"_s;
        // A one-letter password inside words cuts nothing there. The query after the question mark
        // is still cut, as any query item is.
        row("a one-letter password inside words stays", server,
            u"Write to support@quillmarten.example quoting case CASE-2026-12-16-000123-QUILLMARTEN-EU-WEST "_s
            u"or see https://status.quillmarten.example/incidents?ref=x"_s,
            u"Write to support@quillmarten.example quoting case CASE-2026-12-16-000123-QUILLMARTEN-EU-WEST "_s
            u"or see https://status.quillmarten.example/incidents?\u2026"_s,
            oneLetter);
        // Standing alone between blanks or before punctuation, the letter is cut each time.
        row("a one-letter password standing whole", server, u"password x rejected; the password is x."_s,
            u"password \u2026 rejected; the password is \u2026."_s, oneLetter);
        row("a one-letter password in a JSON text", server, u"body {\"password\":\"x\"}"_s,
            u"body {\"password\":\"\u2026\"}"_s, oneLetter);
        // The %22 quotes around the letter make it stand whole, so the letter is cut and the
        // escapes stay.
        row("a one-letter password between escapes", server, u"body %7B%22password%22%3A%22x%22%7D"_s,
            u"body %7B%22password%22%3A%22\u2026%22%7D"_s, oneLetter);
        // Escapes that stand for letters join the x into one word, as the hyphen does, so nothing
        // is cut.
        row("a one-letter password beside escaped letters stays", server, u"caf%C3%A9x \\u00e9x x-ray"_s,
            u"caf%C3%A9x \\u00e9x x-ray"_s, oneLetter);
        // Only the address in use is cut; the other one stays.
        row("the address in use beside another", server,
            u"mail jane.doe@example.com or support@quillmarten.example"_s,
            u"mail \u2026 or support@quillmarten.example"_s);
        // Forty hex digits are not taken for a token.
        row("a hex digest stays", server, u"request 3f786850e387550fdab836ed7e6dc881de23001b failed"_s,
            u"request 3f786850e387550fdab836ed7e6dc881de23001b failed"_s);
        // Words and digit groups joined by hyphens are not taken for a token either.
        row("a reference in words and digit groups stays", server,
            u"quote Quillmarten-Support-Case-2026-12-16-000123-EU-West"_s,
            u"quote Quillmarten-Support-Case-2026-12-16-000123-EU-West"_s);
    }

    void cutsWhatNoLogLineMayCarry()
    {
        QFETCH(TextOrigin, origin);
        QFETCH(QString, text);
        QFETCH(QString, logged);
        QFETCH(QString, sentPassword);

        // Each SecretInUse registers its text for as long as it lives, so all four count as in use
        // during the comparison.
        const SecretInUse secrets[] = {SecretInUse(address), SecretInUse(idToken), SecretInUse(apiKey),
                                       SecretInUse(shortKey)};
        // The password is no secret in use: only the request that sent it carried it.
        const QStringList carried{sentPassword};
        QCOMPARE(withoutSecrets(text, origin, carried), logged);
    }

    // A server's words are cleaned of what their own request carried, whether or not it is still
    // in use when they arrive; a spelling the cuts do not know withholds them whole.
    void serverWordsHoldNoSecretOfTheirRequest_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown"); // empty: withheld

        // The password's UTF-8 bytes, from which the Base64 and hex rows are built.
        const QByteArray passwordBytes = formPassword.toUtf8();
        // Writes each code point as an HTML character reference, in decimal or hex; T, code 84,
        // becomes &#84; or &#x54;. Because toUcs4 gives whole code points, a character beyond the
        // BMP becomes one reference.
        const auto htmlReferences = [](const QString &text, bool hex) {
            QString written;
            for (const char32_t code : text.toUcs4())
                written += hex ? u"&#x"_s + QString::number(code, 16) + u';'
                               : u"&#"_s + QString::number(code) + u';';
            return written;
        };
        // An empty expectation marks a row whose answer must be withheld whole.
        const auto withheld = QString();

        // The spellings that came through one at a time, and more of the same kind.
        QTest::newRow("the password as decimal references")
            << u"bad value "_s + htmlReferences(formPassword, false) << withheld;
        QTest::newRow("the password as hex references")
            << u"bad value "_s + htmlReferences(formPassword, true) << withheld;
        // &amp;, &auml; and &ouml; are the named references for the ampersand, ä and ö.
        QTest::newRow("the password as named references")
            << u"bad value Tr0ub4dor &amp;3 p&auml;ssw&ouml;rd/x"_s << withheld;
        // Each reference's ampersand is itself written as &amp;, so the text is escaped twice.
        QTest::newRow("the password escaped for a page twice")
            << u"bad value Tr0ub4dor &amp;amp;3 p&amp;#228;ssw&amp;#xf6;rd/x"_s << withheld;
        QTest::newRow("the password in Base64")
            << u"echo "_s + QString::fromLatin1(passwordBytes.toBase64()) << withheld;
        QTest::newRow("the password in Base64 for addresses, unpadded")
            << u"echo "_s + QString::fromLatin1(passwordBytes.toBase64(QByteArray::Base64UrlEncoding |
                                                                       QByteArray::OmitTrailingEquals))
            << withheld;
        // A line break and a blank are inserted into the Base64 at position 28, the way mail folds
        // long lines.
        QTest::newRow("the password's form in Base64, wrapped as mail is")
            << u"state="_s + QString::fromLatin1(
                                 QByteArray("password=Tr0ub4dor+%263+p%C3%A4ssw%C3%B6rd%2Fx").toBase64())
                                 .insert(28, u"\r\n "_s)
            << withheld;
        // The QString's UTF-16 code units are taken as raw bytes in host order and Base64-encoded,
        // then a newline is inserted at position 24.
        QTest::newRow("the password in UTF-16, in Base64 over two lines")
            << u"echo "_s +
                   QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(formPassword.utf16()),
                                                  formPassword.size() * 2)
                                           .toBase64())
                       .insert(24, u"\n"_s)
            << withheld;
        QTest::newRow("the password in hex")
            << u"body "_s + QString::fromLatin1(passwordBytes.toHex()) << withheld;
        // Here ä and ö appear as single Latin-1 bytes rather than UTF-8 pairs.
        QTest::newRow("the password percent-encoded in Latin-1")
            << u"bad path Tr0ub4dor%20%263%20p%E4ssw%F6rd%2Fx"_s << withheld;
        QTest::newRow("the password's letters as %u escapes")
            << u"bad path Tr0ub4dor &3 p%u00E4ssw%u00F6rd/x"_s << withheld;
        QTest::newRow("the password's bytes as \\x escapes")
            << u"value 'Tr0ub4dor &3 p\\xc3\\xa4ssw\\xc3\\xb6rd/x'"_s << withheld;
        QTest::newRow("the password's bytes as octal escapes")
            << u"value \"Tr0ub4dor &3 p\\303\\244ssw\\303\\266rd/x\""_s << withheld;
        QTest::newRow("the password quoted-printable")
            << u"value Tr0ub4dor &3 p=C3=A4ssw=C3=B6rd/x"_s << withheld;
        // Here ä and ö are written as a plain letter followed by a combining diaeresis.
        QTest::newRow("the password decomposed")
            << u"wrong: Tr0ub4dor &3 pa\u0308sswo\u0308rd/x"_s << withheld;
        QTest::newRow("the password with no-break spaces")
            << u"wrong: Tr0ub4dor\u00a0&3\u00a0p\u00e4ssw\u00f6rd/x"_s << withheld;
        QTest::newRow("the password with a tab")
            << u"wrong: Tr0ub4dor\t&3 p\u00e4ssw\u00f6rd/x"_s << withheld;
        // A zero-width space and a soft hyphen sit inside the password.
        QTest::newRow("the password with invisible breaks")
            << u"wrong: Tr0u\u200bb4dor &3 p\u00e4ss\u00adw\u00f6rd/x"_s << withheld;
        // The first word is written in the full-width forms of its letters and digits.
        QTest::newRow("the password in full-width letters")
            << u"wrong: \uff34\uff52\uff10\uff55\uff42\uff14\uff44\uff4f\uff52 &3 p\u00e4ssw\u00f6rd/x"_s
            << withheld;
        QTest::newRow("the address as references")
            << u"no account "_s + htmlReferences(address, true) << withheld;
        QTest::newRow("the address in Base64")
            << u"no account "_s + QString::fromLatin1(address.toUtf8().toBase64()) << withheld;
        QTest::newRow("the token in Base64 for addresses")
            << u"denied "_s + QString::fromLatin1(idToken.toUtf8().toBase64(QByteArray::Base64UrlEncoding))
            << withheld;
        // A zero-width joiner splits the key.
        QTest::newRow("the key with a zero-width joiner") << u"bad key api-key\u200d-0123"_s << withheld;

        // Cuts come first: what they take out leaves the rest to be shown.
        QTest::newRow("the password as typed is cut")
            << u"wrong: Tr0ub4dor &3 p\u00e4ssw\u00f6rd/x!"_s << u"wrong: \u2026!"_s;
        // The token is carried rather than in use, and it is cut all the same.
        QTest::newRow("the token after its sign-in ended is cut")
            << u"Permission denied for id-token-0123456789"_s << u"Permission denied for \u2026"_s;
        QTest::newRow("plain server text stays")
            << u"Service unavailable (retry in 300 s)"_s << u"Service unavailable (retry in 300 s)"_s;
        // Escapes are read only to look for secrets; where none is found, the text is shown
        // exactly as written.
        QTest::newRow("escapes that hold no secret stay as written")
            << u"Use &lt;b&gt; or %41 or \\u0041"_s << u"Use &lt;b&gt; or %41 or \\u0041"_s;
        QTest::newRow("Base64 of something else stays")
            << u"ref SGVsbG8sIHdvcmxkIQ== failed"_s << u"ref SGVsbG8sIHdvcmxkIQ== failed"_s;
        // One character over longestServerWords gets its own message, not the withheld one.
        QTest::newRow("words too long to read")
            << QString(longestServerWords + 1, u'a') << u"The server's answer was too long to show."_s;
        QTest::newRow("a hex digest stays") << u"request 3f786850e387550fdab836ed7e6dc881de23001b failed"_s
                                            << u"request 3f786850e387550fdab836ed7e6dc881de23001b failed"_s;
    }

    void serverWordsHoldNoSecretOfTheirRequest()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);

        // Nothing is in use: the sign-in that sent them may have ended before the answer came.
        const QStringList carried{formPassword, address, idToken, apiKey};
        QCOMPARE(serverWords(text, carried), shown.isEmpty() ? withheldServerWords() : shown);
    }

    // A one-letter password withholds an answer only where it stands whole.
    void aShortSecretWithholdsOnlyWhereItStandsWhole_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("withheld");

        // The letter x appears here only inside longer words, so nothing is withheld.
        QTest::newRow("a support address and a case reference")
            << u"Write to support@quillmarten.example quoting case CASE-2026-12-16-000123-X"_s << false;
        // Base64 is not decoded in search of a one-letter secret.
        QTest::newRow("Base64 whose bytes hold the letter") << u"ref dGhlIHggaXM= failed"_s << false;
        // A character reference that decodes to the letter on its own counts as the letter
        // standing whole.
        QTest::newRow("standing whole as a reference") << u"password &#120; rejected"_s << true;
        // So does the quoted-printable escape =78.
        QTest::newRow("standing whole, quoted-printable") << u"password =78 rejected"_s << true;
    }

    void aShortSecretWithholdsOnlyWhereItStandsWhole()
    {
        QFETCH(QString, text);
        QFETCH(bool, withheld);

        // Checks only whether the answer was withheld, not what is shown otherwise.
        QCOMPARE(serverWords(text, {u"x"_s}) == withheldServerWords(), withheld);
    }

    // A secret cut out of a longer word leaves what is left of the word to tell it ("verifying
    // …s" with the password "password"): the server's words are withheld whole, however the word
    // and its neighbours are written. A secret that stands whole is cut as ever, and words that
    // hold no secret are shown as they came.
    void aSecretInsideALongerWordWithholdsTheWords_data()
    {
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown"); // empty: withheld

        // A common word is used as the password, so that texts can contain it inside longer words.
        const QString common = u"password"_s;
        const auto withheld = QString();
        const auto row = [](const char *name, const QString &secret, const QString &text,
                            const QString &shown) { QTest::newRow(name) << secret << text << shown; };
        row("a common word as the password, before a letter", common,
            u"QUOTA_EXCEEDED : Exceeded quota for verifying passwords."_s, withheld);
        row("at the end of a longer word", common, u"Check your superpassword"_s, withheld);
        row("before a digit", common, u"You sent password1 twice"_s, withheld);
        row("in capitals", common, u"VERIFYING PASSWORDS FAILED"_s, withheld);
        row("joined to a word by a hyphen", common, u"Too many password-reset mails"_s, withheld);
        // The escapes spell a longer word, so decoding them finds the secret inside it.
        row("the word percent-encoded", common, u"path /%70%61%73%73%77%6F%72%64%73/"_s, withheld);
        // Once both layers of escaping are undone, a letter follows the secret.
        row("the letter beside it percent-encoded twice", common, u"field password%2573"_s, withheld);
        row("the letter beside it JSON-escaped", common, u"field password\\u0073"_s, withheld);
        row("the letter beside it as a reference", common, u"field password&#115; and"_s, withheld);
        row("the letter beside it quoted-printable", common, u"field password=73 and"_s, withheld);
        row("the letter beside it full-width", common, u"field password\uff53"_s, withheld);
        // A combining accent after the last letter makes that letter part of a longer word.
        row("an accent on its last letter", common, u"field password\u0301 and"_s, withheld);
        // A soft hyphen does not separate words, so the s still joins on.
        row("behind an invisible break", common, u"verifying password\u00ads"_s, withheld);
        // Even inside a Base64 run, the secret counts as part of a longer word.
        row("inside a Base64 blob", common, u"state QUJDRGVGpasswordSElKS0xN"_s, withheld);
        // Letters of another script join a word as Latin letters do, here after the password's
        // digits.
        row("a password in another script", u"\u043f\u0430\u0440\u043e\u043b\u044c12"_s,
            u"\u043f\u0430\u0440\u043e\u043b\u044c12\u044b"_s, withheld);
        // The token is not passed as carried. It counts because the test registers it as in use.
        row("a token in use, in a longer word", common, u"denied for xid-token-0123456789"_s, withheld);

        row("standing whole, it is cut", common, u"You sent password, which is wrong."_s,
            u"You sent \u2026, which is wrong."_s);
        // The escaped quote and the \n escapes bound each copy of the secret, so each stands whole
        // and is cut.
        row("between quotes and escapes", common, u"body {\"pw\":\"password\"}\\npassword\\n"_s,
            u"body {\"pw\":\"\u2026\"}\\n\u2026\\n"_s);
        row("percent-encoded between percent-encoded blanks", common,
            u"value %20%70%61%73%73%77%6F%72%64%20 rejected"_s, u"value %20\u2026%20 rejected"_s);
        // In form encoding + stands for a blank, so the secret stands whole between words.
        row("form-encoded between words", common, u"value=my+password+here"_s, u"value=my+\u2026+here"_s);
        row("words that hold no secret stay whole", common,
            u"QUOTA_EXCEEDED : Exceeded quota for verifying accounts."_s,
            u"QUOTA_EXCEEDED : Exceeded quota for verifying accounts."_s);
        // Four letters inside a longer word withhold nothing.
        row("a short secret inside a word stays whole", u"pass"_s,
            u"QUOTA_EXCEEDED : Exceeded quota for verifying passwords."_s,
            u"QUOTA_EXCEEDED : Exceeded quota for verifying passwords."_s);
        // The whole occurrence is cut, while the one inside passwords stays.
        row("a short secret standing whole beside one inside a word", u"pass"_s,
            u"you sent pass for passwords"_s, u"you sent \u2026 for passwords"_s);
    }

    void aSecretInsideALongerWordWithholdsTheWords()
    {
        QFETCH(QString, secret);
        QFETCH(QString, text);
        QFETCH(QString, shown);

        // Registers the token as in use for the row that quotes it; serverWords weighs secrets in
        // use as well as carried ones.
        const SecretInUse token(idToken);
        QCOMPARE(serverWords(text, {secret}), shown.isEmpty() ? withheldServerWords() : shown);
    }

    // A secret is cut while any copy of it lives, and no longer.
    void aSecretIsCutWhileItIsInUse()
    {
        const QString line = u"used api-key-0123"_s;
        // Holds a copy that outlives the inner scope.
        std::optional<SecretInUse> copy;
        {
            // Two SecretInUse objects with the same text plus a copy of one: the secret stays
            // registered while any of the three lives.
            const SecretInUse key(apiKey);
            const SecretInUse same(apiKey);
            copy = key;
            QCOMPARE(withoutSecrets(line, TextOrigin::program), u"used \u2026"_s);
        }
        // key and same are gone, but copy still keeps the key in use.
        QCOMPARE(withoutSecrets(line, TextOrigin::program), u"used \u2026"_s);
        copy.reset();
        // With the last holder gone, the line passes unchanged.
        QCOMPARE(withoutSecrets(line, TextOrigin::program), line);
    }
};

QTEST_GUILESS_MAIN(SecretInUseTest)
#include "tst_SecretInUse.moc"
