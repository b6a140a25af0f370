/*
 * Checks that FakeFirebaseDatabaseClient answers the way the real database service does. Each data
 * row seeds a local backend process and a fake with the same tree. The shared exercise coroutine
 * then sends one optional update and one read to both. Only two things are compared: whether the
 * update failed, and what the read returned. A second test covers the fake's own hooks: a scripted
 * update failure that still records the request but leaves the tree alone, and scripted child keys
 * that fall back to generated ones.
 */
#include "AuthClientFixture.h"
#include "Backend/DatabaseError.h"
#include "Backend/LiveFirebaseDatabaseClient.h"
#include "FakeFirebaseDatabaseClient.h"
#include "LocalBackendProcess.h"
#include "Platform/RealtimeDatabase.h"
#include "TaskResult.h"

#include <QJsonArray>
#include <QTest>

using namespace Quillmarten;

namespace {

// The one account seeded into the backend; signing in with it satisfies the rules' auth != null
// checks.
const QString email = QStringLiteral("jane@example.com");
const QString password = QStringLiteral("secret");

// What one client made of an update followed by a read: the read's result, or the update's
// error code.
struct Outcome
{
    // Empty when the update succeeded or no update was sent; otherwise the DatabaseError's code.
    QString updateError;
    // Undefined stands for "no value", so a missing node compares equal between the two clients.
    QJsonValue read;
};

// "value PATH", "children PATH CHILD TEXT" or "last PATH".
QCoro::Task<Outcome> exercise(FirebaseDatabaseClient &client, QJsonObject update, QString read)
{
    Outcome outcome;
    // An empty update object skips the write, so read-only rows send nothing. A refused update is
    // caught and recorded, and the read still runs afterwards, which shows whether the refusal
    // left the tree untouched.
    if (!update.isEmpty()) {
        try {
            co_await client.update(update);
        } catch (const DatabaseError &error) {
            outcome.updateError = error.code();
        }
    }
    // The read spec is split on single spaces, so paths and match texts in it cannot hold spaces.
    // Each form must carry all the words it indexes.
    const QStringList words = read.split(u' ');
    if (words.at(0) == u"value") {
        // value() yields an empty optional for a missing node; turning that into Undefined makes
        // both clients' absences compare equal.
        outcome.read = (co_await client.value(words.at(1))).value_or(QJsonValue(QJsonValue::Undefined));
    } else if (words.at(0) == u"children") {
        // The match text is passed as a string, so "1" in a spec is always matched as text, never
        // as a number.
        outcome.read = co_await client.children(words.at(1), words.at(2), words.at(3));
    } else {
        // Any first word other than value or children falls through to lastByPriority.
        const auto last = co_await client.lastByPriority(words.at(1));
        outcome.read = last ? QJsonValue(*last) : QJsonValue(QJsonValue::Undefined);
    }
    co_return outcome;
}

} // namespace

