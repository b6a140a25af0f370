/*
 * Tests LiveFirebaseDatabaseClient over RealtimeDatabase. For each test function, init starts a
 * fresh local backend seeded by seed(), signs one account in and builds the client. cleanup tears
 * these down in reverse order. Most tests compare what the client reads or writes with what the
 * backend itself holds, read through stored() with a separate token. Others swap in FakeHttpClient
 * or TestHttpServer to script refusals, redirects, slow replies and oversized bodies. They then
 * check error codes, log lines, that no token reaches the log, and that no request goes out
 * without its token. requestCount reads the backend's statistics to prove that invalid paths are
 * never sent.
 */
#include "AuthClientFixture.h"
#include "Backend/DatabaseError.h"
#include "Backend/LiveFirebaseDatabaseClient.h"
#include "CapturedLog.h"
#include "FakeHttpClient.h"
#include "LocalBackendProcess.h"
#include "Models/DatabasePaths.h"
#include "Platform/RealtimeDatabase.h"
#include "Platform/SecretInUse.h"
#include "TaskResult.h"
#include "TestHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTest>
#include <QUrlQuery>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

// The one seeded account, used by init's sign-in and by stored() for its own token.
const QString email = QStringLiteral("jane@example.com");
const QString password = QStringLiteral("secret");

// A user name with characters that mean something in a query string or in JSON.
const QString oddUser = QStringLiteral("a&b+c=\"q\" ü%");

// seed() adds this record as reports/r5 in code rather than in the JSON text.
QJsonObject oddUserReport()
{
    return {{QStringLiteral("user"), oddUser}, {QStringLiteral("n"), 1}};
}

// locked is read-only. r4 is a plain text and r6 holds a numeric user, to test what children
// skips. The rules need auth except for v3/apps, and index reports, plus the absent nothing node,
// by user.
QJsonObject seed()
{
    QJsonObject seed = json(R"({
        "readOnlyPaths": ["locked"],
        "database": {
            "v3": {"apps": {"foo": {"name": "Foo", ".priority": 7}}},
            "users": {"rec1": {"username": "jane", "age": 41, "tags": ["a", "b"]}},
            "names": {"Zoë Smith": {"v": 1}, "50% off?": {"v": 2}},
            "locked": {"x": 1},
            "reports": {"r1": {"user": "jane", "n": 3}, "r2": {"user": "joe", "n": 3},
                        "r3": {"user": "jane", "n": 5}, "r4": "jane", "r6": {"user": 3}},
            "prio": {
                "mixed": {"a": {"v": 1}, "b": {"v": 2, ".priority": 5}, "c": {"v": 3, ".priority": "x"}},
                "numbers": {"a": {"v": 1, ".priority": 3}, "b": {"v": 2, ".priority": 10}},
                "keys": {"9": {"v": 1}, "10": {"v": 2}},
                "ties": {"a": {"v": 1, ".priority": 1}, "b": {"v": 2, ".priority": 1}},
                "plain": {"a": {"v": 1, ".priority": 1}, "b": {".value": "text", ".priority": 2}},
                "leaf": "just text"
            },
            "counters": {"launches": 41, "fraction": 1.5}
        },
        "rules": {"rules": {".read": "auth != null", ".write": "auth != null", "v3": {"apps": {".read": true}},
                            "reports": {".indexOn": "user"}, "nothing": {".indexOn": "user"}}}
    })")
                           .toObject();
    // QJsonObject holds values, so a nested change is made on copies and put back level by level.
    QJsonObject database = seed.value(QStringLiteral("database")).toObject();
    QJsonObject reports = database.value(QStringLiteral("reports")).toObject();
    reports.insert(QStringLiteral("r5"), oddUserReport());
    database.insert(QStringLiteral("reports"), reports);
    seed.insert(QStringLiteral("database"), database);
    seed.insert(QStringLiteral("accounts"),
                QJsonArray{LocalBackendProcess::account(QStringLiteral("u1"), email, password)});
    return seed;
}

// The three ways hostileServer's TestHttpServer misbehaves.
enum class Hostile
{
    redirectRead,
    redirectUpdate,
    trickle,
};

// Which client method pathsTheServiceCannotTakeAreRefusedBeforeSending calls with the bad path.
enum class Operation
{
    value,
    update,
    children,
    lastByPriority,
};

} // namespace

