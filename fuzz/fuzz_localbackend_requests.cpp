// The local backend answers whatever runs against it: routing, the path check, query
// parameters, sign-in and token bodies. The input is requests separated by lines holding only
// "~~~", each "METHOD TARGET" on its first line, the content type on its second and the body
// after it; "$TOKEN" and "$REFRESH" stand for the tokens of a sign-in made before them.
//
// Whatever the requests, a path that passes the check holds no dot segment or control
// character, every JSON answer is JSON, the seeded read-only catalog never changes, and no file
// outside the static folder is ever served.
#include "FuzzSupport.h"

#include "localbackend/AuthStore.h"
#include "localbackend/Server.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

using namespace Quillmarten::LocalBackend;
using Method = QHttpServerRequest::Method;

// Marker written into a file beside the static folder, not inside it; if any static-file answer's
// body holds these bytes, a file outside the folder was served.
const QByteArray outsideSecret = QByteArrayLiteral("kept-outside-the-static-folder");

// Built once and shared by every input: a temporary folder holding a feed under static/feeds and a
// secret file next to static, plus the server options that point at them.
struct Setup
{
    QTemporaryDir folder;
    Server::Options options;

    Setup()
    {
        QDir(folder.path()).mkpath(QStringLiteral("static/feeds"));
        QFile feed(folder.filePath(QStringLiteral("static/feeds/app.xml")));
        if (feed.open(QIODevice::WriteOnly))
            feed.write("<rss><channel/></rss>");
        QFile secret(folder.filePath(QStringLiteral("secret.txt")));
        if (secret.open(QIODevice::WriteOnly))
            secret.write(outsideSecret);
        options.staticDirectory = folder.filePath(QStringLiteral("static"));
        options.seed = QJsonDocument::fromJson(R"({
            "accounts": [{"uid": "u1", "email": "jane@example.com", "password": {}}],
            "database": {
                "providers": {"uids": {"u1": "jane"}},
                "users": {"jane": {"username": "jane", "favourites": {"editor": true}}},
                "v3": {
                    "apps": {"editor": {"name": "Editor", "slug": "editor", ".priority": 2},
                             "viewer": {"name": "Viewer", "slug": "viewer"}},
                    "apps_meta": {"editor": {"status_reports": {"r1": {"user": "jane", "status": "works"}}}}
                }
            },
            "readOnlyPaths": ["v3/apps"],
            "lookup": [{"bundleId": "com.example.editor", "results": [{"version": "2.0"}]}]
        })")
                           .object();
        // Rules of the project's shape, kept small: parsing the shipped ones for every input would
        // cost most of the time.
        options.rules = QJsonDocument::fromJson(R"({"rules": {
            ".read": "auth != null",
            ".write": "auth != null",
            "v3": {"apps": {".read": true},
                   "apps_meta": {"$slug": {"status_reports": {".indexOn": ["user"]}}}}
        }})")
                            .object();
        // The seeded account's password field is replaced by the record AuthStore builds from
        // "secret" and "salt", so the sign-in made for each input with "secret" can succeed.
        QJsonArray accounts = options.seed.value(QStringLiteral("accounts")).toArray();
        QJsonObject account = accounts.at(0).toObject();
        account.insert(QStringLiteral("password"),
                       AuthStore::passwordRecord(QStringLiteral("secret"), QStringLiteral("salt")));
        accounts.replace(0, account);
        options.seed.insert(QStringLiteral("accounts"), accounts);
    }
};

// QHash lookup is case-sensitive, so lowercase or unknown method words give Method::Unknown, which
// still reaches the server.
Method methodNamed(QByteArrayView name)
{
    static const QHash<QByteArray, Method> methods{{"GET", Method::Get},       {"POST", Method::Post},
                                                   {"PATCH", Method::Patch},   {"PUT", Method::Put},
                                                   {"DELETE", Method::Delete}, {"HEAD", Method::Head}};
    return methods.value(name.toByteArray(), Method::Unknown);
}

