/*
 * Starts a LocalBackendProcess from a seeded database and two accounts, sends multi-path PATCH
 * updates to the tree root either signed out or signed in, and checks whether the backend's rules
 * accept or refuse each one. init recreates the backend for every test function and data row, and
 * signedIn caches one token per e-mail for that backend, so init clears both together. writes
 * reads the whole tree before and after each update to show that a refused update changes nothing
 * and an accepted one changes something. rulesLanguage swaps in a small tree and its own rules to
 * exercise the rule evaluator. The remaining tests check that a rule that does not parse stops the
 * start and that read permissions answer as expected.
 */
#include "LocalBackendProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <memory>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

// Both accounts share this password, and signedIn uses it for every sign-in.
const QString password = u"secret"_s;

// Two users (jane.doe, whose record id is not her user key, and joe), one catalog record with a
// report of jane's, and counters already counting: the project's rules decide every write.
QJsonObject seed()
{
    // Sign-in uid u1 leads through providers/uids to record rec1, whose username is jane.doe. Her
    // favourites sit under the key "jane,doe", which is the username with its dot turned into a
    // comma. The counters begin at 41 opens and 3 intel launches, so aSignedOutLaunchIsCounted
    // expects 42 and 4.
    QJsonObject seed = json(R"({
        "database": {
            "providers": {"uids": {"u1": "rec1", "u2": "joe"}},
            "users": {"rec1": {"username": "jane.doe"}, "joe": {"username": "joe"},
                      "jane,doe": {"favourites": {"kept": true}}},
            "v3": {
                "apps": {"some-app": {"name": "Some App", "slug": "some-app", "unique_id": 1, ".priority": 1}},
                "apps_meta": {"some-app": {"created_by": "joe",
                                           "status_reports": {"r-jane": {"user": "jane.doe", "status": "Works fine"}}}}
            },
            "analytics": {"vedivo-deduze": {"opens": {"total": 41}, "arch": {"intel": 3}}}
        }
    })")
                           .toObject();
    // Account u1 is jane and u2 is joe. The uids match the providers/uids map above.
    seed.insert(u"accounts"_s,
                QJsonArray{LocalBackendProcess::account(u"u1"_s, u"jane@example.com"_s, password),
                           LocalBackendProcess::account(u"u2"_s, u"joe@example.com"_s, password)});
    return seed;
}

// Every path given to counters gets this prefix.
const char *const P = "analytics/vedivo-deduze/";

// Builds one multi-path update as raw JSON text, pasting each value in unquoted. For example
// {{"arch/intel", plusOne}} gives {"analytics/vedivo-deduze/arch/intel": {".sv": {"increment":
// 1}}}. A size above 1 means an entry has already been written, so a separator is needed. An empty
// list gives "{}".
QByteArray counters(std::initializer_list<std::pair<const char *, const char *>> entries)
{
    QByteArray body = "{";
    for (const auto &[path, value] : entries) {
        if (body.size() > 1)
            body += ", ";
        body += QByteArray("\"") + P + path + "\": " + value;
    }
    return body + "}";
}

// A server-side increment of one, the only raise the counter rules accept.
const char *const plusOne = R"({".sv": {"increment": 1}})";

// The launch update of an installation's first launch, as the program sends it.
const QByteArray firstLaunch =
    counters({{"opens/total", plusOne},
              {"opens/daily/2025-02-01", plusOne},
              {"installs/active/2025-02/6F1C2D3E-4A5B-4C6D-8E7F-0A1B2C3D4E5F", "true"},
              {"installs/total", plusOne},
              {"models/MacBookPro183,1", plusOne},
              {"arch/intel", plusOne},
              {"meta/schema_version", "1"},
              {"os/macos15", plusOne},
              {"app_versions/2,1,0", plusOne}});

// One update with three writes: the report under the app, the same report under her comma-form key
// in the per-user index, and a queue task that carries it. The rules must take or refuse all three
// together.
const QByteArray janesReport = R"({
    "v3/apps_meta/some-app/status_reports/r-new": {"user": "jane.doe", "status": "Works fine"},
    "v3/status_reports_by_user/jane,doe/some-app/r-new": {"user": "jane.doe", "status": "Works fine"},
    "server/queue/tasks/t-new": {"_state": "app_new_status", "slug": "some-app",
                                 "statusReport": {"user": "jane.doe", "status": "Works fine"}}
})";

} // namespace

// Each row runs against a fresh backend, so the rows do not depend on one another.
class TestLocalBackendRules : public QObject
{
    Q_OBJECT