// The fake stands in for the service in the tests of the services above it, so it must give
// what the service gives: each row runs against both and compares.
class FakeFirebaseDatabaseClientTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void behavesLikeTheService_data()
    {
        QTest::addColumn<QJsonValue>("tree");
        QTest::addColumn<QJsonValue>("update");
        QTest::addColumn<QString>("read");

        // As a tree, this empty object seeds nothing; as an update, exercise sees it as empty and
        // skips the write.
        const QJsonValue none = json("{}");
        const QJsonValue users =
            json(R"({"users": {"jane": {"name": "Jane", "age": 41, "tags": {"a": true}}}})");
        // users/jane gets a record without age or tags; the read expects the whole node replaced,
        // not merged.
        QTest::newRow("a record replaces the node")
            << users << json(R"({"users/jane": {"name": "J"}})") << "value users";
        // After removing c, the now-empty b and a vanish too, so reading a gives no value; k only
        // keeps the root non-empty.
        QTest::newRow("null removes, empty parents go")
            << json(R"({"a": {"b": {"c": 1}}, "k": 1})") << json(R"({"a/b/c": null})") << "value a";
        QTest::newRow("nulls inside a record are left out")
            << none << json(R"({"r": {"x": 1, "y": null, "z": {"q": null}}})") << "value r";
        // Writing a/b where a holds a text turns a into an object holding b.
        QTest::newRow("writing below a text replaces it")
            << json(R"({"a": "text"})") << json(R"({"a/b": 1})") << "value a";
        QTest::newRow("increment") << json(R"({"c": {"n": 41}})")
                                   << json(R"({"c/n": {".sv": {"increment": 1}}})") << "value c/n";
        // Incrementing a missing counter gives the amount itself.
        QTest::newRow("increment of nothing")
            << none << json(R"({"c/n": {".sv": {"increment": 3}}})") << "value c/n";
        QTest::newRow("increment of a text")
            << json(R"({"c": {"n": "x"}})") << json(R"({"c/n": {".sv": {"increment": 2}}})") << "value c/n";
        // Both rows expect users to stay as seeded, so even the valid first path must not be
        // applied.
        QTest::newRow("one path below another refuses all")
            << users << json(R"({"users/jane/age": 1, "users/jane": {"x": 1}})") << "value users";
        QTest::newRow("bad path refuses all")
            << users << json(R"({"users/jane/age": 1, "users/j.d": 1})") << "value users";
        // The priority written with the record is stored, but a value read leaves it out.
        QTest::newRow("priorities are not read back")
            << none << json(R"({"p/a": {"v": 1, ".priority": 4}})") << "value p";
        QTest::newRow("children by a text")
            << json(R"({"r": {"a": {"u": "x"}, "b": {"u": "y"}, "c": "x", "d": {"u": 1}, "e": {"u": "1"}}})")
            << none << "children r u x";
        // d holds the number 1 and e the text "1"; only e may match the text.
        QTest::newRow("children by a text that looks like a number")
            << json(R"({"r": {"d": {"u": 1}, "e": {"u": "1"}}})") << none << "children r u 1";
        // With no priority first, then numbers, then texts, b and its text priority come last.
        QTest::newRow("last by priority: numbers, then texts")
            << json(
                   R"({"p": {"a": {"v": 1, ".priority": 9}, "b": {"v": 2, ".priority": "a"}, "c": {"v": 3}}})")
            << none << "last p";
        QTest::newRow("last by priority: written priorities")
            << none << json(R"({"p/a": {"v": 1, ".priority": 20}, "p/b": {"v": 2, ".priority": 3}})")
            << "last p";
        // With no priorities, children go by key: integer keys first in numeric order (9, 10),
        // then b, which is last.
        QTest::newRow("last by priority: keys, integers first")
            << json(R"({"p": {"b": {"v": 1}, "10": {"v": 2}, "9": {"v": 3}}})") << none << "last p";
        // The last child b is a plain number, not a record; the live tests expect no value in that
        // case.
        QTest::newRow("last by priority: a plain last child")
            << json(R"({"p": {"a": {"v": 1}, "b": 5}})") << none << "last p";
    }

    void behavesLikeTheService()
    {
        QFETCH(QJsonValue, tree);
        QFETCH(QJsonValue, update);
        QFETCH(QString, read);

        // The children rows order "r" by "u", which the service answers only with an index.
        const QJsonObject seed{
            {QStringLiteral("database"), tree},
            {QStringLiteral("accounts"),
             QJsonArray{LocalBackendProcess::account(QStringLiteral("u1"), email, password)}},
            {QStringLiteral("rules"),
             json(
                 R"({"rules": {".read": "auth != null", ".write": "auth != null", "r": {".indexOn": "u"}}})")}};
        // A fresh backend for every row, so one row's writes never reach another.
        LocalBackendProcess backend(LocalBackendProcess::Options{seed, {}, 0});
        QVERIFY2(backend.isRunning(), qPrintable(backend.errorString()));
        AuthClientFixture fixture(backend);
        const auto auth = fixture.makeClient();
        // A failed sign-in would make every live request fail, so the row stops here.
        QVERIFY(AuthClientFixture::signIn(*auth, email, password));
        LiveFirebaseDatabaseClient live(
            std::make_shared<RealtimeDatabase>(backend.baseUrl(), fixture.http, auth));
        // A tree that is not an object becomes an empty object through toObject.
        FakeFirebaseDatabaseClient fake(tree.toObject());

        // Each client gets its own copy of the update and works on its own tree, so the order of
        // the two runs does not matter.
        const auto fromService = runTask(exercise(live, update.toObject(), read));
        const auto fromFake = runTask(exercise(fake, update.toObject(), read));
        QVERIFY2(fromService.succeeded(), qPrintable(fromService.errorMessage()));
        QVERIFY2(fromFake.succeeded(), qPrintable(fromFake.errorMessage()));
        // Error codes are not compared, only that both clients refused or both accepted.
        QCOMPARE(fromFake.value->updateError.isEmpty(), fromService.value->updateError.isEmpty());
        QCOMPARE(fromFake.value->read, fromService.value->read);
    }

    void recordsUpdatesAndFailsOnCommand()
    {
        FakeFirebaseDatabaseClient fake(json(R"({"a": 1})").toObject());
        // With updateFailure set, update throws this error; the checks below show the request is
        // still appended to updates and tree stays as constructed.
        fake.updateFailure = DatabaseError(QStringLiteral("database.refused"), QStringLiteral("No"));
        // increment(1) gives the fake's server-value marker, so the recorded update must hold the
        // marker unchanged.
        const QJsonObject update{{QStringLiteral("a"), 2}, {QStringLiteral("b"), fake.increment(1)}};
        QCOMPARE(runTask(fake.update(update)).errorCode(), QStringLiteral("database.refused"));
        QCOMPARE(fake.updates, QList<QJsonObject>{update});
        QCOMPARE(fake.tree, json(R"({"a": 1})").toObject());

        // Scripted keys are handed out first. Once they run out, the next call gets key1. keyPaths
        // logs every requested parent path in call order.
        fake.nextKeys = QStringList{QStringLiteral("-Nfirst")};
        QCOMPARE(fake.newChildKey(QStringLiteral("r")), QStringLiteral("-Nfirst"));
        QCOMPARE(fake.newChildKey(QStringLiteral("s")), QStringLiteral("key1"));
        QCOMPARE(fake.keyPaths, (QStringList{QStringLiteral("r"), QStringLiteral("s")}));
    }
};

// A test main without a GUI; the .moc include supplies the Q_OBJECT code for a class defined in
// this .cpp.
QTEST_GUILESS_MAIN(FakeFirebaseDatabaseClientTest)
#include "tst_FakeFirebaseDatabaseClient.moc"
