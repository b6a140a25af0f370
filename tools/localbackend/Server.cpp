#include "localbackend/Server.h"

#include "localbackend/WebSite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace Quillmarten::LocalBackend {

namespace {

using Method = QHttpServerRequest::Method;

// Any path ending in this text goes to the database, and database strips it off to get the
// location.
const QString jsonSuffix = QStringLiteral(".json");
// The constructor derives the bucket's name from this by dropping its leading and trailing slash.
const QString bucketPrefix = QStringLiteral("/icons/");
// Paths under this prefix reach testControl and nothing else: they are never counted, delayed or
// failed on purpose.
const QString testPrefix = QStringLiteral("/_test/");

// Every error body has the shape {"error": message}.
HttpReply errorReply(int status, const QString &message)
{
    return HttpReply::json(status, QJsonObject{{QStringLiteral("error"), message}});
}

// Qt's JSON document holds only objects and lists, so single values travel inside a list.
QByteArray jsonText(const QJsonValue &value)
{
    // Example: a value of true becomes the compact text [true], and dropping the first and last
    // byte leaves true.
    const QByteArray list = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return list.mid(1, list.size() - 2);
}

std::optional<QJsonValue> parseJsonValue(const QString &text)
{
    QJsonParseError error;
    // The brackets let a bare value such as 5 or "a" parse. The size check refuses empty text
    // (zero items) and text like 1,2 (two items).
    const QJsonDocument document = QJsonDocument::fromJson('[' + text.toUtf8() + ']', &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        return std::nullopt;
    return document.array().at(0);
}

HttpReply jsonValueReply(const QJsonValue &value)
{
    // The fields are status, content type, body and extra headers, in the order send reads them.
    return {200, QByteArrayLiteral("application/json; charset=utf-8"), jsonText(value), {}};
}

const char *reasonPhrase(int status)
{
    // Gives the text that send puts in the status line; a status without its own entry gets the
    // generic "Status".
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Encoded slashes, dot segments and control characters could make a path mean something
// other than it shows, so every such request is refused before routing.
bool isSafePath(const QUrl &url)
{
    // The checks run on the encoded form because decoding would turn %2F into a plain slash and
    // hide it; the path must also begin with a slash.
    const QString encoded = url.path(QUrl::FullyEncoded);
    if (!encoded.startsWith(u'/') || encoded.contains(QLatin1String("%2f"), Qt::CaseInsensitive) ||
        encoded.contains(QLatin1String("%5c"), Qt::CaseInsensitive) || encoded.contains(u'\\'))
        return false;
    const QString decoded = url.path(QUrl::FullyDecoded);
    for (QChar c : decoded) {
        // Refuses C0 control characters and DEL anywhere in the decoded path.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    // Segments are compared after decoding, so "/a/%2E%2E/b" is refused like "/a/../b"; empty
    // segments from "//" are let through.
    const auto segments = QStringView(decoded).split(u'/');
    return std::none_of(segments.begin(), segments.end(),
                        [](QStringView segment) { return segment == u"." || segment == u".."; });
}

// "/feeds/a.xml" is counted under "/", "/feeds/" and "/feeds/a.xml".
QStringList counterPrefixes(const QString &path)
{
    QStringList prefixes;
    // Each slash ends one prefix: for "/feeds/a.xml" the slashes at 0 and 6 give "/" and
    // "/feeds/". The whole path is added only when it does not already end in a slash, so
    // "/feeds/" is not counted twice.
    for (qsizetype i = path.indexOf(u'/'); i >= 0; i = path.indexOf(u'/', i + 1))
        prefixes.append(path.left(i + 1));
    if (!path.endsWith(u'/'))
        prefixes.append(path);
    return prefixes;
}

// Keys are matched as plain text prefixes, so a key "/a" also matches "/ab/c". The longest key
// that matches wins; keys of equal length that both match would be equal, so no tie arises. An
// empty map gives no match.
template<typename T> std::optional<T> longestPrefixMatch(const QMap<QString, T> &map, const QString &path)
{
    std::optional<T> match;
    qsizetype length = -1;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (path.startsWith(it.key()) && it.key().size() > length) {
            match = it.value();
            length = it.key().size();
        }
    }
    return match;
}

bool overlaps(const QStringList &a, const QStringList &b)
{
    // True when one path equals the other or lies above it; for example ["a"] and ["a","b"]
    // overlap, while ["a","c"] and ["a","b"] do not.
    const qsizetype common = std::min(a.size(), b.size());
    return std::equal(a.begin(), a.begin() + common, b.begin());
}

} // namespace

// The bucket is named "icons", taken from bucketPrefix.
Server::Server(QObject *parent)
    : QAbstractHttpServer(parent)
    , m_bucket(bucketPrefix.mid(1).chopped(1))
{}

Server::~Server() = default;

// Returns empty text on success, or a reason that names the seed entry at fault. Unknown top-level
// seed keys are refused before anything else is read.
QString Server::configure(const Options &options)
{
    const QJsonObject &seed = options.seed;
    static const QStringList knownKeys{
        QStringLiteral("apiKey"),   QStringLiteral("projectId"),
        QStringLiteral("database"), QStringLiteral("readOnlyPaths"),
        QStringLiteral("accounts"), QStringLiteral("emailEnumerationProtection"),
        QStringLiteral("lookup"),   QStringLiteral("storage"),
        QStringLiteral("rules"),
    };
    for (const QString &key : seed.keys()) {
        if (!knownKeys.contains(key))
            return QStringLiteral("unknown seed entry \"") + key + QStringLiteral("\"");
    }

    // A seed may bring rules of its own for its tree.
    const QJsonObject rulesDocument = seed.contains(QStringLiteral("rules"))
                                          ? seed.value(QStringLiteral("rules")).toObject()
                                          : options.rules;
    DatabaseRules rules;
    // Rules are parsed when the seed carries a "rules" entry, even an empty one, or when the
    // options bring a non-empty document; otherwise a default DatabaseRules is kept.
    if (seed.contains(QStringLiteral("rules")) || !rulesDocument.isEmpty()) {
        auto parsed = DatabaseRules::parse(rulesDocument);
        if (const auto *error = std::get_if<QString>(&parsed))
            return QStringLiteral("rules: ") + *error;
        rules = std::get<DatabaseRules>(std::move(parsed));
    }

    // reset yields an error only when the "database" entry cannot be used as the tree.
    if (auto error = m_tree.reset(seed.value(QStringLiteral("database"))))
        return QStringLiteral("database: ") + error->message;

    QList<QStringList> readOnlyPaths;
    // A missing entry reads as an empty list, which means no read-only paths. Each entry must be a
    // text naming a valid path; the error quotes the entry as JSON.
    for (const QJsonValue &entry : seed.value(QStringLiteral("readOnlyPaths")).toArray()) {
        const auto parsed = DatabaseTree::parsePath(entry.toString());
        if (!entry.isString() || std::holds_alternative<DatabaseError>(parsed))
            return QStringLiteral("readOnlyPaths: not a database path: ") +
                   QString::fromUtf8(jsonText(entry));
        readOnlyPaths.append(std::get<QStringList>(parsed));
    }

    QList<LookupAnswer> answers;
    // Each answer needs a bundleId text and a results list. Country is optional and lowercased so
    // it can be compared with the lowercased query; a missing country becomes empty and matches
    // any country.
    for (const QJsonValue &entry : seed.value(QStringLiteral("lookup")).toArray()) {
        const QJsonObject answer = entry.toObject();
        if (!answer.value(QStringLiteral("bundleId")).isString() ||
            !answer.value(QStringLiteral("results")).isArray())
            return QStringLiteral("lookup: every answer needs a \"bundleId\" text and a \"results\" list");
        answers.append({answer.value(QStringLiteral("bundleId")).toString(),
                        answer.value(QStringLiteral("country")).toString().toLower(),
                        answer.value(QStringLiteral("results")).toArray()});
    }

    QHash<QString, QString> expectedFields;
    const QJsonObject storage = seed.value(QStringLiteral("storage")).toObject();
    const QJsonObject fields = storage.value(QStringLiteral("expectedFields")).toObject();
    // Values that are not texts become empty texts.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        expectedFields.insert(it.key(), it.value().toString());

    if (const QString error = m_auth.setAccounts(seed.value(QStringLiteral("accounts")).toArray());
        !error.isEmpty())
        return QStringLiteral("accounts: ") + error;

    // The static folder is optional; when one is given it must be an existing directory.
    if (!options.staticDirectory.isEmpty() && !QFileInfo(options.staticDirectory).isDir())
        return QStringLiteral("not a folder: ") + options.staticDirectory;

    // These assignments are reached only when every check above has passed. A missing apiKey falls
    // back to defaultApiKey and a missing projectId to "quillmarten-local".
    m_auth.setApiKey(seed.value(QStringLiteral("apiKey")).toString(QString::fromLatin1(defaultApiKey)));
    m_auth.setProjectId(
        seed.value(QStringLiteral("projectId")).toString(QStringLiteral("quillmarten-local")));
    m_auth.setEmailEnumerationProtection(seed.value(QStringLiteral("emailEnumerationProtection")).toBool());
    m_auth.setTokenLifetime(options.tokenLifetime);
    m_bucket.setExpectedFields(expectedFields);
    m_rules = std::move(rules);
    m_readOnlyPaths = readOnlyPaths;
    m_lookupAnswers = answers;
    // The canonical path is kept so that staticFile can compare resolved paths against it as a
    // prefix.
    m_staticDirectory = options.staticDirectory.isEmpty()
                            ? QString()
                            : QFileInfo(options.staticDirectory).canonicalFilePath();
    return {};
}

quint16 Server::listenLocal(quint16 port)
{
    // Listens on the loopback address only and passes on what listen returns.
    return listen(QHostAddress::LocalHost, port);
}

void Server::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    // Answers every request that no handler took with a JSON 404.
    send(socket, errorReply(404, QStringLiteral("Not found")));
}

std::optional<Server::Request> Server::readRequest(Method method, const QUrl &url, QByteArray host,
                                                   QByteArray contentType, QByteArray body)
{
    // An unsafe path yields no request, which handleRequest answers with 400.
    if (!isSafePath(url))
        return std::nullopt;
    Request request;
    request.method = method;
    // The path is stored decoded, so every later comparison and routing step works on decoded
    // text.
    request.path = url.path(QUrl::FullyDecoded);
    request.query = QUrlQuery(url);
    request.host = std::move(host);
    request.contentType = std::move(contentType);
    request.body = std::move(body);
    return request;
}

bool Server::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const std::optional<Request> read =
        readRequest(request.method(), request.url(), request.value(QByteArrayLiteral("Host")),
                    request.value(QByteArrayLiteral("Content-Type")), request.body());
    if (!read) {
        send(socket, errorReply(400, QStringLiteral("Invalid path: Invalid token in path")));
        return true;
    }
    const Request &parsed = *read;