    std::unique_ptr<LocalBackendProcess> m_backend;
    // Tokens are only valid for the backend that issued them, so init clears this map whenever it
    // replaces the backend.
    QHash<QString, QString> m_tokens; // by e-mail

    // An empty e-mail returns the path unchanged, which gives a signed-out request. Otherwise the
    // user signs in once per backend and the token is appended as the auth query. The path must
    // not already carry a query.
    QString signedIn(const QString &path, const QString &who)
    {
        if (who.isEmpty())
            return path;
        if (!m_tokens.contains(who))
            m_tokens.insert(who, m_backend->signIn(who, password));
        return path + u"?auth="_s + m_tokens.value(who);
    }

    // Reads as jane, because signed-out reads of the counters and of users are refused (see
    // readsStayAsTheyWere). The before-and-after comparison therefore needs her token to cover
    // those branches.
    QJsonValue wholeTree() { return m_backend->get(signedIn(u"/.json"_s, u"jane@example.com"_s)).json(); }

private Q_SLOTS:
    // Runs before every data row, so no write from one row can affect the next.
    void init()
    {
        m_tokens.clear();
        m_backend = std::make_unique<LocalBackendProcess>(LocalBackendProcess::Options{seed(), {}, 0});
        // If the process did not start, the backend's own error text becomes the failure message.
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
    }

