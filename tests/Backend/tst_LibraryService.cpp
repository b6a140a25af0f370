/*
 * Tests LibraryService, which keeps an account's favourite and watched slugs as two sets and
 * toggles them through one multi-path update each. Most tests run it over
 * FakeFirebaseDatabaseClient, whose tree, readPaths, updates, holdReads and failure fields let a
 * test script answers and inspect requests. Two subclasses here park writes, or read answers, in a
 * WaitingRoom. This lets a test decide how replies interleave with account hand-overs. The cases
 * cover loading, replaced accounts, toggles that change the set at once and are undone on refusal,
 * and one run against a local backend.
 */
#include "Backend/LibraryService.h"

#include "FakeFirebaseDatabaseClient.h"
#include "LocalDatabaseSession.h"
#include "TaskResult.h"
#include "WaitingRoom.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

// "jane.doe" stands in paths as "jane,doe".
const UserAccount jane{u"u1"_s, u"jane.doe"_s};
// joe's key has no dot, so it appears unchanged in database paths.
const UserAccount joe{u"u2"_s, u"joe"_s};

using Slugs = QSet<QString>;

// An Undefined argument leaves that node out entirely. The watch list goes under
// email_subscriptions/apps, where the service reads it.
QJsonObject userLists(const QJsonValue &favourites, const QJsonValue &watching)
{
    QJsonObject user;
    if (!favourites.isUndefined())
        user.insert(u"favourites"_s, favourites);
    if (!watching.isUndefined())
        user.insert(u"email_subscriptions"_s, QJsonObject{{u"apps"_s, watching}});
    return user;
}

// Wraps per-user nodes in the users node at the root of the tree.
QJsonObject treeOf(const QJsonObject &users)
{
    return QJsonObject{{u"users"_s, users}};
}

// Jane's favourites are {"a"}, her watch list {"b"}.
std::shared_ptr<FakeFirebaseDatabaseClient> janesClient()
{
    // A fresh fake per call, so tests that change its tree or failures do not affect each other.
    return std::make_shared<FakeFirebaseDatabaseClient>(
        treeOf({{u"jane,doe"_s, userLists(json(R"({"a": true})"), json(R"({"b": true})"))}}));
}

// Writes wait until the test lets them through: a slow service.
class HeldUpdateClient : public FakeFirebaseDatabaseClient
{
public:
    using FakeFirebaseDatabaseClient::FakeFirebaseDatabaseClient;

    // Each update waits here until releaseAll. The fake's own update then records the request and
    // applies or fails it, so nothing is recorded while held.
    WaitingRoom heldUpdates;

    QCoro::Task<void> update(QJsonObject values) override
    {
        co_await heldUpdates.wait();
        co_await FakeFirebaseDatabaseClient::update(std::move(values));
    }
};

// A slow service as a real one is: a read answers with the tree as it stood when the read
// arrived, however long its answer takes; writes may be held as well.
class SlowAnswerClient : public HeldUpdateClient
{
public:
    using HeldUpdateClient::HeldUpdateClient;

    WaitingRoom heldAnswers;

    QCoro::Task<std::optional<QJsonValue>> value(QString path) override
    {
        // The value is taken before waiting, so tree changes made while the answer is held do not
        // reach this read.
        const std::optional<QJsonValue> stored = valueAt(path);
        // The number of reads parked here is what waitingCount reports, which answerRead in
        // toggleMadeWhileTheListsLoad polls.
        co_await heldAnswers.wait();
        co_return stored;
    }
};

// Lets data rows pick either list, while toggle and slugs dispatch to the matching service method.
enum class List
{
    favourites,
    watching,
};

// The task is returned without being awaited. twoQuickTogglesWriteTwoUpdates relies on the local
// change already being visible by then.
QCoro::Task<void> toggle(LibraryService &service, List list, const QString &slug)
{
    return list == List::favourites ? service.toggleFavourite(slug) : service.toggleWatching(slug);
}

