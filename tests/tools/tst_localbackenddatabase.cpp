/*
 * Exercises the local backend's database over HTTP: plain reads, ordered and filtered queries,
 * index checks, multi-path PATCH updates, server-side increments and token expiry. init() starts a
 * backend from seed() plus one account, signs in, and stores the ID token in m_token. authorized()
 * appends that token to a path, and cleanup() drops the backend, so every row starts from the same
 * seeded data. Two slots build their own backend from a different seed, while the others use the
 * shared one.
 */
#include "LocalBackendProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <memory>

using namespace Quillmarten;

namespace {

const QString email = QStringLiteral("jane@example.com");
const QString password = QStringLiteral("secret");

// The shared seed. "locked/inner" is read-only. Rules require a token everywhere except v3/apps,
// which anyone may read, and reports is indexed on user and n. "nothing" has an index but no data.
// Each "prio" subtree targets one ordering case: mixed priority kinds, numbers, integer-like keys,
// ties, and a leaf stored with ".value". "r4" is a plain text, not a record.
QJsonObject seed()
{
    return json(R"({
        "readOnlyPaths": ["locked/inner"],
        "database": {
            "v3": {"apps": {"foo": {"name": "Foo", "platforms": ["osx"], ".priority": 7},
                            "bar": {"name": "Bar", ".priority": 12}}},
            "users": {"rec1": {"username": "jane", "age": 41}},
            "locked": {"inner": {"x": 1}},
            "reports": {"r1": {"user": "jane", "n": 3}, "r2": {"user": "joe", "n": 3},
                        "r3": {"user": "jane", "n": 5}, "r4": "jane"},
            "prio": {
                "mixed": {"a": {"v": 1}, "b": {"v": 2, ".priority": 5}, "c": {"v": 3, ".priority": "x"},
                          "d": {"v": 4, ".priority": 9}},
                "numbers": {"a": {"v": 1, ".priority": 3}, "b": {"v": 2, ".priority": 10}},
                "keys": {"9": {"v": 1}, "10": {"v": 2}},
                "ties": {"a": {"v": 1, ".priority": 1}, "b": {"v": 2, ".priority": 1}},
                "plain": {"a": {"v": 1, ".priority": 1}, "b": {".value": "text", ".priority": 2}}
            }
        },
        "rules": {"rules": {".read": "auth != null", ".write": "auth != null", "v3": {"apps": {".read": true}},
                            "reports": {".indexOn": ["user", "n"]}, "nothing": {".indexOn": "user"}}}
    })")
        .toObject();
}

// A catalog record with two reports, for the queries the program makes.
QJsonObject reportsSeed()
{
    // This seed has no rules entry, so these queries are judged by the rules the backend applies
    // when the seed gives none.
    return json(R"({"database": {
        "v3": {"apps": {"foo": {"name": "Foo", ".priority": 1}},
               "apps_meta": {"foo": {"status_reports": {"r1": {"user": "jane", "note": "ok"},
                                                        "r2": {"user": "joe", "note": "ok"}}}}}}})")
        .toObject();
}

} // namespace

class TestLocalBackendDatabase : public QObject
{
    Q_OBJECT

private:
    // Recreated for every row by init() and released by cleanup().
    std::unique_ptr<LocalBackendProcess> m_backend;
    // ID token from the sign-in in init(); it becomes stale after the expire-tokens call.
    QString m_token;

    // Picks the separator from whether a query is already present: "/a.json" becomes
    // "/a.json?auth=T", and "/a.json?x=1" becomes "/a.json?x=1&auth=T".
    QString authorized(const QString &path) const
    {
        return path + (path.contains(u'?') ? u'&' : u'?') + QStringLiteral("auth=") + m_token;
    }

    LocalBackendProcess::Reply patch(const QString &path, const QByteArray &body) const
    {
        return m_backend->send(QByteArrayLiteral("PATCH"), authorized(path), body);
    }

private Q_SLOTS:
    // Runs before every row, so writes from one row never reach the next.
    void init()
    {
        QJsonObject backendSeed = seed();
        backendSeed.insert(QStringLiteral("accounts"),
                           QJsonArray{LocalBackendProcess::account(QStringLiteral("u1"), email, password)});
        m_backend = std::make_unique<LocalBackendProcess>(LocalBackendProcess::Options{backendSeed, {}, 0});
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        // Returns the ID token, or an empty string if sign-in failed; the next check catches that
        // case.
        m_token = m_backend->signIn(email, password);
        QVERIFY(!m_token.isEmpty());
    }

