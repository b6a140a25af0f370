/*
 * Tests AuthService against a local backend process seeded with three accounts, together with a
 * fake database client. Each test sets the fake's user tree, its read failure or its held reads.
 * makeService builds the service and lets the event loop turn once, so the service's auth-state
 * listener has had its first call before the test acts. Tests sign in through the service or
 * directly on the AuthClient. They then check the account, the last error, the database paths read
 * and whether the client is still signed in. Several cases hold reads open and release them only
 * after a sign-out or a second sign-in, which checks that late loads change nothing.
 */
#include "AuthClientFixture.h"
#include "Backend/AuthError.h"
#include "Backend/AuthService.h"
#include "Backend/DatabaseError.h"
#include "Backend/LiveFirebaseDatabaseClient.h"
#include "CapturedLog.h"
#include "FakeFirebaseDatabaseClient.h"
#include "FakeSleeper.h"
#include "LocalBackendProcess.h"
#include "Platform/AuthClientError.h"
#include "Platform/RealtimeDatabase.h"
#include "TaskResult.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

// One seeded account: the uid the backend is seeded with, and the credentials used to sign in.
struct Person
{
    QString uid;
    QString email;
    QString password;
};

// jane and joe have entries in userTree, so loading their accounts can succeed.
const Person jane{QStringLiteral("u1"), QStringLiteral("jane@example.com"), QStringLiteral("secret")};
const Person joe{QStringLiteral("u2"), QStringLiteral("joe@example.com"), QStringLiteral("hunter2")};
// Has an account but no user record.
const Person ghost{QStringLiteral("u3"), QStringLiteral("ghost@example.com"), QStringLiteral("boo")};

// The accounts the service is expected to hold once loading has finished: the uid paired with the
// user name found in the tree.
const UserAccount janeAccount{jane.uid, QStringLiteral("jane")};
const UserAccount joeAccount{joe.uid, QStringLiteral("joe")};

// The user records of jane and joe.
QJsonObject userTree()
{
    // Looking up a name takes two reads. providers/uids/<uid> gives the record id, then
    // users/<record id>/username gives the name. Here u1 leads to rec1 and "jane", and u2 leads to
    // rec2 and "joe".
    return json(R"({
        "providers": {"uids": {"u1": "rec1", "u2": "rec2"}},
        "users": {"rec1": {"username": "jane"}, "rec2": {"username": "joe"}}
    })")
        .toObject();
}

// The text lastError is expected to hold after a failed account load has ended the sign-in.
const QString loadFailed = QStringLiteral("Couldn't load your account. Please sign in again.");

// A database that finds jane's record and refuses her user name, quoting the request's token as
// a server that wraps long lines does; each refusal waits until the test lets it go.
class RefusingDatabase : public HttpClient
{
public:
    // One gate per refused request. A QPointer turns null once its gate is destroyed at the end of
    // its coroutine, so releaseAll skips it.
    QList<QPointer<SleepGate>> held;

    // The record-id lookup is answered at once with rec1. Any other request, the user-name read,
    // waits on a fresh gate and is then refused with 401, with the auth query token echoed in the
    // error text.
    QCoro::Task<HttpResponse> perform(HttpRequest request) override
    {
        if (request.url.path().startsWith(u"/providers/"))
            co_return HttpResponse{200, {}, QByteArrayLiteral("\"rec1\"")};
        const QString token =
            QUrlQuery(request.url).queryItemValue(QStringLiteral("auth"), QUrl::FullyDecoded);
        // The token is split after 20 characters. A 30-character token becomes its first 20
        // characters, a newline and then its last 10, so the test below has to look for each half
        // separately.
        const QString echo = u"Permission denied for token "_s + token.left(20) + u"\n"_s + token.mid(20);
        auto gate = std::make_unique<SleepGate>();
        held.append(gate.get());
        // Suspends until the test calls releaseAll. The gate belongs to this coroutine frame and
        // is destroyed when the frame returns.
        co_await qCoro(gate.get(), &SleepGate::opened);
        co_return HttpResponse{401, {}, QJsonDocument(QJsonObject{{u"error"_s, echo}}).toJson()};
    }