const Slugs &slugs(const LibraryService &service, List list)
{
    return list == List::favourites ? service.favourites() : service.watching();
}

} // namespace

// Needed so List can be a QTest column type and travel in QVariant.
Q_DECLARE_METATYPE(List)

class LibraryServiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadsBothListsOfTheAccount_data()
    {
        // An Undefined value makes userLists omit the node, so the service reads nothing there.
        QTest::addColumn<QJsonValue>("favourites"); // undefined: no node
        QTest::addColumn<QJsonValue>("watching");
        QTest::addColumn<Slugs>("expectedFavourites");
        QTest::addColumn<Slugs>("expectedWatching");

        QTest::newRow("both lists") << json(R"({"some-app": true, "other-app": true})")
                                    << json(R"({"watched-app": true})")
                                    << Slugs{u"some-app"_s, u"other-app"_s} << Slugs{u"watched-app"_s};
        QTest::newRow("no list nodes")
            << QJsonValue(QJsonValue::Undefined) << QJsonValue(QJsonValue::Undefined) << Slugs{} << Slugs{};
        // Values of any type count: only the child keys become slugs.
        QTest::newRow("only the keys count")
            << json(R"({"a": false, "b": "yes", "c": {"n": 1}, "d": 0})")
            << json(R"({"e": [1, 2], "f": true})") << Slugs{u"a"_s, u"b"_s, u"c"_s, u"d"_s}
            << Slugs{u"e"_s, u"f"_s};
        // A primitive at the list node gives an empty set, not an error.
        QTest::newRow("a plain value is no list")
            << json(R"("some-app")") << json("true") << Slugs{} << Slugs{};
        // A JSON array at the list node gives an empty set; only object keys count.
        QTest::newRow("a list is no set of keys")
            << json(R"(["some-app", "other-app"])") << json(R"({"watched-app": true})") << Slugs{}
            << Slugs{u"watched-app"_s};
    }

    void loadsBothListsOfTheAccount()
    {
        QFETCH(QJsonValue, favourites);
        QFETCH(QJsonValue, watching);
        QFETCH(Slugs, expectedFavourites);
        QFETCH(Slugs, expectedWatching);

        // A node under the raw dotted key jane.doe is seeded as a decoy. The expected sets and
        // read paths show that only the comma form is read.
        const auto client = std::make_shared<FakeFirebaseDatabaseClient>(
            treeOf({{u"jane,doe"_s, userLists(favourites, watching)},
                    {u"jane.doe"_s, userLists(json("{\"x\": 1}"), {})}}));
        LibraryService service(client);
        QSignalSpy favouritesChanged(&service, &LibraryService::favouritesChanged);

        QVERIFY(runTask(service.setAccount(jane)).succeeded());

        QCOMPARE(service.account(), std::optional<UserAccount>(jane));
        QCOMPARE(service.favourites(), expectedFavourites);
        QCOMPARE(service.watching(), expectedWatching);
        // Favourites are read first, then the watch list, both under the encoded key.
        QCOMPARE(client->readPaths,
                 (QStringList{u"users/jane,doe/favourites"_s, u"users/jane,doe/email_subscriptions/apps"_s}));
        // Loading emits favouritesChanged once when it changes the set, and not at all when the
        // set stays empty.
        QCOMPARE(favouritesChanged.size(), expectedFavourites.isEmpty() ? 0 : 1);
        QVERIFY(client->updates.isEmpty());
    }

    void noAccountEmptiesBothSetsWithoutReading()
    {
        const auto client = janesClient();
        LibraryService service(client);
        QVERIFY(runTask(service.setAccount(jane)).succeeded());
        client->readPaths.clear();
        // Any read would now stay pending, so isReady below proves that signing out neither reads
        // nor waits.
        client->holdReads = true;

        auto handOver = service.setAccount(std::nullopt);

        QVERIFY(handOver.isReady());
        QCOMPARE(service.account(), std::nullopt);
        QCOMPARE(service.favourites(), Slugs{});
        QCOMPARE(service.watching(), Slugs{});
        QVERIFY(client->readPaths.isEmpty());
    }

    void failedReadsGiveEmptySets()
    {
        const auto client = janesClient();
        LibraryService service(client);
        QVERIFY(runTask(service.setAccount(jane)).succeeded());
        QCOMPARE(service.favourites(), Slugs{u"a"_s});

        // Reads now fail. A second hand-over of the same account still succeeds, but it empties
        // both sets instead of keeping the old ones.
        client->readFailure = DatabaseError(u"database.permissionDenied"_s, u"Permission denied"_s, 401);
        QVERIFY(runTask(service.setAccount(jane)).succeeded());

        QCOMPARE(service.favourites(), Slugs{});
        QCOMPARE(service.watching(), Slugs{});
    }

    void sameAccountAgainKeepsTheOldSetsUntilEachReadEnds()
    {
        const auto client = janesClient();
        LibraryService service(client);
        QVERIFY(runTask(service.setAccount(jane)).succeeded());
        // The stored lists change to c and d; the held reload must replace a and b only once its
        // reads are answered.
        client->tree = treeOf({{u"jane,doe"_s, userLists(json(R"({"c": true})"), json(R"({"d": true})"))}});
        client->holdReads = true;

        auto handOver = service.setAccount(jane);
        // Until the held read is answered, the earlier sets stay visible.
        QCOMPARE(client->heldReadCount(), 1);
        QCOMPARE(service.favourites(), Slugs{u"a"_s});
        QCOMPARE(service.watching(), Slugs{u"b"_s});

        client->releaseReads();
        QVERIFY(runTask(std::move(handOver)).succeeded());
        QCOMPARE(service.favourites(), Slugs{u"c"_s});
        QCOMPARE(service.watching(), Slugs{u"d"_s});
    }

    void listsOfAReplacedAccountAreNeverShown()
    {
        const auto client = std::make_shared<FakeFirebaseDatabaseClient>(
            treeOf({{u"jane,doe"_s, userLists(json(R"({"janes": true})"), json(R"({"janes-watch": true})"))},
                    {u"joe"_s, userLists(json(R"({"joes": true})"), {})}}));
        LibraryService service(client);
        client->holdReads = true;
        // This hand-over is held. The switch to joe below must win even though the hand-over for
        // jane started first.
        auto janesHandOver = service.setAccount(jane);
        QCOMPARE(client->heldReadCount(), 1);

        // Joe's lists arrive first; Jane's read ends only afterwards.
        client->holdReads = false;
        QVERIFY(runTask(service.setAccount(joe)).succeeded());
        QCOMPARE(service.favourites(), Slugs{u"joes"_s});
        client->releaseReads();
        QVERIFY(runTask(std::move(janesHandOver)).succeeded());

        QCOMPARE(service.account(), std::optional<UserAccount>(joe));
        // The hand-over for jane ended last, yet its answers were dropped because the account had
        // changed meanwhile.
        QCOMPARE(service.favourites(), Slugs{u"joes"_s});
        QCOMPARE(service.watching(), Slugs{});
    }

    void toggleWritesBothPlacesInOneUpdate_data()
    {
        QTest::addColumn<List>("list");
        QTest::addColumn<bool>("member");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QJsonObject>("expectedUpdate");

        // The first path is the application's side under v3/apps_meta, the second the user's. One
        // update object carries both, so they succeed or fail together.
        const QJsonObject addFavourite{{u"v3/apps_meta/some-app/favourites/jane,doe"_s, true},
                                       {u"users/jane,doe/favourites/some-app"_s, true}};
        // Null values remove both sides in the same single update.
        const QJsonObject removeFavourite{{u"v3/apps_meta/some-app/favourites/jane,doe"_s, QJsonValue::Null},
                                          {u"users/jane,doe/favourites/some-app"_s, QJsonValue::Null}};
        const QJsonObject addWatch{{u"email_subscriptions/apps/some-app/jane,doe"_s, true},
                                   {u"users/jane,doe/email_subscriptions/apps/some-app"_s, true}};
        const QJsonObject removeWatch{
            {u"email_subscriptions/apps/some-app/jane,doe"_s, QJsonValue::Null},
            {u"users/jane,doe/email_subscriptions/apps/some-app"_s, QJsonValue::Null}};

        QTest::newRow("adding a favourite") << List::favourites << false << false << addFavourite;
        QTest::newRow("removing a favourite") << List::favourites << true << false << removeFavourite;
        QTest::newRow("watching") << List::watching << false << false << addWatch;
        QTest::newRow("no longer watching") << List::watching << true << false << removeWatch;
        // Refused rows expect the very same update to be sent; only what happens after the answer
        // differs.
        QTest::newRow("a refused favourite is undone") << List::favourites << false << true << addFavourite;
        QTest::newRow("a refused removal is undone") << List::favourites << true << true << removeFavourite;
        QTest::newRow("a refused watch is undone") << List::watching << false << true << addWatch;
        QTest::newRow("a refused unwatch is undone") << List::watching << true << true << removeWatch;
    }

    void toggleWritesBothPlacesInOneUpdate()
    {
        QFETCH(List, list);
        QFETCH(bool, member);
        QFETCH(bool, refused);
        QFETCH(QJsonObject, expectedUpdate);

        // The same list content feeds both favourites and the watch list. The extra kept key shows
        // that a toggle touches only some-app.
        const QJsonValue stored =
            member ? json(R"({"some-app": true, "kept": true})") : json(R"({"kept": true})");
        QJsonObject tree = treeOf({{u"jane,doe"_s, userLists(stored, stored)}});
        // For members the application side is seeded too, so a removal has something to delete. A
        // refused one can then be checked against the full seeded tree.
        if (member) {
            tree.insert(u"v3"_s, json(R"({"apps_meta": {"some-app": {"favourites": {"jane,doe": true}}}})"));
            tree.insert(u"email_subscriptions"_s, json(R"({"apps": {"some-app": {"jane,doe": true}}})"));
        }
        const auto client = std::make_shared<FakeFirebaseDatabaseClient>(tree);
        LibraryService service(client);
        QVERIFY(runTask(service.setAccount(jane)).succeeded());
        const Slugs before = slugs(service, list);
        const Slugs toggled = member ? Slugs{u"kept"_s} : Slugs{u"kept"_s, u"some-app"_s};
        if (refused)
            client->updateFailure =
                DatabaseError(u"database.permissionDenied"_s, u"Permission denied"_s, 401);
        // The spies start after loading, so they count only the toggle's signals.
        QSignalSpy favouritesChanged(&service, &LibraryService::favouritesChanged);
        QSignalSpy watchingChanged(&service, &LibraryService::watchingChanged);

        QVERIFY(runTask(toggle(service, list, u"some-app"_s)).succeeded());

        QCOMPARE(client->updates, QList<QJsonObject>{expectedUpdate});
        QSignalSpy &changed = list == List::favourites ? favouritesChanged : watchingChanged;
        // The first signal always carries the toggled set, whether refused or not; a refusal emits
        // a second one to restore the earlier set.
        QCOMPARE(changed.value(0).value(0).value<Slugs>(), toggled);
        // Toggling one list never emits the other list's signal.
        QCOMPARE((list == List::favourites ? watchingChanged : favouritesChanged).size(), 0);
        if (refused) {
            QCOMPARE(changed.size(), 2);
            QCOMPARE(slugs(service, list), before);
            // The refusal leaves the fake's tree exactly as seeded.
            QCOMPARE(client->tree, tree);
        } else {
            QCOMPARE(changed.size(), 1);
            QCOMPARE(slugs(service, list), toggled);
            // After an add every written path holds true, and after a removal no path holds
            // anything.
            for (auto it = expectedUpdate.begin(); it != expectedUpdate.end(); ++it)
                QCOMPARE(client->valueAt(it.key()), member ? std::nullopt : std::optional<QJsonValue>(true));
        }
    }

    void toggleWithoutAccountOrSlugDoesNothing_data()
    {
        QTest::addColumn<List>("list");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("slug");

        QTest::newRow("favourite, no account") << List::favourites << false << u"some-app"_s;
        QTest::newRow("watch, no account") << List::watching << false << u"some-app"_s;
        QTest::newRow("favourite, empty slug") << List::favourites << true << QString();
        QTest::newRow("watch, empty slug") << List::watching << true << QString();
    }

    void toggleWithoutAccountOrSlugDoesNothing()
    {
        QFETCH(List, list);
        QFETCH(bool, signedIn);
        QFETCH(QString, slug);

        // An empty fake; a toggle here would have no stored node to touch.
        const auto client = std::make_shared<FakeFirebaseDatabaseClient>();
        LibraryService service(client);
        if (signedIn)
            QVERIFY(runTask(service.setAccount(jane)).succeeded());

        // The toggle task still succeeds, yet it neither changes the set nor sends an update.
        QVERIFY(runTask(toggle(service, list, slug)).succeeded());

        QCOMPARE(slugs(service, list), Slugs{});
        QVERIFY(client->updates.isEmpty());
    }

    void twoQuickTogglesWriteTwoUpdates()
    {
        // Writes are held, so the second toggle runs while the first update is still pending.
        const auto client = std::make_shared<HeldUpdateClient>();
        LibraryService service(client);
        QVERIFY(runTask(service.setAccount(jane)).succeeded());

        auto first = service.toggleFavourite(u"some-app"_s);
        QCOMPARE(service.favourites(), Slugs{u"some-app"_s});
        // The second toggle sees the first one's local change and so removes, which makes the two
        // updates an add followed by a removal.
        auto second = service.toggleFavourite(u"some-app"_s);
        QCOMPARE(service.favourites(), Slugs{});
        client->heldUpdates.releaseAll();
        QVERIFY(runTask(std::move(first)).succeeded());
        QVERIFY(runTask(std::move(second)).succeeded());

        QCOMPARE(client->updates.size(), 2);
        QCOMPARE(client->updates.at(0).value(u"users/jane,doe/favourites/some-app"_s), QJsonValue(true));
        QCOMPARE(client->updates.at(1).value(u"users/jane,doe/favourites/some-app"_s),
                 QJsonValue(QJsonValue::Null));
        QCOMPARE(service.favourites(), Slugs{});
    }

    void undoAppliesOnlyToTheCurrentSet()
    {
        const auto client = std::make_shared<HeldUpdateClient>();
        // Every update is refused once it is let through.
        client->updateFailure = DatabaseError(u"database.refused"_s, u"refused"_s, 400);
        LibraryService service(client);
        QVERIFY(runTask(service.setAccount(jane)).succeeded());

        // Both slugs are added locally before either update is answered.
        auto add = service.toggleFavourite(u"first"_s);
        auto other = service.toggleFavourite(u"second"_s);
        client->heldUpdates.releaseAll();
        QVERIFY(runTask(std::move(add)).succeeded());
        QVERIFY(runTask(std::move(other)).succeeded());
        // Each failure took back its own slug, not a saved copy of the set.
        QCOMPARE(service.favourites(), Slugs{});
    }

    void undoOfAnEarlierAccountLeavesTheNextOneAlone()
    {
        // joe's stored favourites already hold some-app, the same slug the toggle for jane will
        // add.
        const auto client = std::make_shared<HeldUpdateClient>(
            treeOf({{u"joe"_s, userLists(json(R"({"some-app": true})"), {})}}));
        client->updateFailure = DatabaseError(u"database.refused"_s, u"refused"_s, 400);
        LibraryService service(client);
        QVERIFY(runTask(service.setAccount(jane)).succeeded());

        // Sent for jane but held. The account then switches to joe, whose loaded set happens to
        // hold the same slug.
        auto janesToggle = service.toggleFavourite(u"some-app"_s);
        QVERIFY(runTask(service.setAccount(joe)).succeeded());
        QCOMPARE(service.favourites(), Slugs{u"some-app"_s});
        client->heldUpdates.releaseAll();
        // The refusal arrives after the switch; undoing it on joe's set would wrongly remove
        // some-app.
        QVERIFY(runTask(std::move(janesToggle)).succeeded());

        // QJsonObject::keys is sorted, so the user's path lists before the application's, and both
        // carry jane's encoded key.
        QCOMPARE(client->updates.value(0).keys(),
                 (QStringList{u"users/jane,doe/favourites/some-app"_s,
                              u"v3/apps_meta/some-app/favourites/jane,doe"_s}));
        QCOMPARE(service.favourites(), Slugs{u"some-app"_s});
    }

    // The hand-over of a sign-in reads the lists while the request that waited for the sign-in is
    // written: the toggle must stand in the set whichever answer comes first.
    void toggleMadeWhileTheListsLoad_data()
    {
        QTest::addColumn<List>("list");
        QTest::addColumn<QString>("slug");
        // The account's lists were shown before this hand-over (a hand-over at launch).
        QTest::addColumn<bool>("shownBefore");
        QTest::addColumn<bool>("writeAnsweredFirst");
        QTest::addColumn<bool>("writeRefused");
        QTest::addColumn<Slugs>("shown");

        QTest::newRow("favourite added, read answered first")
            << List::favourites << u"new-app"_s << false << false << false << Slugs{u"a"_s, u"new-app"_s};
        QTest::newRow("favourite added, write answered first")
            << List::favourites << u"new-app"_s << false << true << false << Slugs{u"a"_s, u"new-app"_s};
        QTest::newRow("favourite removed, lists shown before")
            << List::favourites << u"a"_s << true << false << false << Slugs{};
        QTest::newRow("watch added") << List::watching << u"new-app"_s << false << false << false
                                     << Slugs{u"b"_s, u"new-app"_s};
        QTest::newRow("write refused")
            << List::favourites << u"new-app"_s << false << false << true << Slugs{u"a"_s};
    }

    void toggleMadeWhileTheListsLoad()
    {
        QFETCH(List, list);
        QFETCH(QString, slug);
        QFETCH(bool, shownBefore);
        QFETCH(bool, writeAnsweredFirst);
        QFETCH(bool, writeRefused);
        QFETCH(Slugs, shown);

        const auto client = std::make_shared<SlowAnswerClient>(
            treeOf({{u"jane,doe"_s, userLists(json(R"({"a": true})"), json(R"({"b": true})"))}}));
        if (writeRefused)
            client->updateFailure = DatabaseError(u"database.refused"_s, u"refused"_s, 400);
        LibraryService service(client);
        // The favourites' read goes first; the watch list's is sent once it is answered.
        const auto answerRead = [&client] {
            client->heldAnswers.releaseAll();
            return QTest::qWaitFor([&client] { return client->heldAnswers.waitingCount() == 1; });
        };
        // Loads the account fully once, so the hand-over under test replaces sets that were
        // already shown.
        if (shownBefore) {
            auto before = service.setAccount(jane);
            QVERIFY(answerRead());
            client->heldAnswers.releaseAll();
            QVERIFY(runTask(std::move(before)).succeeded());
        }
        auto handOver = service.setAccount(jane);
        // For the watch list, the favourites' answer is let through first, so the toggle starts
        // while the watch list's read is held. For favourites, the toggle starts while the
        // favourites' own read is held.
        if (list == List::watching)
            QVERIFY(answerRead());
        auto toggled = toggle(service, list, slug);
        // Lets the write finish before the list read answers. Otherwise the read answers first and
        // the write stays held until later.
        if (writeAnsweredFirst) {
            client->heldUpdates.releaseAll();
            QVERIFY(runTask(std::move(toggled)).succeeded());
        }
        if (list == List::favourites)
            QVERIFY(answerRead());
        // Answers the last held read, ending the hand-over.
        client->heldAnswers.releaseAll();
        QVERIFY(runTask(std::move(handOver)).succeeded());
        if (!writeAnsweredFirst) {
            // With the write still held, the freshly loaded set must already include the toggle.
            // For refused rows it would include it too, until the refusal undoes it.
            if (!writeRefused)
                QCOMPARE(slugs(service, list), shown);
            client->heldUpdates.releaseAll();
            QVERIFY(runTask(std::move(toggled)).succeeded());
        }
        QCOMPARE(slugs(service, list), shown);

        // Once a read could see it, the toggle is the database's: a change made elsewhere shows.
        client->tree = treeOf({{u"jane,doe"_s, userLists(json(R"({"elsewhere": true})"), {})}});
        auto again = service.setAccount(jane);
        QVERIFY(answerRead());
        client->heldAnswers.releaseAll();
        QVERIFY(runTask(std::move(again)).succeeded());
        QCOMPARE(service.favourites(), Slugs{u"elsewhere"_s});
        QCOMPARE(service.watching(), Slugs{});
    }

    // The service is destroyed while its refused write is held. The pending task must still finish
    // successfully, and the one update still reaches the client.
    void serviceGoneWhileAWriteWaits()
    {
        const auto client = std::make_shared<HeldUpdateClient>();
        client->updateFailure = DatabaseError(u"database.refused"_s, u"refused"_s, 400);
        auto service = std::make_unique<LibraryService>(client);
        QVERIFY(runTask(service->setAccount(jane)).succeeded());
        auto toggle = service->toggleWatching(u"some-app"_s);
        service.reset();
        client->heldUpdates.releaseAll();
        QVERIFY(runTask(std::move(toggle)).succeeded());
        QCOMPARE(client->updates.size(), 1);
    }

    void againstTheLocalBackend()
    {
        // Seeds the user node and names v3/apps_meta/locked, which the backend refuses to write,
        // as the later toggle shows.
        LocalDatabaseSession session(
            QJsonObject{{u"users"_s, QJsonObject{{u"jane,doe"_s, userLists(json(R"({"kept": true})"),
                                                                           json(R"({"watched": "yes"})"))}}}},
            QJsonArray{u"v3/apps_meta/locked"_s});
        QVERIFY(session.isReady());
        LibraryService service(session.client);

        QVERIFY(runTask(service.setAccount(jane)).succeeded());
        QCOMPARE(service.favourites(), Slugs{u"kept"_s});
        // The watched node's value is a text, yet it counts, since only keys matter.
        QCOMPARE(service.watching(), Slugs{u"watched"_s});

        QVERIFY(runTask(service.toggleFavourite(u"some-app"_s)).succeeded());
        // Removes watched. The user node then keeps only favourites, because the emptied watch
        // list vanishes with its parents.
        QVERIFY(runTask(service.toggleWatching(u"watched"_s)).succeeded());
        QCOMPARE(session.stored(u"users/jane,doe"_s),
                 json(R"({"favourites": {"kept": true, "some-app": true}})"));
        // Both sides of the favourite toggle were written by the one update.
        QCOMPARE(session.stored(u"v3/apps_meta/some-app/favourites"_s), json(R"({"jane,doe": true})"));

        // The backend refuses the application's side, so neither side is written and the set
        // goes back.
        QVERIFY(runTask(service.toggleFavourite(u"locked"_s)).succeeded());
        QCOMPARE(service.favourites(), (Slugs{u"kept"_s, u"some-app"_s}));
        // Null here means nothing was written on the user's side either.
        QCOMPARE(session.stored(u"users/jane,doe/favourites/locked"_s), QJsonValue(QJsonValue::Null));
    }
};

// A test main without a GUI; the .moc include supplies the Q_OBJECT code for a class defined in
// this .cpp.
QTEST_GUILESS_MAIN(LibraryServiceTest)
#include "tst_LibraryService.moc"