    void cleanup() { m_backend.reset(); }

    void reads_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonValue>("expected");

        // A missing node is a 200 with JSON null, not an error status.
        QTest::newRow("missing node") << "/users/nobody.json" << true << 200 << json("null");
        QTest::newRow("text node") << "/users/rec1/username.json" << true << 200 << json(R"("jane")");
        QTest::newRow("number node") << "/users/rec1/age.json" << true << 200 << json("41");
        QTest::newRow("subtree") << "/users/rec1.json" << true << 200
                                 << json(R"({"username": "jane", "age": 41})");
        QTest::newRow("list reads back as list")
            << "/v3/apps/foo/platforms.json" << false << 200 << json(R"(["osx"])");
        // No token is needed here because v3/apps has ".read": true. The ".priority" fields are
        // left out of normal output.
        QTest::newRow("catalog without token")
            << "/v3/apps.json" << false << 200
            << json(R"({"foo": {"name": "Foo", "platforms": ["osx"]}, "bar": {"name": "Bar"}})");
        QTest::newRow("root needs a token")
            << "/.json" << false << 401 << json(R"({"error": "Permission denied"})");
        QTest::newRow("private node needs a token")
            << "/users.json" << false << 401 << json(R"({"error": "Permission denied"})");
        // A token that cannot be parsed is refused even on a path that needs none.
        QTest::newRow("unknown token refused even for the catalog")
            << "/v3/apps.json?auth=bogus" << false << 401
            << json(R"({"error": "Could not parse auth token."})");
        // The "[" in a key makes the path invalid before any rules are checked.
        QTest::newRow("key with a forbidden character")
            << "/users/a[b.json" << true << 400
            << json(R"({"error": "Invalid path: Invalid token in path"})");
        // format=export is the way to see a node's priority.
        QTest::newRow("export format shows priorities") << "/v3/apps/bar.json?format=export" << false << 200
                                                        << json(R"({"name": "Bar", ".priority": 12})");
    }

    void reads()
    {
        QFETCH(QString, path);
        QFETCH(bool, signedIn);
        QFETCH(int, status);
        QFETCH(QJsonValue, expected);

        const auto reply = m_backend->get(signedIn ? authorized(path) : path);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.json(), expected);
    }

    void queries_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("expected");

        // r4 is the bare text "jane" and has no user child, so it is not matched.
        QTest::newRow("equalTo a text; plain children never match")
            << R"(/reports.json?orderBy="user"&equalTo="jane")"
            << json(R"({"r1": {"user": "jane", "n": 3}, "r3": {"user": "jane", "n": 5}})");
        QTest::newRow("equalTo a number")
            << R"(/reports.json?orderBy="n"&equalTo=3)"
            << json(R"({"r1": {"user": "jane", "n": 3}, "r2": {"user": "joe", "n": 3}})");
        QTest::newRow("no match") << R"(/reports.json?orderBy="user"&equalTo="nobody")" << json("{}");
        QTest::newRow("equalTo on a missing node")
            << R"(/nothing.json?orderBy="user"&equalTo="jane")" << json("{}");
        // Order is no priority first, then numbers ascending, then texts. In mixed (a none, b 5, d
        // 9, c "x"), the last is c and the first is a.
        QTest::newRow("last by priority: texts after numbers")
            << R"(/prio/mixed.json?orderBy="$priority"&limitToLast=1)" << json(R"({"c": {"v": 3}})");
        // 10 sorts after 3 as a number; as text, "10" would come first.
        QTest::newRow("last by priority: numbers ascending")
            << R"(/prio/numbers.json?orderBy="$priority"&limitToLast=1)" << json(R"({"b": {"v": 2}})");
        // Neither child has a priority, so the key decides. "10" comes after "9" because integer
        // keys compare numerically.
        QTest::newRow("last by priority: integer keys sort numerically")
            << R"(/prio/keys.json?orderBy="$priority"&limitToLast=1)" << json(R"({"10": {"v": 2}})");
        // Both priorities are 1, so the key breaks the tie and b comes last.
        QTest::newRow("last by priority: ties go by key")
            << R"(/prio/ties.json?orderBy="$priority"&limitToLast=1)" << json(R"({"b": {"v": 2}})");
        // A child stored with ".value" is returned as that bare value.
        QTest::newRow("last by priority: a plain last child")
            << R"(/prio/plain.json?orderBy="$priority"&limitToLast=1)" << json(R"({"b": "text"})");
        // Ordering by $priority needs no index, even where no rules exist.
        QTest::newRow("last by priority on a missing node")
            << R"(/prio/empty.json?orderBy="$priority"&limitToLast=1)" << json("{}");
        QTest::newRow("first by priority: no priority comes first")
            << R"(/prio/mixed.json?orderBy="$priority"&limitToFirst=1)" << json(R"({"a": {"v": 1}})");
        // bar (12) outranks foo (7).
        QTest::newRow("catalog query")
            << R"(/v3/apps.json?orderBy="$priority"&limitToLast=1)" << json(R"({"bar": {"name": "Bar"}})");
    }

    void queries()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, expected);

        const auto reply = m_backend->get(authorized(path));
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.json(), expected);
    }

    void badQueries_data()
    {
        QTest::addColumn<QString>("path");

        // Every row is one malformed query; all must give 400 with a text error.
        QTest::newRow("equalTo without orderBy") << R"(/reports.json?equalTo="jane")";
        QTest::newRow("limit without orderBy") << R"(/reports.json?limitToLast=1)";
        QTest::newRow("orderBy not JSON") << R"(/reports.json?orderBy=user&equalTo="jane")";
        QTest::newRow("orderBy an invalid child") << R"(/reports.json?orderBy="a.b"&equalTo="jane")";
        QTest::newRow("equalTo not JSON") << R"(/reports.json?orderBy="user"&equalTo=jane)";
        QTest::newRow("equalTo an object") << R"(/reports.json?orderBy="user"&equalTo={"a":1})";
        QTest::newRow("negative limit") << R"(/reports.json?orderBy="$priority"&limitToLast=-1)";
        QTest::newRow("both limits") << R"(/reports.json?orderBy="$priority"&limitToLast=1&limitToFirst=1)";
    }

    void badQueries()
    {
        QFETCH(QString, path);

        const auto reply = m_backend->get(authorized(path));
        QCOMPARE(reply.status, 400);
        QVERIFY(reply.json()[QStringLiteral("error")].isString());
    }

    void unindexedQueriesAreRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("error");

        // reports indexes user and n, but the query asks for age.
        QTest::newRow("child not indexed where others are")
            << R"(/reports.json?orderBy="age"&equalTo=3)"
            << R"(Index not defined, add ".indexOn": "age", for path "/reports", to the rules)";
        QTest::newRow("path without rules")
            << R"(/users.json?orderBy="username"&equalTo="jane")"
            << R"(Index not defined, add ".indexOn": "username", for path "/users", to the rules)";
        QTest::newRow("missing node")
            << R"(/nowhere/deep.json?orderBy="user"&limitToLast=1)"
            << R"(Index not defined, add ".indexOn": "user", for path "/nowhere/deep", to the rules)";
        // Ordering by $value needs an index named ".value".
        QTest::newRow("by value")
            << R"(/reports.json?orderBy="$value"&limitToLast=1)"
            << R"(Index not defined, add ".indexOn": ".value", for path "/reports", to the rules)";
        // The root path appears as "/" in the message.
        QTest::newRow("root") << R"(/.json?orderBy="user"&equalTo="jane")"
                              << R"(Index not defined, add ".indexOn": "user", for path "/", to the rules)";
    }

    void unindexedQueriesAreRefused()
    {
        QFETCH(QString, path);
        QFETCH(QString, error);

        const auto reply = m_backend->get(authorized(path));
        QCOMPARE(reply.status, 400);
        QCOMPARE(reply.json(), QJsonValue(QJsonObject{{QStringLiteral("error"), error}}));
    }

    // The rules the project ships index exactly what the program asks for.
    void projectRulesServeTheProgramsQueries_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonValue>("expected");

        // user is indexed under status_reports, so only r1 (user "jane") comes back.
        QTest::newRow("an app's reports by user")
            << R"(/v3/apps_meta/foo/status_reports.json?orderBy="user"&equalTo="jane")" << 200
            << json(R"({"r1": {"user": "jane", "note": "ok"}})");
        QTest::newRow("the last app by priority") << R"(/v3/apps.json?orderBy="$priority"&limitToLast=1)"
                                                  << 200 << json(R"({"foo": {"name": "Foo"}})");
        QTest::newRow("an app's reports by another child")
            << R"(/v3/apps_meta/foo/status_reports.json?orderBy="note"&equalTo="ok")" << 400
            << QJsonValue(
                   QJsonObject{{QStringLiteral("error"),
                                QStringLiteral("Index not defined, add \".indexOn\": \"note\", for path "
                                               "\"/v3/apps_meta/foo/status_reports\", to the rules")}});
    }

    void projectRulesServeTheProgramsQueries()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QJsonValue, expected);

        // Uses reportsSeed instead of the shared seed, so this backend is local to the row;
        // m_backend from init() stays untouched.
        QJsonObject withAccount = reportsSeed();
        withAccount.insert(QStringLiteral("accounts"),
                           QJsonArray{LocalBackendProcess::account(QStringLiteral("u1"), email, password)});
        LocalBackendProcess backend(LocalBackendProcess::Options{withAccount, {}, 0});
        QVERIFY2(backend.isRunning(), qPrintable(backend.errorString()));
        const QString token = backend.signIn(email, password);
        // Every path here already has a query, so "&auth=" is the right separator.
        const auto reply = backend.get(path + QStringLiteral("&auth=") + token);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.json(), expected);
    }

    void unusableRulesStopTheBackend_data()
    {
        QTest::addColumn<QJsonValue>("rules");

        // Each rules value is unusable in one way. The backend must refuse to start, and its error
        // must name "rules".
        QTest::newRow("not an object") << json(R"("rules")");
        QTest::newRow("no rules object") << json(R"({"indexes": {}})");
        QTest::newRow("more than the rules") << json(R"({"rules": {}, "extra": 1})");
        QTest::newRow("index not a text") << json(R"({"rules": {"a": {".indexOn": 3}}})");
        QTest::newRow("index list of non-texts") << json(R"({"rules": {"a": {".indexOn": ["x", 1]}}})");
        QTest::newRow("unknown rule") << json(R"({"rules": {".indexon": "x"}})");
        QTest::newRow("child not an object") << json(R"({"rules": {"a": true}})");
        QTest::newRow("read rule of a wrong kind") << json(R"({"rules": {".read": 1}})");
        // Only one wildcard child is allowed at a level.
        QTest::newRow("two wildcards") << json(R"({"rules": {"$a": {}, "$b": {}}})");
        QTest::newRow("key the database refuses") << json("{\"rules\": {\"a[b\": {}}}");
    }

    void unusableRulesStopTheBackend()
    {
        QFETCH(QJsonValue, rules);

        const QJsonObject seed{{QStringLiteral("rules"), rules}};
        const LocalBackendProcess backend(LocalBackendProcess::Options{seed, {}, 0});
        QVERIFY(!backend.isRunning());
        QVERIFY2(backend.errorString().contains(QLatin1String("rules")), qPrintable(backend.errorString()));
    }

    void writes_data()
    {
        QTest::addColumn<QString>("patchPath");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("readPath");
        QTest::addColumn<QJsonValue>("expected");

        // Update keys are slash paths relative to the request path. Each nested object replaces
        // the whole node it lands on.
        QTest::newRow("multi-path at the root") << "/.json" << QByteArray(R"({"w/a": 1, "w/b/c": true})")
                                                << "/w.json" << json(R"({"a": 1, "b": {"c": true}})");
        QTest::newRow("entries relative to the request path")
            << "/w.json" << QByteArray(R"({"x": "y", "z/q": 2})") << "/w.json"
            << json(R"({"x": "y", "z": {"q": 2}})");
        QTest::newRow("a record replaces the whole node")
            << "/.json" << QByteArray(R"({"users/rec1": {"username": "j2"}})") << "/users/rec1.json"
            << json(R"({"username": "j2"})");
        // Removing b's only child leaves b empty, so b and its priority of 10 go too, and a
        // (priority 3) becomes last.
        QTest::newRow("a parent left empty goes too, priority and all")
            << "/.json" << QByteArray(R"({"prio/numbers/b/v": null})")
            << R"(/prio/numbers.json?orderBy="$priority"&limitToLast=1)" << json(R"({"a": {"v": 1}})");
        // Both children go, so prio/ties disappears and the $key query for "ties" finds nothing.
        QTest::newRow("removing every child removes the parent")
            << "/.json" << QByteArray(R"({"prio/ties/a": null, "prio/ties/b": null})")
            << R"(/prio.json?orderBy="$key"&equalTo="ties")" << json("{}");
        QTest::newRow("null removes one child, the parent stays")
            << "/.json" << QByteArray(R"({"users/rec1/age": null})") << "/users/rec1.json"
            << json(R"({"username": "jane"})");
        QTest::newRow("null inside a record is left out")
            << "/.json" << QByteArray(R"({"w": {"note": null, "a": 1}})") << "/w.json" << json(R"({"a": 1})");
        // rec1 is removed, which leaves users empty, so users reads as null.
        QTest::newRow("an empty object removes the node")
            << "/.json" << QByteArray(R"({"users/rec1": {}})") << "/users.json" << json("null");
        QTest::newRow("a list is read back as a list")
            << "/.json" << QByteArray(R"({"w": ["a", "b"]})") << "/w.json" << json(R"(["a", "b"])");
        QTest::newRow("priority is not part of the value")
            << "/.json" << QByteArray(R"({"w": {"a": 1, ".priority": 4}})") << "/w.json"
            << json(R"({"a": 1})");
        QTest::newRow("priority is kept with the node")
            << "/.json" << QByteArray(R"({"w": {"a": 1, ".priority": 4}})") << "/w.json?format=export"
            << json(R"({"a": 1, ".priority": 4})");
        // Rewriting bar without ".priority" drops its old priority of 12.
        QTest::newRow("a record without priority clears the old one")
            << "/.json" << QByteArray(R"({"v3/apps/bar": {"name": "Bar"}})")
            << "/v3/apps/bar.json?format=export" << json(R"({"name": "Bar"})");
        // A priority of 99 beats 12 and 7, so the new record comes last.
        QTest::newRow("a written priority orders the catalog")
            << "/.json" << QByteArray(R"({"v3/apps/new": {"name": "New", ".priority": 99}})")
            << R"(/v3/apps.json?orderBy="$priority"&limitToLast=1)" << json(R"({"new": {"name": "New"}})");
        // A path through a text turns the text into an object holding the new child.
        QTest::newRow("a child below a text replaces the text")
            << "/.json" << QByteArray(R"({"users/rec1/username/x": 1})") << "/users/rec1/username.json"
            << json(R"({"x": 1})");
    }

    void writes()
    {
        QFETCH(QString, patchPath);
        QFETCH(QByteArray, body);
        QFETCH(QString, readPath);
        QFETCH(QJsonValue, expected);

        // A successful PATCH echoes the request body as its reply.
        const auto written = patch(patchPath, body);
        QCOMPARE(written.status, 200);
        QCOMPARE(written.json(), parseJsonValue(body));
        QCOMPARE(m_backend->get(authorized(readPath)).json(), expected);
    }

    void increments_data()
    {
        QTest::addColumn<QByteArray>("before"); // empty: no value there
        QTest::addColumn<QByteArray>("delta");
        QTest::addColumn<QJsonValue>("expected");

        // Worked sums: missing value 0+1=1, 41+1=42, 10-3=7, 1.5+1=2.5. A text or an object counts
        // as 0.
        QTest::newRow("missing value starts from zero") << QByteArray() << QByteArray("1") << json("1");
        QTest::newRow("adds to a whole number") << QByteArray("41") << QByteArray("1") << json("42");
        QTest::newRow("negative amount") << QByteArray("10") << QByteArray("-3") << json("7");
        QTest::newRow("fractions") << QByteArray("1.5") << QByteArray("1") << json("2.5");
        QTest::newRow("a text counts as zero") << QByteArray(R"("x")") << QByteArray("5") << json("5");
        QTest::newRow("an object counts as zero")
            << QByteArray(R"({"a": 1})") << QByteArray("2") << json("2");
    }

    void increments()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, delta);
        QFETCH(QJsonValue, expected);

        // The starting value is written in its own PATCH first, unless the row has none.
        if (!before.isEmpty())
            QCOMPARE(patch(QStringLiteral("/.json"), R"({"counters/c": )" + before + '}').status, 200);
        // With delta "1" the body is {"counters/c": {".sv": {"increment": 1}}}.
        const QByteArray body = R"({"counters/c": {".sv": {"increment": )" + delta + "}}}";
        QCOMPARE(patch(QStringLiteral("/.json"), body).status, 200);
        QCOMPARE(m_backend->get(authorized(QStringLiteral("/counters/c.json"))).json(), expected);
    }

    void refusedUpdatesWriteNothing_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("status");

        // Each body pairs a valid "good/x" with one bad entry. The later read of /good proves that
        // a refused update writes none of its entries.
        QTest::newRow("without a token") << QByteArray(R"({"good/x": 1})") << false << 401;
        QTest::newRow("a key with a dot") << QByteArray(R"({"good/x": 1, "bad/a.b": 1})") << true << 400;
        // (moc mistakes a "#" inside a raw string for a directive)
        QTest::newRow("a nested key with a hash")
            << QByteArray("{\"good/x\": 1, \"bad\": {\"a#b\": 1}}") << true << 400;
        // "good/x" and "good" overlap, so both cannot be written in one update.
        QTest::newRow("overlapping paths") << QByteArray(R"({"good/x": 1, "good": {"y": 2}})") << true << 400;
        // Read-only paths are refused with 401, the same as a missing token; writing above one is
        // refused too.
        QTest::newRow("a read-only path")
            << QByteArray(R"({"good/x": 1, "locked/inner/x": 2})") << true << 401;
        QTest::newRow("above a read-only path")
            << QByteArray(R"({"good/x": 1, "locked": {"y": 1}})") << true << 401;
        // The ".sv" value here is not an increment object.
        QTest::newRow("unsupported server value")
            << QByteArray(R"({"good/x": 1, "n": {".sv": "later"}})") << true << 400;
        QTest::newRow("priority of the wrong kind")
            << QByteArray(R"({"good/x": 1, "p": {"a": 1, ".priority": true}})") << true << 400;
        QTest::newRow("malformed JSON") << QByteArray(R"({"good/x": 1)") << true << 400;
        QTest::newRow("not an object") << QByteArray("[1]") << true << 400;
    }

    void refusedUpdatesWriteNothing()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, signedIn);
        QFETCH(int, status);

        const QString path = QStringLiteral("/.json");
        const auto reply =
            m_backend->send(QByteArrayLiteral("PATCH"), signedIn ? authorized(path) : path, body);
        QCOMPARE(reply.status, status);
        QVERIFY(reply.json()[QStringLiteral("error")].isString());
        // good stays absent, and locked keeps its seeded content.
        QCOMPARE(m_backend->get(authorized(QStringLiteral("/good.json"))).json(), json("null"));
        QCOMPARE(m_backend->get(authorized(QStringLiteral("/locked.json"))).json(),
                 json(R"({"inner": {"x": 1}})"));
    }

    void expiredTokenIsRefused()
    {
        // After this call, the token from init() is no longer accepted.
        QCOMPARE(m_backend->send(QByteArrayLiteral("POST"), QStringLiteral("/_test/expire-tokens")).status,
                 200);
        const auto reply = m_backend->get(authorized(QStringLiteral("/users.json")));
        QCOMPARE(reply.status, 401);
        // Expiry has its own message, distinct from an unparsable token.
        QCOMPARE(reply.json(), json(R"({"error": "Auth token is expired"})"));
    }
};

QTEST_GUILESS_MAIN(TestLocalBackendDatabase)
#include "tst_localbackenddatabase.moc"