    // Test controls are answered before counting, delays and injected failures, so a test can
    // always reach them.
    if (parsed.path.startsWith(testPrefix)) {
        send(socket, testControl(parsed));
        return true;
    }

    // Counting starts before routing, so a delayed request stays in flight until its reply is sent
    // or dropped.
    const QStringList prefixes = counterPrefixes(parsed.path);
    countStart(prefixes);
    const HttpReply reply = route(parsed);
    // route has already run, so a delayed reply reflects the state at the time the request
    // arrived; only the sending waits.
    const int delay = longestPrefixMatch(m_delays, parsed.path).value_or(0);
    if (delay <= 0) {
        send(socket, reply);
        countEnd(prefixes);
        return true;
    }
    // The socket may be gone by the time the answer is due.
    QTimer::singleShot(delay, this, [this, guard = QPointer<QTcpSocket>(socket), reply, prefixes] {
        // The QPointer turns null if the socket is deleted. countEnd runs either way, so the
        // in-flight counts still go back down.
        if (guard && guard->isOpen())
            send(guard, reply);
        countEnd(prefixes);
    });
    return true;
}

void Server::send(QTcpSocket *socket, const HttpReply &reply)
{
    // Content-Length is always written, "0" for an empty body such as a 204.
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    if (!reply.contentType.isEmpty())
        head += "Content-Type: " + reply.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    for (const auto &[name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    // The head and the body go out in a single write.
    socket->write(head + "\r\n" + reply.body);
}

void Server::countStart(const QStringList &prefixes)
{
    for (const QString &prefix : prefixes) {
        // operator[] creates the counter on first use. Example: two overlapping requests under "/"
        // take inFlight to 2 and maxInFlight to 2.
        Counter &counter = m_counters[prefix];
        ++counter.requests;
        counter.maxInFlight = std::max(counter.maxInFlight, ++counter.inFlight);
    }
}

void Server::countEnd(const QStringList &prefixes)
{
    // Uses the same prefixes as countStart, so each increment made there is undone once.
    for (const QString &prefix : prefixes)
        --m_counters[prefix].inFlight;
}

HttpReply Server::route(const Request &request)
{
    // An injected failure wins over every other check, including the body size limit.
    if (auto failure = longestPrefixMatch(m_failures, request.path))
        return *failure;
    if (request.body.size() > maxBodySize)
        return errorReply(400, QStringLiteral("The request body is larger than ") +
                                   QString::number(maxBodySize) + QStringLiteral(" bytes"));

    const QString &path = request.path;
    // The "key" query item is the API key passed to both auth handlers.
    const QString apiKey = request.query.queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded);
    if (path == QLatin1String("/v1/accounts:signInWithPassword") && request.method == Method::Post)
        return m_auth.signInWithPassword(apiKey, request.body);
    if (path == QLatin1String("/v1/token") && request.method == Method::Post)
        return m_auth.refresh(apiKey, request.contentType, request.body);
    if (path == QLatin1String("/lookup") && request.method == Method::Get)
        return lookup(request);
    // The bucket's endpoint, with or without its final slash.
    if ((path == bucketPrefix || path == bucketPrefix.chopped(1)) && request.method == Method::Post) {
        const QString publicBase =
            QStringLiteral("http://") + QString::fromLatin1(request.host) + bucketPrefix;
        return m_bucket.upload(request.contentType, request.body, publicBase);
    }
    // The object's name is the rest of the path after "/icons/".
    if (path.startsWith(bucketPrefix) && request.method == Method::Get)
        return m_bucket.object(path.mid(bucketPrefix.size()));
    // Every method reaches the database here, and database refuses all but GET and PATCH with 405.
    // A GET under "/icons/" has already gone to the bucket.
    if (path.endsWith(jsonSuffix))
        return database(request);
    if (request.method == Method::Get) {
        // A file of the static folder first, so that a seed can stand in for any page.
        HttpReply file = staticFile(request);
        // When no static file exists, a generated page is tried. Its lookup passes an empty
        // country, so only answers seeded without a country match. If no page comes back either,
        // the static 404 is returned.
        if (file.status == 404) {
            const StoreLookup storeLookup = [this](const QString &bundleId) {
                return lookupResults(bundleId, QString());
            };
            if (std::optional<HttpReply> page = webSitePage(path, m_tree, storeLookup))
                return *std::move(page);
        }
        return file;
    }
    // Any other method on a path not handled above ends here.
    return errorReply(404, QStringLiteral("Not found"));
}

HttpReply Server::database(const Request &request)
{
    // Example: "/users/a.json" gives the location "/users/a".
    const QStringView location = QStringView(request.path).chopped(jsonSuffix.size());
    const auto parsed = DatabaseTree::parsePath(location);
    if (const auto *error = std::get_if<DatabaseError>(&parsed))
        return errorReply(error->status, error->message);
    const QStringList &path = std::get<QStringList>(parsed);

    // A token that is sent must be good, even where none is needed.
    const QString idToken = request.query.queryItemValue(QStringLiteral("auth"), QUrl::FullyDecoded);
    // A token that does not parse, or that has expired, is refused with 401 before any rule is
    // checked; otherwise the token's uid, possibly none, goes on to the handler.
    const AuthStore::TokenCheck token = m_auth.checkIdToken(idToken);
    if (token.state == AuthStore::TokenState::Unknown)
        return errorReply(401, QStringLiteral("Could not parse auth token."));
    if (token.state == AuthStore::TokenState::Expired)
        return errorReply(401, QStringLiteral("Auth token is expired"));

    if (request.method == Method::Get)
        return readDatabase(request, path, token.uid);
    if (request.method == Method::Patch)
        return writeDatabase(request, path, token.uid);
    return errorReply(405, QStringLiteral("Only GET and PATCH are served here"));
}

HttpReply Server::readDatabase(const Request &request, const QStringList &path,
                               const std::optional<QString> &uid)
{
    // Read rules are checked before the query is examined, so a denied read gets 401 even when its
    // query is malformed.
    if (!m_rules.allowsRead(path, uid, m_tree))
        return errorReply(401, QStringLiteral("Permission denied"));

    const QUrlQuery &query = request.query;
    const auto item = [&query](const char *name) {
        return query.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
    };
    const bool exportFormat = item("format") == QLatin1String("export");
    for (const char *unsupported : {"startAt", "endAt", "startAfter", "endBefore", "shallow"}) {
        if (query.hasQueryItem(QString::fromLatin1(unsupported)))
            return errorReply(400, QString::fromLatin1(unsupported) +
                                       QStringLiteral(" is not supported by the local backend"));
    }

    // Any filter or limit without orderBy is refused; without either, the whole value at the path
    // is read, in export form when format=export.
    const bool filtered = query.hasQueryItem(QStringLiteral("equalTo")) ||
                          query.hasQueryItem(QStringLiteral("limitToFirst")) ||
                          query.hasQueryItem(QStringLiteral("limitToLast"));
    if (!query.hasQueryItem(QStringLiteral("orderBy"))) {
        if (filtered)
            return errorReply(
                400, QStringLiteral("orderBy must be defined when other query parameters are defined"));
        return jsonValueReply(m_tree.read(path, exportFormat));
    }

    DatabaseTree::Query treeQuery;
    // orderBy must be JSON text, e.g. orderBy="name" with quotes. A bare name fails to parse, and
    // a parsed non-text such as 5 turns into empty text; both are refused below.
    const auto orderBy = parseJsonValue(item("orderBy"));
    treeQuery.orderBy = orderBy ? orderBy->toString() : QString();
    // $priority, $key and $value are accepted as they stand; any other key must parse as a child
    // path.
    const bool special = treeQuery.orderBy == QLatin1String("$priority") ||
                         treeQuery.orderBy == QLatin1String("$key") ||
                         treeQuery.orderBy == QLatin1String("$value");
    const auto childPath = DatabaseTree::parsePath(treeQuery.orderBy);
    if (!orderBy || !orderBy->isString() || treeQuery.orderBy.isEmpty() ||
        (!special && std::holds_alternative<DatabaseError>(childPath)))
        return errorReply(400, QStringLiteral("orderBy must be a valid JSON encoded path"));

    if (query.hasQueryItem(QStringLiteral("equalTo"))) {
        const auto equalTo = parseJsonValue(item("equalTo"));
        // Only primitives pass: texts, numbers, booleans and null.
        if (!equalTo || equalTo->isObject() || equalTo->isArray())
            return errorReply(400, QStringLiteral("Constraint index field must be a JSON primitive"));
        treeQuery.equalTo = *equalTo;
    }
    for (const char *name : {"limitToFirst", "limitToLast"}) {
        if (!query.hasQueryItem(QString::fromLatin1(name)))
            continue;
        bool ok = false;
        // A value that is not a whole number, or is negative, is refused.
        const qint64 limit = item(name).toLongLong(&ok);
        if (!ok || limit < 0)
            return errorReply(400, QString::fromLatin1(name) + QStringLiteral(" must be a positive integer"));
        (qstrcmp(name, "limitToFirst") == 0 ? treeQuery.limitToFirst : treeQuery.limitToLast) = limit;
    }
    // Setting both limits is refused.
    if (treeQuery.limitToFirst && treeQuery.limitToLast)
        return errorReply(400, QStringLiteral("Only one of limitToFirst and limitToLast may be specified"));
    // The rules may refuse ordering by this key at this path, and give the status and message to
    // send.
    if (const auto refusal = m_rules.checkQuery(path, treeQuery.orderBy))
        return errorReply(refusal->status, refusal->message);

    return jsonValueReply(m_tree.query(path, treeQuery, exportFormat));
}

HttpReply Server::writeDatabase(const Request &request, const QStringList &path,
                                const std::optional<QString> &uid)
{
    QJsonParseError parseError;
    // The body must be a JSON object; prepareUpdate turns its entries into the list of writes
    // under the path.
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return errorReply(400, QStringLiteral("Invalid data; couldn't parse JSON object, array, or value."));

    auto prepared = m_tree.prepareUpdate(path, document.object());
    if (const auto *error = std::get_if<DatabaseError>(&prepared))
        return errorReply(error->status, error->message);
    auto &writes = std::get<DatabaseTree::Writes>(prepared);
    for (const auto &write : writes) {
        // Overlap works in both directions: a write at ["a"] would replace a read-only ["a","b"],
        // and a write at ["a","b","c"] lies inside it, so both are refused.
        for (const QStringList &readOnly : m_readOnlyPaths) {
            if (overlaps(write.path, readOnly))
                return errorReply(401, QStringLiteral("Permission denied"));
        }
    }
    // The whole update or nothing: one refused path refuses every other.
    if (!m_rules.allowsWrites(writes, uid, m_tree))
        return errorReply(401, QStringLiteral("Permission denied"));
    // The tree is changed only after every write has passed the read-only and rule checks.
    m_tree.apply(std::move(writes));

    // print=silent answers 204 with no body; otherwise the request's object is echoed back.
    if (request.query.queryItemValue(QStringLiteral("print")) == QLatin1String("silent"))
        return {204, {}, {}, {}};
    return HttpReply::json(200, document);
}

// Example: answers A (bundle x, no country) and B (bundle x, "us"). Asking for x in "us" ends with
// B whichever comes first, since a country-less match may be replaced but B may not. Asking for x
// in "de" gives A, and no match gives an empty list.
QJsonArray Server::lookupResults(const QString &bundleId, const QString &country) const
{
    const LookupAnswer *match = nullptr;
    for (const LookupAnswer &answer : m_lookupAnswers) {
        if (answer.bundleId != bundleId || (!answer.country.isEmpty() && answer.country != country))
            continue;
        // An answer for the asked country wins over one for any country.
        if (match == nullptr || match->country.isEmpty())
            match = &answer;
    }
    return match == nullptr ? QJsonArray() : match->results;
}

HttpReply Server::lookup(const Request &request) const
{
    const QString bundleId = request.query.queryItemValue(QStringLiteral("bundleId"), QUrl::FullyDecoded);
    const QString country =
        request.query.queryItemValue(QStringLiteral("country"), QUrl::FullyDecoded).toLower();
    const QJsonArray results = lookupResults(bundleId, country);
    HttpReply reply = HttpReply::json(200, QJsonObject{{QStringLiteral("resultCount"), results.size()},
                                                       {QStringLiteral("results"), results}});
    // The JSON body goes out with a JavaScript content type instead of the one HttpReply::json
    // set.
    reply.contentType = QByteArrayLiteral("text/javascript; charset=utf-8");
    return reply;
}

HttpReply Server::staticFile(const Request &request) const
{
    const HttpReply notFound = errorReply(404, QStringLiteral("Not found"));
    if (m_staticDirectory.isEmpty())
        return notFound;
    // The canonical path also resolves symbolic links, so nothing outside the folder is served.
    const QFileInfo info(QDir(m_staticDirectory).filePath(request.path.mid(1)));
    // canonicalFilePath is empty for a file that does not exist, so such a path fails the prefix
    // test. The slash in the test refuses a neighbouring folder whose name merely begins with the
    // folder's name.
    const QString canonical = info.canonicalFilePath();
    if (!info.isFile() || !canonical.startsWith(m_staticDirectory + u'/'))
        return notFound;
    QFile file(canonical);
    if (!file.open(QIODevice::ReadOnly))
        return notFound;
    // The MIME type comes from the file's extension alone, not from its contents.
    const QByteArray type =
        QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension).name().toUtf8();
    return {200, type, file.readAll(), {}};
}