// Registers both enums so they can be QTest column types.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Hostile)

class LiveFirebaseDatabaseClientTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LocalBackendProcess> m_backend;
    // Uses the backend's URL, so it is created after m_backend and destroyed before it.
    std::unique_ptr<AuthClientFixture> m_fixture;
    std::shared_ptr<AuthClient> m_auth;
    // Built on m_auth, so its requests carry the signed-in account's token.
    std::unique_ptr<LiveFirebaseDatabaseClient> m_client;

    // A RealtimeDatabase for the running backend that shares the fixture's HTTP client and uses
    // the given auth.
    std::shared_ptr<RealtimeDatabase> database(std::shared_ptr<AuthClient> auth) const
    {
        return std::make_shared<RealtimeDatabase>(m_backend->baseUrl(), m_fixture->http, std::move(auth));
    }

    // The backend's own view of a node, read with a token of its own.
    QJsonValue stored(const QString &path) const
    {
        // Signs in anew on each call, so the check still works after m_auth has signed out.
        const QString token = m_backend->signIn(email, password);
        // The node's REST form, the path with .json, and the fresh token as the auth query item.
        return m_backend->get(u'/' + path + QStringLiteral(".json?auth=") + token).json();
    }

    int requestCount() const
    {
        // The backend's count of the requests it received under the given prefix, here every path.
        return m_backend->get(QStringLiteral("/_test/stats?prefix=/"))
            .json()[QStringLiteral("requests")]
            .toInt();
    }