    void writes_data()
    {
        QTest::addColumn<QString>("who"); // e-mail of the signed-in user; empty: signed out
        QTest::addColumn<QByteArray>("body");
        // True means status 200 and a changed tree. False means 401, the permission error and an
        // unchanged tree.
        QTest::addColumn<bool>("allowed");

        const QString jane = u"jane@example.com"_s;
        const QString joe = u"joe@example.com"_s;

        // The usage counters are anonymous: the launch is counted whoever is signed in.
        QTest::newRow("signed out: a first launch") << QString() << firstLaunch << true;
        // The same update sent with jane's token is also accepted.
        QTest::newRow("signed in: a first launch") << jane << firstLaunch << true;
        // A later launch sends only three counters: no installs/total, and a different day.
        QTest::newRow("signed out: a later launch")
            << QString()
            << counters({{"opens/total", plusOne},
                         {"opens/daily/2025-02-02", plusOne},
                         {"installs/active/2025-02/6F1C2D3E-4A5B-4C6D-8E7F-0A1B2C3D4E5F", "true"}})
            << true;
        // Only raising by one, at the program's own places, with values of their shape.
        QTest::newRow("signed out: a counter set")
            << QString() << counters({{"opens/total", "100"}}) << false;
        // Only an increment of exactly one is accepted.
        QTest::newRow("signed out: a counter raised by two")
            << QString() << counters({{"opens/total", R"({".sv": {"increment": 2}})"}}) << false;
        // A null value removes the key, which is refused for a single counter and, in the next
        // row, for the whole counters branch.
        QTest::newRow("signed out: a counter removed")
            << QString() << counters({{"arch/intel", "null"}}) << false;
        QTest::newRow("signed out: the counters removed")
            << QString() << QByteArray(R"({"analytics/vedivo-deduze": null})") << false;
        // The key under daily must be shaped like a date.
        QTest::newRow("signed out: a day that is no date")
            << QString() << counters({{"opens/daily/yesterday", plusOne}}) << false;
        // The arch key must be one the program writes itself. intel is accepted in firstLaunch,
        // while sparc is refused.
        QTest::newRow("signed out: an architecture of its own")
            << QString() << counters({{"arch/sparc", plusOne}}) << false;
        // An installation can be marked only with true, never with a text.
        QTest::newRow("signed out: an installation marked with a text")
            << QString() << counters({{"installs/active/2025-02/X", R"("yes")"}}) << false;
        // A counter outside the listed names is refused.
        QTest::newRow("signed out: a counter of its own")
            << QString() << counters({{"visits", plusOne}}) << false;
        QTest::newRow("signed out: a sign-in counted")
            << QString() << counters({{"signins/total", plusOne}, {"signins/monthly/2025-02", plusOne}})
            << false;
        // Sign-in counters need a signed-in user, but any signed-in user may raise them.
        QTest::newRow("signed in: a sign-in counted")
            << jane << counters({{"signins/total", plusOne}, {"signins/monthly/2025-02", plusOne}}) << true;

        // Everything else needs the signed-in owner.
        QTest::newRow("signed out: elsewhere")
            << QString() << QByteArray(R"({"somewhere/else": 1})") << false;
        // No rule grants this path, so even a signed-in user is refused.
        QTest::newRow("signed in: elsewhere") << jane << QByteArray(R"({"somewhere/else": 1})") << false;
        QTest::newRow("signed out: a favourite")
            << QString() << QByteArray(R"({"users/jane,doe/favourites/some-app": true})") << false;
        // She writes both halves of a favourite: her own list, and her mark in the app's meta
        // keyed by her comma-form key.
        QTest::newRow("jane: her favourite and its mark on the app")
            << jane << QByteArray(R"({"users/jane,doe/favourites/some-app": true,
                              "v3/apps_meta/some-app/favourites/jane,doe": true})")
            << true;
        // Removing with null is allowed for the owner. The seed holds "kept", so the tree changes.
        QTest::newRow("jane: a favourite removed")
            << jane << QByteArray(R"({"users/jane,doe/favourites/kept": null})") << true;
        QTest::newRow("jane: her watch list")
            << jane << QByteArray(R"({"users/jane,doe/email_subscriptions/apps/some-app": true,
                              "email_subscriptions/apps/some-app/jane,doe": true})")
            << true;
        // The following rows repeat jane's writes with joe's token, and every one of them is
        // refused.
        QTest::newRow("joe: jane's favourites")
            << joe << QByteArray(R"({"users/jane,doe/favourites/some-app": true})") << false;
        QTest::newRow("joe: jane's favourite removed")
            << joe << QByteArray(R"({"users/jane,doe/favourites/kept": null})") << false;
        QTest::newRow("joe: jane's watch list")
            << joe << QByteArray(R"({"users/jane,doe/email_subscriptions/apps/some-app": true})") << false;
        QTest::newRow("joe: jane's mark on the app")
            << joe << QByteArray(R"({"v3/apps_meta/some-app/favourites/jane,doe": true})") << false;
        QTest::newRow("joe: jane's watcher mark")
            << joe << QByteArray(R"({"email_subscriptions/apps/some-app/jane,doe": true})") << false;
        // The same three-part update is accepted for jane and refused for joe, because the report
        // names jane.doe.
        QTest::newRow("jane: a report in her name") << jane << janesReport << true;
        QTest::newRow("joe: a report in jane's name") << joe << janesReport << false;
        // Replacing another user's existing report is refused, even when the new record names joe
        // himself.
        QTest::newRow("joe: jane's report replaced")
            << joe << QByteArray(R"({"v3/apps_meta/some-app/status_reports/r-jane": {"user": "joe"}})")
            << false;
        // r-jane already exists with user jane.doe, so this is her replacing her own report.
        QTest::newRow("jane: her report replaced")
            << jane
            << QByteArray(
                   R"({"v3/apps_meta/some-app/status_reports/r-jane": {"user": "jane.doe", "status": "Some problems"}})")
            << true;
        // A new record in three places: the unique-id join, the catalog entry with unique_id and
        // priority 2 after the seeded 1, and meta naming her as creator.
        QTest::newRow("jane: a new catalog record")
            << jane << QByteArray(R"({"joins/uniqueIds_slugs/2": "new-app",
                              "v3/apps/new-app": {"name": "New App", "slug": "new-app", "unique_id": 2, ".priority": 2},
                              "v3/apps_meta/new-app": {"created_by": "jane.doe", "revision_number": 0}})")
            << true;
        // The same kind of new record sent signed out is refused.
        QTest::newRow("signed out: a new catalog record")
            << QString() << QByteArray(R"({"v3/apps/new-app": {"name": "New App", "slug": "new-app"}})")
            << false;
        // An existing catalog record cannot be overwritten, even by a signed-in user.
        QTest::newRow("jane: a catalog record replaced")
            << jane << QByteArray(R"({"v3/apps/some-app": {"name": "Mine now", "slug": "some-app"}})")
            << false;

        // One update succeeds or fails whole.
        QByteArray mixed = firstLaunch;
        // chop(1) drops firstLaunch's closing brace, so the favourite joins the same object. A
        // launch alone is accepted signed out, but together with the favourite the whole update
        // must be refused.
        mixed.chop(1);
        mixed += R"(, "users/jane,doe/favourites/some-app": true})";
        QTest::newRow("signed out: a launch with a favourite") << QString() << mixed << false;
    }

    void writes()
    {
        QFETCH(QString, who);
        QFETCH(QByteArray, body);
        QFETCH(bool, allowed);

        // Taken after init, so it holds the seed as jane sees it.
        const QJsonValue before = wholeTree();
        // Every row writes to the root, with paths relative to it in the body.
        const auto reply = m_backend->send(QByteArrayLiteral("PATCH"), signedIn(u"/.json"_s, who), body);
        QCOMPARE(reply.status, allowed ? 200 : 401);
        const QJsonValue after = wholeTree();
        if (!allowed) {
            // On refusal the answer is this exact error object, and the tree must be unchanged.
            QCOMPARE(reply.json(), json(R"({"error": "Permission denied"})"));
            QCOMPARE(after, before);
            return;
        }
        // Every accepted row sets, raises or removes something, so an accepted update that left
        // the tree equal would mean it was not applied.
        QVERIFY(after != before);
    }

    void aSignedOutLaunchIsCounted()
    {
        // No auth query at all: the update is sent signed out.
        QCOMPARE(m_backend->send(QByteArrayLiteral("PATCH"), u"/.json"_s, firstLaunch).status, 200);
        // Compares the whole counters object, so no unexpected key may appear. Seeded counters
        // rise by one (opens 41 to 42, intel 3 to 4), new ones start at 1, the installation mark
        // is stored as true, and schema_version holds the written 1.
        QCOMPARE(wholeTree()[u"analytics"_s][u"vedivo-deduze"_s].toObject(), json(R"({
            "opens": {"total": 42, "daily": {"2025-02-01": 1}},
            "installs": {"total": 1, "active": {"2025-02": {"6F1C2D3E-4A5B-4C6D-8E7F-0A1B2C3D4E5F": true}}},
            "models": {"MacBookPro183,1": 1},
            "arch": {"intel": 4},
            "meta": {"schema_version": 1},
            "os": {"macos15": 1},
            "app_versions": {"2,1,0": 1}
        })")
                                                                                 .toObject());
    }

    // The parts of the rules language the project's rules stand on, each with a document of its
    // own over a tree of {"a": {"n": 1, "t": "x"}} and jane (u1) signed in.
    void rulesLanguage_data()
    {
        QTest::addColumn<QByteArray>("rules");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("allowed");

        // Jane signs in as u1, so this root rule grants her writes at any depth.
        const QByteArray cascade = R"({".write": "auth.uid == 'u1'"})";
        QTest::newRow("a write rule above the path grants")
            << cascade << QByteArray(R"({"a/b/c": 1})") << true;
        // The update writes a with child b, which sits above the rule at a/b, so that rule does
        // not apply.
        QTest::newRow("a rule below the path grants nothing")
            << QByteArray(R"({"a": {"b": {".write": true}}})") << QByteArray(R"({"a": {"b": 1}})") << false;
        // With only a read rule, no write rule grants anything.
        QTest::newRow("no rule: refused")
            << QByteArray(R"({".read": true})") << QByteArray(R"({"a/n": 2})") << false;
        // $first binds "a" and $second binds the second segment. The expression is true only for
        // a/n.
        const QByteArray wildcard =
            R"({"$first": {"$second": {".write": "$first + '/' + $second == 'a/n'"}}})";
        QTest::newRow("wildcards bind their keys") << wildcard << QByteArray(R"({"a/n": 2})") << true;
        QTest::newRow("wildcards bind other keys") << wildcard << QByteArray(R"({"a/t": 2})") << false;
        // The named child n applies with its false, and $other's true does not override it.
        QTest::newRow("a named key goes before the wildcard")
            << QByteArray(R"({"a": {"n": {".write": false}, "$other": {".write": true}}})")
            << QByteArray(R"({"a/n": 2})") << false;
        // The root grants every write. Each child of a must then be a number below 10.
        const QByteArray validated =
            R"({".write": true, "a": {"$key": {".validate": "newData.isNumber() && newData.val() < 10"}}})";
        QTest::newRow("validated below the path: passes")
            << validated << QByteArray(R"({"a": {"n": 2, "m": 3}})") << true;
        // m is 30, so the whole update is refused although n passes.
        QTest::newRow("validated below the path: one child fails")
            << validated << QByteArray(R"({"a": {"n": 2, "m": 30}})") << false;
        // t is removed, and the removed value is not checked against the number rule.
        QTest::newRow("a removal is not validated") << validated << QByteArray(R"({"a/t": null})") << true;
        // Validation at a sees the resulting a, which lacks t after the removal, so hasChildren
        // fails.
        QTest::newRow("validated above the path")
            << QByteArray(
                   R"({".write": true, "a": {".validate": "newData.hasChildren(['n', 't']) == true"}})")
            << QByteArray(R"({"a/t": null})") << false;
        // data.val() is 1 and the increment makes newData.val() 2, which satisfies the rule.
        QTest::newRow("an increment is seen as its result")
            << QByteArray(R"({"a": {"n": {".write": "newData.val() == data.val() + 1"}}})")
            << QByteArray(R"({"a/n": {".sv": {"increment": 1}}})") << true;
        // The rule at n already sees t as "y", written by the same update.
        QTest::newRow("other paths of the update are seen written")
            << QByteArray(
                   R"({"a": {"n": {".write": "newData.parent().child('t').val() == 'y'"}, "t": {".write": true}}})")
            << QByteArray(R"({"a/n": 5, "a/t": "y"})") << true;
        // "j.d" becomes "j,d", which matches /^J,D$/ ignoring case, and its length is 3.
        QTest::newRow("text methods")
            << QByteArray(
                   R"({"a": {"t": {".write": "newData.val().replace('.', ',').matches(/^J,D$/i) && newData.val().length == 3"}}})")
            << QByteArray(R"({"a/t": "j.d"})") << true;
        // The left side fails on a missing child, and the failure makes the whole rule false
        // despite the "|| true".
        QTest::newRow("a failing expression counts as false")
            << QByteArray(R"({"a": {".write": "data.child('missing').val().length == 0 || true"}})")
            << QByteArray(R"({"a/t": "y"})") << false;
        // The true on the left decides the or, so the failing right side is never evaluated.
        QTest::newRow("the other side of an or")
            << QByteArray(R"({"a": {".write": "true || data.child('missing').val().length == 0"}})")
            << QByteArray(R"({"a/t": "y"})") << true;
    }

    void rulesLanguage()
    {
        QFETCH(QByteArray, rules);
        QFETCH(QByteArray, body);
        QFETCH(bool, allowed);

        QJsonObject backendSeed = seed();
        // The accounts stay from seed(), so jane can still sign in to this backend.
        backendSeed.insert(u"database"_s, json(R"({"a": {"n": 1, "t": "x"}})"));
        // The rules sit under a "rules" key of their own.
        backendSeed.insert(u"rules"_s, QJsonObject{{u"rules"_s, QJsonDocument::fromJson(rules).object()}});
        m_backend = std::make_unique<LocalBackendProcess>(LocalBackendProcess::Options{backendSeed, {}, 0});
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
        // Called only after the backend has been replaced, and init left the token map empty, so
        // the token comes from this backend.
        const auto reply =
            m_backend->send(QByteArrayLiteral("PATCH"), signedIn(u"/.json"_s, u"jane@example.com"_s), body);
        QCOMPARE(reply.status, allowed ? 200 : 401);
    }

    void ruleThatIsNoExpressionStopsTheStart()
    {
        QJsonObject backendSeed = seed();
        // The expression ends after "==", so it cannot be parsed.
        backendSeed.insert(u"rules"_s, json(R"({"rules": {"a": {".write": "auth.uid == "}}})"));
        LocalBackendProcess backend(LocalBackendProcess::Options{backendSeed, {}, 0});
        QVERIFY(!backend.isRunning());
        // The error text names the place of the rule that failed: its path followed by the rule
        // name.
        QVERIFY2(backend.errorString().contains(u"/a/.write"_s), qPrintable(backend.errorString()));
    }

    void readsStayAsTheyWere_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("status");

        QTest::newRow("the catalog, signed out") << u"/v3/apps.json"_s << false << 200;
        QTest::newRow("a catalog record, signed out") << u"/v3/apps/some-app.json"_s << false << 200;
        QTest::newRow("the counters, signed out") << u"/analytics.json"_s << false << 401;
        QTest::newRow("a user, signed out") << u"/users/rec1.json"_s << false << 401;
        // Signed in as joe, he may read jane's record rec1.
        QTest::newRow("a user, signed in") << u"/users/rec1.json"_s << true << 200;
    }

    void readsStayAsTheyWere()
    {
        QFETCH(QString, path);
        QFETCH(bool, signedIn);
        QFETCH(int, status);

        // this-> is needed because the bool column of the same name hides the member function.
        QCOMPARE(m_backend->get(this->signedIn(path, signedIn ? u"joe@example.com"_s : QString())).status,
                 status);
    }
};

QTEST_GUILESS_MAIN(TestLocalBackendRules)
#include "tst_localbackendrules.moc"