HttpReply Server::testControl(const Request &request)
{
    // Example: "/_test/delay" gives "delay". A body that is not a JSON object reads as an empty
    // object, so "path" is empty.
    const QString control = request.path.mid(testPrefix.size());
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QString prefix = body.value(QStringLiteral("path")).toString();
    const HttpReply done = HttpReply::json(200, QJsonObject{{QStringLiteral("ok"), true}});

    if (control == QLatin1String("delay") && request.method == Method::Post) {
        if (!prefix.startsWith(u'/'))
            return errorReply(400, QStringLiteral("\"path\" must start with /"));
        // A missing, zero or negative ms removes the delay for that prefix.
        const int ms = body.value(QStringLiteral("ms")).toInt();
        if (ms > 0)
            m_delays.insert(prefix, ms);
        else
            m_delays.remove(prefix);
        return done;
    }
    if (control == QLatin1String("fail") && request.method == Method::Post) {
        const int status = body.value(QStringLiteral("status")).toInt();
        // A missing or zero status clears the failure for that prefix; any other status must lie
        // in 100 to 599.
        if (!prefix.startsWith(u'/') || (status != 0 && (status < 100 || status > 599)))
            return errorReply(400,
                              QStringLiteral("\"path\" must start with / and \"status\" lie in 100 to 599"));
        if (status == 0) {
            m_failures.remove(prefix);
            return done;
        }
        HttpReply failure{status,
                          body.value(QStringLiteral("contentType")).toString().toUtf8(),
                          body.value(QStringLiteral("body")).toString().toUtf8(),
                          {}};
        // Without a "body" entry the failure is the standard JSON error, and any given content
        // type is dropped.
        if (!body.contains(QStringLiteral("body")))
            failure = errorReply(status, QStringLiteral("Failure requested by a test"));
        m_failures.insert(prefix, failure);
        return done;
    }
    if (control == QLatin1String("stats") && request.method == Method::Get) {
        // The prefix must match one that counterPrefixes produces exactly, e.g. "/feeds/" with its
        // slash; a prefix never counted gives a default Counter.
        const QString counted = request.query.queryItemValue(QStringLiteral("prefix"), QUrl::FullyDecoded);
        const Counter counter = m_counters.value(counted);
        return HttpReply::json(200, QJsonObject{{QStringLiteral("prefix"), counted},
                                                {QStringLiteral("inFlight"), counter.inFlight},
                                                {QStringLiteral("maxInFlight"), counter.maxInFlight},
                                                {QStringLiteral("requests"), counter.requests}});
    }
    if (control == QLatin1String("reset") && request.method == Method::Post) {
        // Clears only test state: the tree, accounts and rules stay as configured.
        m_delays.clear();
        m_failures.clear();
        m_bucket.forgetLastUpload();
        // Requests still being answered stay counted, so the count cannot go below zero.
        for (Counter &counter : m_counters)
            counter = {counter.inFlight, counter.inFlight, 0};
        return done;
    }
    if (control == QLatin1String("expire-tokens") && request.method == Method::Post) {
        m_auth.expireIdTokens();
        return done;
    }
    if (control == QLatin1String("last-upload") && request.method == Method::Get) {
        if (!m_bucket.hasLastUpload())
            return errorReply(404, QStringLiteral("No upload yet"));
        // Returns the raw bytes of the last upload, with the content type it was uploaded with in
        // the X-Upload-Content-Type header.
        return {200,
                QByteArrayLiteral("application/octet-stream"),
                m_bucket.lastUploadBody(),
                {{"X-Upload-Content-Type", m_bucket.lastUploadContentType()}}};
    }
    // Reached by an unknown control name and by a known name sent with the wrong method.
    return errorReply(404, QStringLiteral("Unknown test control"));
}

} // namespace Quillmarten::LocalBackend