private Q_SLOTS:
    void init()
    {
        // A fresh backend per test function, so one test's writes never reach the next.
        m_backend = std::make_unique<LocalBackendProcess>(LocalBackendProcess::Options{seed(), {}, 0});
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        m_fixture = std::make_unique<AuthClientFixture>(*m_backend);
        m_auth = m_fixture->makeClient();
        QVERIFY(AuthClientFixture::signIn(*m_auth, email, password));
        m_client = std::make_unique<LiveFirebaseDatabaseClient>(database(m_auth));
    }

    // Torn down in reverse order of construction, client first and backend last.
    void cleanup()
    {
        m_client.reset();
        m_auth.reset();
        m_fixture.reset();
        m_backend.reset();
    }

    void value_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("expected"); // undefined: no value

        // A missing node gives an empty optional, shown here as Undefined.
        QTest::newRow("missing node") << "users/nobody" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("text node") << "users/rec1/username" << json(R"("jane")");
        QTest::newRow("number node") << "users/rec1/age" << json("41");
        QTest::newRow("subtree") << "users/rec1"
                                 << json(R"({"username": "jane", "age": 41, "tags": ["a", "b"]})");
        QTest::newRow("list") << "users/rec1/tags" << json(R"(["a", "b"])");
        // The stored .priority of foo is not part of the returned record.
        QTest::newRow("no priorities in records") << "v3/apps/foo" << json(R"({"name": "Foo"})");
        // The space and the non-ASCII letter must reach the backend as part of the key.
        QTest::newRow("segment with spaces and non-ASCII") << "names/Zoë Smith/v" << json("1");
        // % and ? would otherwise read as an escape and the start of a query.
        QTest::newRow("segment with % and ?") << "names/50% off?/v" << json("2");
    }

    void value()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, expected);

        const auto result = runTask(m_client->value(path));
        QVERIFY2(result.succeeded(), qPrintable(result.errorMessage()));
        QCOMPARE(result.value->value_or(QJsonValue(QJsonValue::Undefined)), expected);
    }

    void children_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("child");
        QTest::addColumn<QString>("equalTo");
        QTest::addColumn<QJsonValue>("expected");

        // r4 holds the text "jane" directly, not in a user child, so it is left out. r2 and r6 do
        // not match.
        QTest::newRow("matching records; a plain text child is left out")
            << "reports"
            << "user"
            << "jane" << json(R"({"r1": {"user": "jane", "n": 3}, "r3": {"user": "jane", "n": 5}})");
        QTest::newRow("no match") << "reports"
                                  << "user"
                                  << "nobody" << json("{}");
        // r6's user is the number 3, and the text "3" must not match it.
        QTest::newRow("a text never equals a number") << "reports"
                                                      << "user"
                                                      << "3" << json("{}");
        // Only r5 matches, so the name's &, + and = must be escaped in the query and its quote in
        // the JSON.
        QTest::newRow("characters a query string treats specially")
            << "reports"
            << "user" << oddUser << QJsonValue(QJsonObject{{QStringLiteral("r5"), oddUserReport()}});
        // nothing has an index rule but no data; the result is an empty object, not an error.
        QTest::newRow("missing node") << "nothing"
                                      << "user"
                                      << "jane" << json("{}");
    }

    void children()
    {
        QFETCH(QString, path);
        QFETCH(QString, child);
        QFETCH(QString, equalTo);
        QFETCH(QJsonValue, expected);

        const auto result = runTask(m_client->children(path, child, equalTo));
        QVERIFY2(result.succeeded(), qPrintable(result.errorMessage()));
        QCOMPARE(QJsonValue(*result.value), expected);
    }

    void lastByPriority_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("expected"); // undefined: no value

        // 10 beats 3 as a number, though as text "10" would sort before "3".
        QTest::newRow("numbers ascending") << "prio/numbers" << json(R"({"v": 2})");
        // a has no priority, b a number and c a text, so c is last.
        QTest::newRow("texts after numbers after none") << "prio/mixed" << json(R"({"v": 3})");
        // 10 comes after 9 numerically, though as text "9" would sort after "10".
        QTest::newRow("integer keys in numeric order") << "prio/keys" << json(R"({"v": 2})");
        // Equal priorities fall back to the key, so b comes after a.
        QTest::newRow("ties go by key") << "prio/ties" << json(R"({"v": 2})");
        // The last child b holds a primitive with a priority, not a record, so there is no value.
        QTest::newRow("last child a plain value") << "prio/plain" << QJsonValue(QJsonValue::Undefined);
        // A node holding a text has no children to choose from.
        QTest::newRow("a node holding a text") << "prio/leaf" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("missing node") << "prio/none" << QJsonValue(QJsonValue::Undefined);
    }

    void lastByPriority()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, expected);

        const auto result = runTask(m_client->lastByPriority(path));
        QVERIFY2(result.succeeded(), qPrintable(result.errorMessage()));
        // The task's value is an optional record: empty when no last record was found.
        const QJsonValue found =
            *result.value ? QJsonValue(**result.value) : QJsonValue(QJsonValue::Undefined);
        QCOMPARE(found, expected);
    }

    void update_data()
    {
        QTest::addColumn<QJsonValue>("values");
        QTest::addColumn<QString>("readPath");
        QTest::addColumn<QJsonValue>("expected");

        QTest::newRow("several paths at once") << json(R"({"w/a": 1, "w/b/c": true, "w/d": "text"})") << "w"
                                               << json(R"({"a": 1, "b": {"c": true}, "d": "text"})");
        QTest::newRow("a record replaces the whole node") << json(R"({"users/rec1": {"username": "janet"}})")
                                                          << "users/rec1" << json(R"({"username": "janet"})");
        // Only age goes; the rest of rec1 stays.
        QTest::newRow("null removes the node") << json(R"({"users/rec1/age": null})") << "users/rec1"
                                               << json(R"({"username": "jane", "tags": ["a", "b"]})");
        QTest::newRow("increment adds to the number")
            << json(R"({"counters/launches": {".sv": {"increment": 1}}})") << "counters/launches"
            << json("42");
        // A missing counter starts at zero, so increment 5 stores 5.
        QTest::newRow("increment of a missing counter starts at zero")
            << json(R"({"counters/fresh": {".sv": {"increment": 5}}})") << "counters/fresh" << json("5");
    }

    void update()
    {
        QFETCH(QJsonValue, values);
        QFETCH(QString, readPath);
        QFETCH(QJsonValue, expected);

        QJsonObject update = values.toObject();
        // The marker is the client's; the table spells it out to show what is sent.
        for (auto it = update.begin(); it != update.end(); ++it) {
            // Indexing a non-object QJsonValue gives Undefined, so plain values fail isDouble and
            // stay as written.
            const QJsonValue amount = it.value()[QStringLiteral(".sv")][QStringLiteral("increment")];
            if (amount.isDouble())
                *it = m_client->increment(amount.toInteger());
        }
        const auto result = runTask(m_client->update(update));
        QVERIFY2(result.succeeded(), qPrintable(result.errorMessage()));
        QCOMPARE(stored(readPath), expected);
    }

    // Setting a's priority to 99 puts it above b's 10, so a becomes last. It comes back as a
    // record without .priority.
    void prioritySetByAnUpdateOrdersChildren()
    {
        const auto result =
            runTask(m_client->update(json(R"({"prio/numbers/a": {"v": 9, ".priority": 99}})").toObject()));
        QVERIFY(result.succeeded());
        QCOMPARE(runTask(m_client->lastByPriority(QStringLiteral("prio/numbers"))).value.value(),
                 json(R"({"v": 9})").toObject());
    }

    void refusedUpdateWritesNothing_data()
    {
        QTest::addColumn<QJsonValue>("values");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");

        // locked is read-only, so w/a in the same update must not be written either.
        QTest::newRow("one path the rules refuse")
            << json(R"({"w/a": 1, "locked/x": 2})") << "database.permissionDenied"
            << "Permission denied";
        // w/a lies below w, so the whole update is refused. The message is left empty because it
        // is not checked.
        QTest::newRow("one path below another") << json(R"({"w/a": 1, "w": {"b": 2}})") << "database.refused"
                                                << "";
    }

    void refusedUpdateWritesNothing()
    {
        QFETCH(QJsonValue, values);
        QFETCH(QString, code);
        QFETCH(QString, message);

        const auto result = runTask(m_client->update(values.toObject()));
        QVERIFY(result.errorAs<DatabaseError>());
        QCOMPARE(result.errorCode(), code);
        if (!message.isEmpty())
            QCOMPARE(result.errorMessage(), message);
        // Whatever the code, a refusal always carries some message.
        QVERIFY(!result.errorMessage().isEmpty());
        // A node that was never written reads back as JSON null, which equals a default
        // QJsonValue.
        QCOMPARE(stored(QStringLiteral("w")), QJsonValue());
        QCOMPARE(stored(QStringLiteral("locked")), json(R"({"x": 1})"));
    }

    void pathsTheServiceCannotTakeAreRefusedBeforeSending_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("path");

        QTest::newRow("empty path") << Operation::value << "";
        QTest::newRow("leading slash") << Operation::value << "/users";
        QTest::newRow("trailing slash") << Operation::value << "users/";
        QTest::newRow("empty segment") << Operation::value << "users//rec1";
        QTest::newRow("dot") << Operation::value << "users/jane.doe";
        QTest::newRow("hash") << Operation::value << "users/a#b";
        QTest::newRow("dollar") << Operation::value << "users/$x";
        // The path builder puts the raw user key into the path; its brackets are characters the
        // service cannot take.
        QTest::newRow("user key with brackets")
            << Operation::value << DatabasePaths::userFavourites(QStringLiteral("jo[h]n"));
        QTest::newRow("update") << Operation::update << "w/a]";
        QTest::newRow("children") << Operation::children << "reports/.";
        QTest::newRow("lastByPriority") << Operation::lastByPriority << "prio//x";
    }

    void pathsTheServiceCannotTakeAreRefusedBeforeSending()
    {
        QFETCH(Operation, operation);
        QFETCH(QString, path);

        // An unchanged count afterwards proves the bad request never left the client.
        const int before = requestCount();
        QString code;
        switch (operation) {
        case Operation::value:
            code = runTask(m_client->value(path)).errorCode();
            break;
        case Operation::update:
            // A valid path is paired with the bad one, so the check applies to the whole update
            // before anything is sent.
            code = runTask(m_client->update(QJsonObject{{QStringLiteral("w/ok"), 1}, {path, 2}})).errorCode();
            break;
        case Operation::children:
            code =
                runTask(m_client->children(path, QStringLiteral("user"), QStringLiteral("jane"))).errorCode();
            break;
        case Operation::lastByPriority:
            code = runTask(m_client->lastByPriority(path)).errorCode();
            break;
        }
        QCOMPARE(code, QStringLiteral("database.invalidPath"));
        QCOMPARE(requestCount(), before);
    }

    // Only v3/apps is readable without auth, which is what the catalog read at the end relies on.
    void withoutTokenOnlyTheCatalogIsReadable()
    {
        m_auth->signOut();
        const auto value = runTask(m_client->value(QStringLiteral("users/rec1/username")));
        QVERIFY(value.errorAs<DatabaseError>());
        QCOMPARE(value.errorCode(), QStringLiteral("database.permissionDenied"));
        QCOMPARE(value.errorMessage(), QStringLiteral("Permission denied"));
        // The backend answers an unauthenticated read with HTTP 401.
        QCOMPARE(value.errorAs<DatabaseError>()->httpStatus(), 401);

        const auto write = runTask(m_client->update(json(R"({"w/a": 1})").toObject()));
        QCOMPARE(write.errorCode(), QStringLiteral("database.permissionDenied"));
        // A refused write leaves w absent.
        QCOMPARE(stored(QStringLiteral("w")), QJsonValue());

        const auto catalog = runTask(m_client->value(QStringLiteral("v3/apps/foo/name")));
        QVERIFY2(catalog.succeeded(), qPrintable(catalog.errorMessage()));
        QCOMPARE(*catalog.value, json(R"("Foo")"));
    }

    void refusalsAreLoggedOnceWithoutTheToken()
    {
        // Collects messages of the quillmarten.app category while it exists.
        CapturedLog log("quillmarten.app");
        // reports has no index on n, so this query is refused.
        const auto query =
            runTask(m_client->children(QStringLiteral("reports"), QStringLiteral("n"), QStringLiteral("3")));
        const auto write = runTask(m_client->update(json(R"({"locked/x": 2})").toObject()));
        // A successful read adds no line, so the log should hold exactly the two refusals.
        const auto read = runTask(m_client->value(QStringLiteral("users/rec1/username")));
        QVERIFY(read.succeeded());

        QVERIFY(query.errorAs<DatabaseError>() && write.errorAs<DatabaseError>());
        // The expected line: what was attempted, the code, the message, and the HTTP status.
        const auto line = [](const QString &what, const DatabaseError &error) {
            return QStringLiteral("database refused %1: %2: %3 (HTTP %4)")
                .arg(what, error.code(), error.message(), QString::number(error.httpStatus()));
        };
        QCOMPARE(log.messages,
                 (QStringList{line(QStringLiteral("reading reports"), *query.errorAs<DatabaseError>()),
                              line(QStringLiteral("updating locked/x"), *write.errorAs<DatabaseError>())}));
        // No line may hold the auth query, where the token travels.
        for (const QString &message : std::as_const(log.messages))
            QVERIFY2(!message.contains(QStringLiteral("auth=")), qPrintable(message));
    }

    // A refusal that quotes the request line, token and all, and the user's address is logged
    // without them: the log goes out with every diagnostics export. The rest of the service's
    // words are text in the line, whatever they hold: a "%2F" of an address and a "%1" stay as they
    // were written. The line tells the refusal's kind and, once, its status; so does one whose
    // words were withheld.
    void refusalIsLoggedWithoutSecrets_data()
    {
        // The HTTP status the fake server answers with.
        QTest::addColumn<int>("status");
        // "{method}", "{target}" and "{address}" stand for the request's and the user's; "{token}"
        // for its ID token. An empty refusal is an answer without the service's words.
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("logged"); // after "database refused reading users/rec1: "

        // Method, target and address are replaced by an ellipsis, and the query after ? is dropped
        // with the token in it.
        QTest::newRow("the request quoted, token and all")
            << 401 << QStringLiteral("Permission denied: {method} {target} for {address}")
            << QStringLiteral("database.permissionDenied")
            << QStringLiteral("Permission denied: GET /users/rec1.json?\u2026 for \u2026")
            << QStringLiteral("database.permissionDenied: Permission denied: GET /users/rec1.json?\u2026 for "
                              "\u2026 (HTTP 401)");
        // %2F and %1 pass through literally, both in what is shown and in the log.
        QTest::newRow("words that read as placeholders")
            << 403 << QStringLiteral("No rule allows /users/a%2Fx (rule %1)")
            << QStringLiteral("database.refused") << QStringLiteral("No rule allows /users/a%2Fx (rule %1)")
            << QStringLiteral("database.refused: No rule allows /users/a%2Fx (rule %1) (HTTP 403)");
        // The token sits inside a longer word, so the service's whole wording is withheld.
        QTest::newRow("the token inside a longer word")
            << 401 << QStringLiteral("Permission denied for x{token}y")
            << QStringLiteral("database.permissionDenied") << withheldServerWords()
            << u"database.permissionDenied: "_s + withheldServerWords() + u" (HTTP 401)"_s;
        // An empty body gets a generic message that already holds the status, and the log does not
        // repeat it.
        QTest::newRow("no words, the status told once")
            << 501 << QString() << QStringLiteral("network.httpStatus")
            << QStringLiteral("The server couldn't complete the request (HTTP 501).")
            << QStringLiteral("network.httpStatus: The server couldn't complete the request (HTTP 501).");
    }

    void refusalIsLoggedWithoutSecrets()
    {
        QFETCH(int, status);
        QFETCH(QString, refusal);
        QFETCH(QString, code);
        QFETCH(QString, shown);
        QFETCH(QString, logged);

        auto http = std::make_shared<FakeHttpClient>();
        // The fake server builds its refusal by echoing parts of the real request into the error
        // text.
        http->handler = [status, refusal](const HttpRequest &request) {
            if (refusal.isEmpty())
                return HttpResponse{status, {}, "Not Implemented"_ba};
            // The target is the encoded path and query, without scheme and host.
            const QString target =
                QString::fromUtf8(request.url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority));
            const QString echo =
                QString(refusal)
                    .replace(QStringLiteral("{method}"), QString::fromUtf8(request.method))
                    .replace(QStringLiteral("{target}"), target)
                    .replace(QStringLiteral("{address}"), email)
                    .replace(QStringLiteral("{token}"), QUrlQuery(request.url).queryItemValue(u"auth"_s));
            return HttpResponse{
                status, {}, QJsonDocument(QJsonObject{{QStringLiteral("error"), echo}}).toJson()};
        };
        // The host is never contacted; FakeHttpClient answers every request.
        LiveFirebaseDatabaseClient client(
            std::make_shared<RealtimeDatabase>(QUrl(QStringLiteral("https://db.example")), http, m_auth));

        CapturedLog log("quillmarten.app");
        const auto refused = runTask(client.value(QStringLiteral("users/rec1")));
        QCOMPARE(refused.errorCode(), code);
        // The failure's text may reach a window as well as the log.
        QCOMPARE(refused.errorMessage(), shown);
        QCOMPARE(log.messages, QStringList{u"database refused reading users/rec1: "_s + logged});
        const QString token = runTask(m_auth->idToken()).value.value().value();
        // The token really went out in the request URL, so its absence from the message and the
        // log is meaningful.
        QVERIFY(http->requests.constFirst().url.toString().contains(token));
    }

    void hostileServer_data()
    {
        QTest::addColumn<Hostile>("hostile");
        QTest::addColumn<QString>("code");

        QTest::newRow("read redirected to another host")
            << Hostile::redirectRead << "network.redirectRefused";
        QTest::newRow("update redirected to another host")
            << Hostile::redirectUpdate << "network.redirectRefused";
        QTest::newRow("read trickling past the deadline") << Hostile::trickle << "network.timeout";
    }

    void hostileServer()
    {
        QFETCH(Hostile, hostile);
        QFETCH(QString, code);

        // Whatever the server does, the token and the written values stay with it.
        TestHttpServer server;
        TestHttpServer elsewhere;
        // If a redirect were followed, this host would answer with success.
        elsewhere.setDefaultReply({200, {}, QByteArrayLiteral("{}")});
        // The trickle sends ten thousand spaces and then 1, a valid JSON number, slowly enough to
        // pass the short deadline.
        server.setDefaultReply(
            hostile == Hostile::trickle
                ? TestHttpServer::Reply::trickling(QByteArray(10'000, ' ') + "1")
                : TestHttpServer::Reply::redirectTo(elsewhere.url(QStringLiteral("/caught.json"))));
        auto http = std::make_shared<NetworkHttpClient>();
        // A real network client, with its deadline cut so the trickle times out.
        http->setDeadlineLimit(TestHttpServer::shortDeadline);
        LiveFirebaseDatabaseClient client(std::make_shared<RealtimeDatabase>(server.url(), http, m_auth));

        CapturedLog log("quillmarten.app");
        const auto result = hostile == Hostile::redirectUpdate
                                ? runTask(client.update(json(R"({"w/a": 1})").toObject())).errorCode()
                                : runTask(client.value(QStringLiteral("users/rec1"))).errorCode();
        QCOMPARE(result, code);
        // Exactly one request reached the server, and it carried the token.
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(server.requests().constFirst().target.contains("auth="));
        // Gives a followed redirect time to reach the other host before checking it got nothing.
        QTest::qWait(100);
        QVERIFY2(elsewhere.requests().isEmpty(), "another host received the request");

        // Logged once, as a warning, without the token.
        const QString token = runTask(m_auth->idToken()).value.value().value();
        // Exactly one log entry, a warning, naming the read path or the written path.
        QCOMPARE(log.types, QList<QtMsgType>{QtWarningMsg});
        QVERIFY2(log.messages.constFirst().contains(QStringLiteral(" users/rec1")) ||
                     log.messages.constFirst().contains(QStringLiteral(" w/a")),
                 qPrintable(log.messages.constFirst()));
        QVERIFY2(!log.messages.constFirst().contains(token), qPrintable(log.messages.constFirst()));
    }

    // A request made for the signed-in user goes with that user's token or not at all.
    void noRequestGoesWithoutItsToken_data()
    {
        // Signing out while the token is renewed; otherwise the renewal is answered with status
        // 500.
        QTest::addColumn<bool>("signOutMeanwhile"); // else the renewal is answered 500
        QTest::addColumn<QString>("code");

        QTest::newRow("renewal answered 500") << false << "auth.renewalFailed";
        QTest::newRow("signed out while the token is renewed") << true << "auth.signedOut";
    }

    void noRequestGoesWithoutItsToken()
    {
        QFETCH(bool, signOutMeanwhile);
        QFETCH(QString, code);

        // Moves the fixture's clock two hours on, so the token must be renewed before the read.
        m_fixture->clock->advance(std::chrono::hours(2));
        // Test hooks on the backend: delay the token endpoint by 300 ms, or make it fail with
        // status 500.
        m_backend->send(QByteArrayLiteral("POST"),
                        signOutMeanwhile ? QStringLiteral("/_test/delay") : QStringLiteral("/_test/fail"),
                        signOutMeanwhile ? R"({"path": "/v1/token", "ms": 300})"
                                         : R"({"path": "/v1/token", "status": 500})");
        const auto stat = [this](const QString &prefix, const QString &name) {
            return m_backend->get(QStringLiteral("/_test/stats?prefix=") + prefix).json()[name].toInt();
        };

        auto read = m_client->value(QStringLiteral("users/rec1/username"));
        if (signOutMeanwhile) {
            // Waits until the renewal request is in flight, then signs out under it.
            QTRY_COMPARE(stat(QStringLiteral("/v1/token"), QStringLiteral("inFlight")), 1);
            m_auth->signOut();
        }
        const auto result = runTask(std::move(read));
        QVERIFY(result.errorAs<DatabaseError>());
        QCOMPARE(result.errorCode(), code);
        // Nothing reached /users/, so the read was never sent without a valid token.
        QCOMPARE(stat(QStringLiteral("/users/"), QStringLiteral("requests")), 0);
    }

    void requestsAskForTheirDeadline()
    {
        const auto http = std::make_shared<FakeHttpClient>();
        // No auth, so requests go without a token; every answer is JSON null.
        http->handler = [](const HttpRequest &) { return HttpResponse{200, {}, "null"}; };
        LiveFirebaseDatabaseClient client(
            std::make_shared<RealtimeDatabase>(m_backend->baseUrl(), http, nullptr));
        QVERIFY(runTask(client.value(QStringLiteral("a"))).succeeded());
        QVERIFY(runTask(client.update(json(R"({"a": 1})").toObject())).succeeded());
        // One request each for the read and the write, each asking for a 30-second deadline.
        QCOMPARE(http->requests.size(), 2);
        for (const HttpRequest &request : std::as_const(http->requests))
            QCOMPARE(request.deadline, std::optional<std::chrono::milliseconds>(std::chrono::seconds(30)));
    }

    void unindexedQueryIsRefusedWithTheServicesReason()
    {
        const auto result =
            runTask(m_client->children(QStringLiteral("reports"), QStringLiteral("n"), QStringLiteral("3")));
        QVERIFY(result.errorAs<DatabaseError>());
        QCOMPARE(result.errorCode(), QStringLiteral("database.refused"));
        // The service's own reason text is passed through as the message.
        QCOMPARE(
            result.errorMessage(),
            QStringLiteral(R"(Index not defined, add ".indexOn": "n", for path "/reports", to the rules)"));
        QCOMPARE(result.errorAs<DatabaseError>()->httpStatus(), 400);
    }

    void tokenTheServiceCallsExpiredIsRenewedOnce()
    {
        // The backend now treats current tokens as expired; the read still succeeds after the
        // client renews its token and retries.
        m_backend->send(QByteArrayLiteral("POST"), QStringLiteral("/_test/expire-tokens"));
        const auto result = runTask(m_client->value(QStringLiteral("users/rec1/username")));
        QVERIFY2(result.succeeded(), qPrintable(result.errorMessage()));
        QCOMPARE(*result.value, json(R"("jane")"));
    }

    void unreachableServiceIsADatabaseError()
    {
        // The URL is kept, then the backend is stopped, so nothing listens there any more.
        const QUrl url = m_backend->baseUrl();
        m_backend.reset();
        LiveFirebaseDatabaseClient client(std::make_shared<RealtimeDatabase>(url, m_fixture->http, m_auth));
        const auto result = runTask(client.value(QStringLiteral("users/rec1")));
        QVERIFY(result.errorAs<DatabaseError>());
        QCOMPARE(result.errorCode(), QStringLiteral("network.unreachable"));
        QCOMPARE(result.errorMessage(), QStringLiteral("Couldn't reach the server. Check your connection."));
    }

    void repliesAreBounded_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("errorCode"); // empty: the value is read

        // A reply of exactly maxReplyBytes is still read; one byte more is refused as too large.
        QTest::newRow("a reply at the size limit") << RealtimeDatabase::maxReplyBytes << QString();
        QTest::newRow("a reply over the size limit")
            << RealtimeDatabase::maxReplyBytes + 1 << QStringLiteral("network.tooLarge");
    }

    void repliesAreBounded()
    {
        QFETCH(qint64, size);
        QFETCH(QString, errorCode);

        // One JSON text of `size` bytes, quotes included.
        const QByteArray reply = '"' + QByteArray(size - 2, 'x') + '"';
        // Answers every request with the prepared body, no matter the path.
        const auto http = std::make_shared<FakeHttpClient>();
        http->handler = [reply](const HttpRequest &) { return HttpResponse{200, {}, reply}; };
        LiveFirebaseDatabaseClient client(
            std::make_shared<RealtimeDatabase>(m_backend->baseUrl(), http, nullptr));

        const auto result = runTask(client.value(QStringLiteral("big")));
        QCOMPARE(result.errorCode(), errorCode);
        if (errorCode.isEmpty())
            QCOMPARE(result.value->value_or(QJsonValue()).toString().size(), size - 2);
    }

    void newChildKeysAreIncreasingPushKeys()
    {
        // Twenty characters from the push-key alphabet.
        static const QRegularExpression format(QStringLiteral("^[-0-9A-Z_a-z]{20}$"));
        QStringList keys;
        // Two hundred keys made in quick succession must still be strictly increasing and
        // distinct.
        for (int index = 0; index < 200; ++index)
            keys.append(m_client->newChildKey(QStringLiteral("reports")));
        for (qsizetype index = 0; index < keys.size(); ++index) {
            QVERIFY2(format.match(keys.at(index)).hasMatch(), qPrintable(keys.at(index)));
            // QString's < compares UTF-16 code units, which for this ASCII alphabet is plain byte
            // order.
            if (index > 0)
                QVERIFY(keys.at(index - 1) < keys.at(index));
        }
        // A set of the same size proves no key repeats.
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());

        // Written under their keys, they come back in the same order as the service orders keys.
        QJsonObject update;
        for (const QString &key : std::as_const(keys))
            update.insert(QStringLiteral("pushed/") + key, QJsonObject{{QStringLiteral("v"), key}});
        // All two hundred records are written by one update.
        QVERIFY(runTask(m_client->update(update)).succeeded());
        // With no priorities, lastByPriority goes by key; getting the last key's record shows the
        // service orders these keys the same way.
        QCOMPARE(runTask(m_client->lastByPriority(QStringLiteral("pushed"))).value.value(),
                 (QJsonObject{{QStringLiteral("v"), keys.last()}}));
    }
};

QTEST_GUILESS_MAIN(LiveFirebaseDatabaseClientTest)
#include "tst_LiveFirebaseDatabaseClient.moc"