// Reads the request as the server would, checks the path rules on what passes, routes it, and
// checks that a static answer did not leak the outside file.
HttpReply answer(Server &server, Method method, const QByteArray &target, const QByteArray &contentType,
                 const QByteArray &body)
{
    // As the server sees a request line's target: relative to its own address.
    const QUrl url = QUrl::fromEncoded("http://127.0.0.1:8080" + target);
    const std::optional<Server::Request> request =
        Server::readRequest(method, url, QByteArrayLiteral("127.0.0.1:8080"), contentType, body);
    // A request the server cannot read is answered 400 without routing, so the path checks apply
    // only to requests it accepted.
    if (!request)
        return {400, {}, {}, {}};
    const QString &path = request->path;
    if (!path.startsWith(u'/'))
        __builtin_trap();
    // "/a/../b" splits into "", "a", "..", "b", and the ".." segment traps.
    for (QStringView segment : QStringView(path).split(u'/')) {
        if (segment == u"." || segment == u"..")
            __builtin_trap();
    }
    // Control characters below 0x20 and DEL (0x7f) may not survive the path check.
    for (QChar c : path) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            __builtin_trap();
    }
    // Paths under /_test/ are answered 404 here and never routed.
    if (path.startsWith(QLatin1String("/_test/")))
        return {404, {}, {}, {}};
    const HttpReply reply = server.route(*request);
    // Only GETs outside /lookup, /icons/ and .json paths are taken as possible static file reads
    // for the marker check.
    const bool staticFile = method == Method::Get && path != QLatin1String("/lookup") &&
                            !path.startsWith(QLatin1String("/icons/")) &&
                            !path.endsWith(QLatin1String(".json"));
    if (staticFile && reply.body.contains(outsideSecret))
        __builtin_trap();
    return reply;
}

// The export of the catalog, taken before and after the fuzzed requests to prove the read-only
// path was untouched.
QByteArray catalog(Server &server)
{
    return answer(server, Method::Get, "/v3/apps.json?format=export", {}, {}).body;
}

} // namespace

// A fresh Server is configured from the shared options for each input, so writes made by one input
// do not carry into the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Quillmarten::Fuzz::ensureApplication();
    static const Setup setup;

    Server server;
    // The fixed options must configure without any reported problem.
    if (!server.configure(setup.options).isEmpty())
        __builtin_trap();
    // Signs in the seeded account to get the tokens substituted for $TOKEN and $REFRESH; the run
    // traps if this fixed sign-in fails.
    const HttpReply signedIn =
        answer(server, Method::Post, "/v1/accounts:signInWithPassword?key=local-api-key", "application/json",
               R"({"email": "jane@example.com", "password": "secret", "returnSecureToken": true})");
    const QJsonObject tokens = QJsonDocument::fromJson(signedIn.body).object();
    const QByteArray idToken = tokens.value(QStringLiteral("idToken")).toString().toUtf8();
    const QByteArray refreshToken = tokens.value(QStringLiteral("refreshToken")).toString().toUtf8();
    if (signedIn.status != 200 || idToken.isEmpty() || refreshToken.isEmpty())
        __builtin_trap();
    const QByteArray catalogBefore = catalog(server);

    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QByteArray separator = QByteArrayLiteral("\n~~~\n");
    // The loop runs while start is at most the size, so an empty input still sends one empty
    // request. For "A\n~~~\n" (six bytes), the first pass takes "A" and sets start to 6, and a
    // second pass sends an empty request.
    for (qsizetype start = 0; start <= input.size();) {
        qsizetype end = input.indexOf(separator, start);
        if (end < 0)
            end = input.size();
        QByteArray text = input.mid(start, end - start);
        start = end + separator.size();
        // Substitution happens before splitting, so the tokens may appear in the request line, the
        // content type or the body.
        text.replace("$TOKEN", idToken).replace("$REFRESH", refreshToken);
        const qsizetype lineEnd = text.indexOf('\n');
        const QByteArray requestLine = lineEnd < 0 ? text : text.left(lineEnd);
        // For "GET /x\napplication/json\n{}" this gives the request line "GET /x", the content
        // type "application/json" and the body "{}". With no second newline, the content type runs
        // to the end and the body is empty.
        const qsizetype typeEnd = lineEnd < 0 ? -1 : text.indexOf('\n', lineEnd + 1);
        const QByteArray contentType =
            lineEnd < 0 ? QByteArray() : text.mid(lineEnd + 1, typeEnd < 0 ? -1 : typeEnd - lineEnd - 1);
        const QByteArray body = typeEnd < 0 ? QByteArray() : text.mid(typeEnd + 1);
        const qsizetype space = requestLine.indexOf(' ');
        // A request line without a space is taken whole as the method word, with the target "/".
        const QByteArray target = space < 0 ? QByteArray("/") : requestLine.mid(space + 1);

        const HttpReply reply =
            answer(server, methodNamed(requestLine.left(space < 0 ? requestLine.size() : space)), target,
                   contentType, body);
        // Any routed or refused answer must carry an HTTP status between 100 and 599.
        if (reply.status < 100 || reply.status > 599)
            __builtin_trap();
        if (reply.contentType.startsWith("application/json")) {
            QJsonParseError error;
            // The brackets let a bare text or number pass as JSON, since QJsonDocument takes only
            // an array or an object at the top. An empty body becomes "[]" and passes.
            QJsonDocument::fromJson('[' + reply.body + ']', &error);
            if (error.error != QJsonParseError::NoError)
                __builtin_trap();
        }
    }
    // The read-only path v3/apps must export exactly as it did before this input's requests.
    if (catalog(server) != catalogBefore)
        __builtin_trap();
    return 0;
}