    // Opens every gate that still exists; gates whose requests have already finished are null.
    void releaseAll()
    {
        for (const QPointer<SleepGate> &gate : std::as_const(held)) {
            if (gate)
                gate->open();
        }
    }
};

} // namespace

// One backend process, started in initTestCase, serves all tests. init rebuilds the fixture, the
// client and the fake database for each test.
class AuthServiceTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LocalBackendProcess> m_backend;
    std::unique_ptr<AuthClientFixture> m_fixture;
    std::shared_ptr<AuthClient> m_auth;
    std::shared_ptr<FakeFirebaseDatabaseClient> m_database;

    // A service whose listener has had its first call.
    std::unique_ptr<AuthService> makeService(std::shared_ptr<FirebaseDatabaseClient> client = nullptr)
    {
        // A null client falls back to the shared fake, whose readPaths log most tests inspect.
        auto service = std::make_unique<AuthService>(client ? client : m_database, m_auth);
        // A zero wait still processes queued events, and that is what delivers the listener's
        // first call.
        QTest::qWait(0);
        return service;
    }

    // Signs in on the client alone, without AuthService::signIn, so only the service's listener
    // reacts to the new user.
    bool signInDirectly(const Person &person)
    {
        return AuthClientFixture::signIn(*m_auth, person.email, person.password);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // ghost gets an account, but userTree has no u3 entry, so loading ghost's account cannot
        // find a record id.
        QJsonObject seed{{QStringLiteral("accounts"),
                          QJsonArray{LocalBackendProcess::account(jane.uid, jane.email, jane.password),
                                     LocalBackendProcess::account(joe.uid, joe.email, joe.password),
                                     LocalBackendProcess::account(ghost.uid, ghost.email, ghost.password)}},
                         {QStringLiteral("database"), userTree()}};
        m_backend = std::make_unique<LocalBackendProcess>(LocalBackendProcess::Options{seed, {}, 0});
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
    }

    void init()
    {
        m_fixture = std::make_unique<AuthClientFixture>(*m_backend);
        m_auth = m_fixture->makeClient();
        // The fake starts every test with both user records. Tests that need another tree
        // overwrite tree before calling makeService.
        m_database = std::make_shared<FakeFirebaseDatabaseClient>(userTree());
    }

    void cleanup()
    {
        // The client is dropped before the fixture that created it.
        m_database.reset();
        m_auth.reset();
        m_fixture.reset();
    }

    void lookupUsername_data()
    {
        QTest::addColumn<QJsonValue>("tree");
        QTest::addColumn<QString>("username"); // empty: AuthError
        QTest::addColumn<QStringList>("reads");

        // reads lists, in order, the paths the fake saw: both lookups when a usable record id is
        // found, only the first when it is not.
        const QStringList both{QStringLiteral("providers/uids/u1"), QStringLiteral("users/rec1/username")};
        const QStringList first{QStringLiteral("providers/uids/u1")};
        QTest::newRow("found") << QJsonValue(userTree()) << "jane" << both;
        QTest::newRow("surrounding spaces are kept")
            << json(R"({"providers": {"uids": {"u1": "rec1"}}, "users": {"rec1": {"username": " jane "}}})")
            << " jane " << both;
        // When the record id is missing, a number or empty, the lookup stops after the first read.
        // When the name is missing, empty or an object, both paths are read and the result is
        // still usernameUnavailable.
        QTest::newRow("no record id") << json(R"({"users": {"rec1": {"username": "jane"}}})") << "" << first;
        QTest::newRow("record id a number") << json(R"({"providers": {"uids": {"u1": 7}}})") << "" << first;
        QTest::newRow("record id empty") << json(R"({"providers": {"uids": {"u1": ""}}})") << "" << first;
        QTest::newRow("no user name")
            << json(R"({"providers": {"uids": {"u1": "rec1"}}, "users": {"rec1": {"age": 3}}})") << ""
            << both;
        QTest::newRow("user name empty")
            << json(R"({"providers": {"uids": {"u1": "rec1"}}, "users": {"rec1": {"username": ""}}})") << ""
            << both;
        QTest::newRow("user name an object")
            << json(R"({"providers": {"uids": {"u1": "rec1"}}, "users": {"rec1": {"username": {"a": 1}}}})")
            << "" << both;
    }

    void lookupUsername()
    {
        QFETCH(QJsonValue, tree);
        QFETCH(QString, username);
        QFETCH(QStringList, reads);

        m_database->tree = tree.toObject();
        const auto service = makeService();
        const auto result = runTask(service->lookupUsername(jane.uid));
        if (username.isEmpty()) {
            QCOMPARE(result.errorAs<AuthError>(), AuthError::usernameUnavailable());
        } else {
            QVERIFY2(result.succeeded(), qPrintable(result.errorMessage()));
            QCOMPARE(*result.value, username);
        }
        // This also shows that the lookup never reads a user record after an unusable record id.
        QCOMPARE(m_database->readPaths, reads);
    }

    void signInLoadsTheAccount()
    {
        const auto service = makeService();
        QSignalSpy accountChanges(service.get(), &AuthService::accountChanged);

        const auto result = runTask(service->signIn(jane.email, jane.password));
        QVERIFY2(result.succeeded(), qPrintable(result.errorMessage()));
        QCOMPARE(service->account(), janeAccount);
        QCOMPARE(service->lastError(), std::nullopt);

        // The listener's load, which the client starts for this sign-in, is the sign-in's own:
        // the account is read once.
        QTest::qWait(10);
        QCOMPARE(m_database->readPaths,
                 (QStringList{QStringLiteral("providers/uids/u1"), QStringLiteral("users/rec1/username")}));
        QCOMPARE(service->account(), janeAccount);
        // A single accountChanged covers both the sign-in and the listener's load.
        QCOMPARE(accountChanges.size(), 1);
    }

    void refusedSignInChangesNothing()
    {
        const auto service = makeService();
        const auto result = runTask(service->signIn(jane.email, QStringLiteral("wrong")));
        // The client's refusal comes back with the invalid-credentials code and message. No user
        // is set, so nothing is read from the database.
        QCOMPARE(result.errorCode(), QStringLiteral("auth.invalidCredentials"));
        QCOMPARE(result.errorMessage(), QStringLiteral("The e-mail address or password is incorrect."));
        QCOMPARE(service->account(), std::nullopt);
        QCOMPARE(m_auth->currentUser(), std::nullopt);
        QVERIFY(m_database->readPaths.isEmpty());
    }

    void failedLoadSignsOut_data()
    {
        QTest::addColumn<bool>("databaseRefuses");
        QTest::addColumn<QString>("thrownCode");

        // thrownCode is what signIn returns: the lookup's own error when the tree is empty, or the
        // fake's DatabaseError when reads fail.
        QTest::newRow("no user record") << false << "auth.usernameUnavailable";
        QTest::newRow("database refuses") << true << "database.permissionDenied";
    }

    void failedLoadSignsOut()
    {
        QFETCH(bool, databaseRefuses);
        QFETCH(QString, thrownCode);

        if (databaseRefuses) {
            m_database->readFailure = DatabaseError(QStringLiteral("database.permissionDenied"),
                                                    QStringLiteral("Permission denied"), 401);
        } else {
            // An empty tree makes the first read find no record id.
            m_database->tree = {};
        }
        const auto service = makeService();
        const auto result = runTask(service->signIn(jane.email, jane.password));
        QCOMPARE(result.errorCode(), thrownCode);

        // The listener's load, which failed, was the sign-in's own, and it ends the sign-in.
        QTRY_COMPARE(service->lastError(), std::optional<QString>(loadFailed));
        // In both rows only the first path is read, since an empty tree and a refused read both
        // end the lookup there.
        QCOMPARE(m_database->readPaths, QStringList{QStringLiteral("providers/uids/u1")});
        QCOMPARE(service->account(), std::nullopt);
        QCOMPARE(m_auth->currentUser(), std::nullopt);
        // Removing the stored session secret can take further events, so the test polls for it.
        QTRY_VERIFY(m_fixture->secrets->secrets.isEmpty());

        // The report of no user that follows keeps the message.
        QTest::qWait(10);
        QCOMPARE(service->lastError(), std::optional<QString>(loadFailed));
    }

    void successfulSignInClearsTheLastError()
    {
        // With an empty tree, a sign-in made on the client alone makes the listener's load fail,
        // and that failure sets lastError.
        m_database->tree = {};
        const auto service = makeService();
        QVERIFY(signInDirectly(jane));
        QTRY_COMPARE(service->lastError(), std::optional<QString>(loadFailed));

        // With the records back, a sign-in through the service must clear the earlier message.
        m_database->tree = userTree();
        QVERIFY(runTask(service->signIn(jane.email, jane.password)).succeeded());
        QCOMPARE(service->lastError(), std::nullopt);
        QCOMPARE(service->account(), janeAccount);
    }

    void restoredSignInLoadsTheAccountAtStart()
    {
        {
            // A first client signs in. It goes out of scope at the end of this block, once the
            // remembered-session flag is stored in the fixture's defaults.
            const auto earlier = m_fixture->makeClient();
            QVERIFY(AuthClientFixture::signIn(*earlier, jane.email, jane.password));
            QTRY_VERIFY(
                m_fixture->defaults->boolValue(AuthClient::rememberedSessionKey.toString()).value_or(false));
        }
        // A new start: the client restores the sign-in, the service reads through the live
        // database client, which renews the restored sign-in's token first.
        m_auth = m_fixture->makeClient();
        auto client = std::make_shared<LiveFirebaseDatabaseClient>(
            std::make_shared<RealtimeDatabase>(m_backend->baseUrl(), m_fixture->http, m_auth));
        const auto service = makeService(client);
        // Polled, because restoring the session, renewing the token and loading the account all
        // finish after construction.
        QTRY_COMPARE(service->account(), janeAccount);
        QCOMPARE(service->lastError(), std::nullopt);
    }

    void signOutClearsTheAccount()
    {
        const auto service = makeService();
        QVERIFY(signInDirectly(jane));
        QTRY_COMPARE(service->account(), janeAccount);

        // A sign-out on the client alone clears the service's account right away, with no wait
        // before the check.
        m_auth->signOut();
        QCOMPARE(service->account(), std::nullopt);
        QCOMPARE(service->lastError(), std::nullopt);
    }

    void signOutAction_data()
    {
        QTest::addColumn<bool>("secretStoreRefusesRemoval");
        QTest::newRow("secret store works") << false;
        QTest::newRow("secret store refuses the removal") << true;
    }

    void signOutAction()
    {
        QFETCH(bool, secretStoreRefusesRemoval);

        const auto service = makeService();
        QVERIFY(runTask(service->signIn(jane.email, jane.password)).succeeded());
        QTRY_VERIFY(m_fixture->secrets->secrets.contains(AuthClient::sessionSecretKey.toString()));
        // From here on the secret store may refuse removals. Both rows expect the same outcome
        // from the service.
        m_fixture->secrets->failRemovals = secretStoreRefusesRemoval;

        QSignalSpy changes(service.get(), &AuthService::accountChanged);
        service->signOut();
        QCOMPARE(service->account(), std::nullopt);
        // Exactly one change for the sign-out, whether or not the removal succeeded.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(m_auth->currentUser(), std::nullopt);
        QCOMPARE(service->lastError(), std::nullopt);

        // The next start of the program finds nobody signed in.
        QTest::qWait(10);
        // A fresh client from the same fixture stands for a restart. In both rows it must find no
        // session to restore.
        const auto restarted = m_fixture->makeClient();
        QTRY_VERIFY(restarted->isStateKnown());
        QCOMPARE(restarted->currentUser(), std::nullopt);
    }

    void signOutActionClearsAnAccountTheClientDoesNotKnow()
    {
        const auto service = makeService();
        // The account is set although the client never signed in, and the service's signOut must
        // still clear it.
        service->setAccount(janeAccount);
        service->signOut();
        QCOMPARE(service->account(), std::nullopt);
    }

    void loadThatEndsAfterASignOutChangesNothing()
    {
        const auto service = makeService();
        // holdReads makes the fake park each read until releaseReads is called.
        m_database->holdReads = true;
        auto signIn = service->signIn(jane.email, jane.password);
        // The sheet and the listener wait for one load.
        QTRY_COMPARE(m_database->heldReadCount(), 1);

        // The user signs out while the only load is still waiting.
        m_auth->signOut();
        m_database->releaseReads();
        const auto result = runTask(std::move(signIn));
        // The sign-in call itself still succeeds. Only its late load must be ignored.
        QVERIFY2(result.succeeded(), qPrintable(result.errorMessage()));
        // Both reads finish after the release, yet the account stays empty and no error is set.
        QTRY_COMPARE(m_database->readPaths.size(), 2);
        QTest::qWait(10);
        QCOMPARE(service->account(), std::nullopt);
        QCOMPARE(service->lastError(), std::nullopt);
    }

    void failedLoadOfAnEarlierUserLeavesTheNextOneSignedIn()
    {
        const auto service = makeService();
        m_database->holdReads = true;
        // ghost's load is held. After a sign-out and joe's sign-in, a second load is held too, so
        // releasing both lets ghost's load fail after joe is current.
        QVERIFY(signInDirectly(ghost));
        QTRY_COMPARE(m_database->heldReadCount(), 1);
        m_auth->signOut();
        QVERIFY(signInDirectly(joe));
        QTRY_COMPARE(m_database->heldReadCount(), 2);

        m_database->releaseReads();
        QTRY_COMPARE(service->account(), joeAccount);
        QTest::qWait(10);
        // The late failure must not sign joe out or put the load-failure message in place.
        QCOMPARE(m_auth->currentUser(), (AuthUser{joe.uid, joe.email}));
        QCOMPARE(service->account(), joeAccount);
        QCOMPARE(service->lastError(), std::nullopt);
    }

    // The load of a sign-in is refused, and the refusal arrives after the sign-in has ended and
    // its token is no longer in use: it was cleaned of the token its own request carried, and the
    // sheet and the log tell it once.
    void refusalAfterTheSignInEndedHoldsNoToken()
    {
        auto http = std::make_shared<RefusingDatabase>();
        const auto client = std::make_shared<LiveFirebaseDatabaseClient>(
            std::make_shared<RealtimeDatabase>(QUrl(u"https://db.example"_s), http, m_auth));
        const auto service = makeService(client);
        CapturedLog log("quillmarten.app");

        auto signIn = service->signIn(jane.email, jane.password);
        QTRY_COMPARE(http->held.size(), 1);
        // The token that is current while the request waits, which is the token the request
        // carried.
        const QString token = runTask(m_auth->idToken()).value.value().value();
        // Signing out before the release makes the refusal arrive for a sign-in that has already
        // ended.
        m_auth->signOut();
        http->releaseAll();
        const auto result = runTask(std::move(signIn));
        QCOMPARE(result.errorCode(), u"database.permissionDenied"_s);
        // The refusal is logged once, and a short wait confirms that no second entry follows.
        QTRY_COMPARE(log.messages.size(), 1);
        QTest::qWait(10);
        QCOMPARE(log.messages.size(), 1);
        // Only one user-name request was ever made, so the sign-in and the listener shared a
        // single load.
        QCOMPARE(http->held.size(), 1);

        // Both the log entry and the returned message keep the refusal text, but neither half of
        // the split token may appear in them.
        const QStringList shown = log.messages + QStringList{result.errorMessage()};
        for (const QString &text : shown) {
            QVERIFY2(text.contains(u"Permission denied for token"_s), qPrintable(text));
            QVERIFY2(!text.contains(token.left(20)) && !text.contains(token.mid(20)), qPrintable(text));
        }
    }

    void serviceGoneWhileALoadWaits()
    {
        auto service = makeService();
        m_database->holdReads = true;
        QVERIFY(signInDirectly(jane));
        QTRY_COMPARE(m_database->heldReadCount(), 1);

        // The service is destroyed while its read is held. The released reads must then finish
        // without reaching the service.
        service.reset();
        m_database->releaseReads();
        QTRY_COMPARE(m_database->readPaths.size(), 2);
        // The listener went with the service.
        m_auth->signOut();
        QVERIFY(signInDirectly(jane));
        QTest::qWait(10);
        // A new sign-in causes no further reads, because nothing is listening any more.
        QCOMPARE(m_database->readPaths.size(), 2);
    }
};

QTEST_GUILESS_MAIN(AuthServiceTest)
#include "tst_AuthService.moc"
