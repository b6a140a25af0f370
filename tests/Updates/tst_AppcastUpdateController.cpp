/*
 * Tests the appcast update controller in two ways. A data table feeds the static resultFor
 * directly: it picks the newest release for the running version and the x86_64 machine, then
 * decides which version and download page to report or whether the check failed. The other tests
 * drive a live controller through a fake appcast client. They check that the can-check flag drops
 * and comes back up before checkFinished, that failures reach the result and the log, and that a
 * request from another thread runs on the controller's thread. Every controller logs to one
 * rotating log file, created once in initTestCase and read back through logMessages.
 */
#include "FakeSparkleAppcastClient.h"
#include "LogMessages.h"
#include "Platform/BackendConfig.h"
#include "UpdatePrinters.h"
#include "Updates/AppcastUpdateController.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

using Outcome = UpdateCheckResult::Outcome;
using Items = QList<AppcastItem>;

namespace {

// The fake client's feeds are filled under this address, and every controller built by
// dependencies asks for it, so calls.started lists it once per check that reaches the client.
const QString feedAddress = u"https://updates.quillmarten.example/appcast.xml"_s;

// A release of the program as its feed lists it: the program has one version, which the feed
// gives as both of its versions.
AppcastItem release(const QString &version, std::optional<QString> link = std::nullopt)
{
    AppcastItem item;
    item.version = version;
    item.shortVersionString = version;
    item.link = std::move(link);
    return item;
}

AppcastItem labelled(const QString &version, const QString &shown)
{
    AppcastItem item = release(version);
    item.shortVersionString = shown;
    return item;
}

} // namespace

class AppcastUpdateControllerTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // Shared by every controller's logger, so a test can read the last line written after a check
    // ends.
    std::shared_ptr<RotatingLogFile> m_log;

    // Builds the controller's inputs around the given fake client: the feed is always feedAddress,
    // the running version 1.2, the machine x86_64, and the logger writes to m_log under the
    // inventory category. Tests that need a different input replace one field of the returned
    // value, as failuresReachTheUser does with feedURL.
    AppcastUpdateController::Dependencies dependencies(std::shared_ptr<FakeSparkleAppcastClient> client)
    {
        AppcastUpdateController::Dependencies result;
        result.feedURL = [] { return QUrl(feedAddress); };
        result.currentVersion = [] { return u"1.2"_s; };
        result.appcastClient = std::move(client);
        result.currentArchitecture = u"x86_64"_s;
        result.logger = AppLogger(LogCategory::inventory, m_log, Clock::system());
        return result;
    }

private Q_SLOTS:
    // The folder must be valid before the log file is placed in it; a failing QVERIFY ends the
    // test case before m_log is set.
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        m_log = std::make_shared<RotatingLogFile>(m_folder.filePath(u"logs"_s));
    }

    void weighsTheNewestApplicableRelease_data()
    {
        // The outcome is carried as an int and compared as an int in the test function.
        QTest::addColumn<Items>("items");
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("available");
        QTest::addColumn<QString>("page"); // empty: none offered

        const QString page = u"https://quillmarten.example/download/1.3"_s;
        // The 1.1 release is older than the running 1.2 and is passed over; 1.3 is newer, so it is
        // reported with its https page.
        QTest::newRow("a newer release with its page")
            << Items{release(u"1.1"_s), release(u"1.3"_s, page)} << u"1.2"_s << int(Outcome::updateAvailable)
            << u"1.3"_s << page;
        QTest::newRow("the same version")
            << Items{release(u"1.2"_s, page)} << u"1.2"_s << int(Outcome::upToDate) << QString() << QString();
        // Versions are weighed by their numbered parts, not as text: 10 is above 3, so a running
        // 1.10 is newer than 1.3 and nothing is offered.
        QTest::newRow("a newer program than the feed knows")
            << Items{release(u"1.3"_s, page)} << u"1.10"_s << int(Outcome::upToDate) << QString()
            << QString();
        // With no display version and no link, the build version 2.0 is what is reported, and no
        // page is offered.
        AppcastItem buildOnly;
        buildOnly.version = u"2.0"_s;
        QTest::newRow("a release with a build version only")
            << Items{buildOnly} << u"1.2"_s << int(Outcome::updateAvailable) << u"2.0"_s << QString();
        // The 9.0 release is on the beta channel and is skipped, which leaves 1.2, equal to the
        // running version.
        AppcastItem beta = release(u"9.0"_s, page);
        beta.channel = u"beta"_s;
        QTest::newRow("a newer release on another channel")
            << Items{release(u"1.2"_s), beta} << u"1.2"_s << int(Outcome::upToDate) << QString() << QString();
        // The only release needs arm64 and this machine is x86_64. The feed still reads as up to
        // date, not failed as an empty feed does.
        AppcastItem otherProcessor = release(u"2.0"_s, page);
        otherProcessor.hardwareRequirements = u"arm64"_s;
        QTest::newRow("nothing this machine runs")
            << Items{otherProcessor} << u"1.2"_s << int(Outcome::upToDate) << QString() << QString();
        // The page is opened by the desktop for the user: only web pages may be offered.
        QTest::newRow("a file as the page")
            << Items{release(u"1.3"_s, u"file:///usr/bin/xterm"_s)} << u"1.2"_s
            << int(Outcome::updateAvailable) << u"1.3"_s << QString();
        // A scheme other than a web one keeps the update but drops the page.
        QTest::newRow("a custom scheme as the page")
            << Items{release(u"1.3"_s, u"x-installer://run?package=update"_s)} << u"1.2"_s
            << int(Outcome::updateAvailable) << u"1.3"_s << QString();
        // A page without scheme or host is dropped in the same way.
        QTest::newRow("a relative page") << Items{release(u"1.3"_s, u"/download/1.3"_s)} << u"1.2"_s
                                         << int(Outcome::updateAvailable) << u"1.3"_s << QString();
        // The feed's version decides; the version shown to users is only a label.
        QTest::newRow("a label that reads older") << Items{labelled(u"9.9.9"_s, u"<b>Bold</b>"_s)} << u"1.2"_s
                                                  << int(Outcome::updateAvailable) << u"9.9.9"_s << QString();
        // A newer-looking label on the same version offers nothing.
        QTest::newRow("a label that reads newer") << Items{labelled(u"1.2"_s, u"2.0"_s)} << u"1.2"_s
                                                  << int(Outcome::upToDate) << QString() << QString();
        // A label that passes as a version replaces the build version in availableVersion.
        QTest::newRow("a label that can be shown")
            << Items{labelled(u"1.3"_s, u"1.3 (Spring)"_s)} << u"1.2"_s << int(Outcome::updateAvailable)
            << u"1.3 (Spring)"_s << QString();
        // A label that cannot be shown as a version gives way to the feed's version.
        const QStringList unshowable{u"\u202e9.9.9"_s, u"9.9.9 <img src=\"file:///etc/passwd\">"_s,
                                     u"9.9\n.9"_s,     u"9.9.9\u0007"_s,
                                     u"   "_s,         QString(65, u'9')};
        // Each row is named by its label's place in the list, so the rows get distinct names;
        // indexOf finds each label once because no two labels are equal.
        for (const QString &label : unshowable) {
            QTest::addRow("unshowable label %d", int(unshowable.indexOf(label)))
                << Items{labelled(u"9.9.9"_s, label)} << u"1.2"_s << int(Outcome::updateAvailable)
                << u"9.9.9"_s << QString();
        }
        // Without a build version the display version ranks the release; one that is not a
        // number cannot be weighed against the program's version.
        const auto displayOnly = [](const QString &shown) {
            // No build version is set, so only the display string can rank this release.
            AppcastItem item;
            item.shortVersionString = shown;
            return item;
        };
        QTest::newRow("only a display version")
            << Items{displayOnly(u"1.3 (Spring)"_s)} << u"1.2"_s << int(Outcome::updateAvailable)
            << u"1.3 (Spring)"_s << QString();
        // A display version in markup cannot be weighed, so the check fails rather than offering
        // or denying an update.
        QTest::newRow("only a display version in markup") << Items{displayOnly(u"<b>2.0</b>"_s)} << u"1.2"_s
                                                          << int(Outcome::failed) << QString() << QString();
        QTest::newRow("only a display version in words")
            << Items{displayOnly(u"Spring release"_s)} << u"1.2"_s << int(Outcome::failed) << QString()
            << QString();
        // Beside a numbered release, it may still be the newest: which one is, is not known.
        QTest::newRow("a display version in markup beside a numbered release")
            << Items{displayOnly(u"<b>2.0</b>"_s), release(u"1.2"_s)} << u"1.2"_s << int(Outcome::failed)
            << QString() << QString();
        // Whichever order the unweighable release comes in, the outcome is failed.
        QTest::newRow("the next release, then an older one")
            << Items{displayOnly(u"Next Release"_s), release(u"0.0.1"_s)} << u"1.2"_s << int(Outcome::failed)
            << QString() << QString();
        QTest::newRow("an older release, then the next one")
            << Items{release(u"0.0.1"_s), displayOnly(u"Next Release"_s)} << u"1.2"_s << int(Outcome::failed)
            << QString() << QString();
        AppcastItem nextBeta = displayOnly(u"Next Release"_s);
        nextBeta.channel = u"beta"_s;
        // The unweighable release is on another channel and is skipped first, so 0.0.1 is weighed
        // alone and reads as up to date.
        QTest::newRow("the next release on another channel")
            << Items{nextBeta, release(u"0.0.1"_s)} << u"1.2"_s << int(Outcome::upToDate) << QString()
            << QString();
        // What a page that is not a feed reads as.
        QTest::newRow("no releases at all")
            << Items{} << u"1.2"_s << int(Outcome::failed) << QString() << QString();
    }

    void weighsTheNewestApplicableRelease()
    {
        QFETCH(Items, items);
        QFETCH(QString, current);
        QFETCH(int, outcome);
        QFETCH(QString, available);
        QFETCH(QString, page);

        // Calls resultFor directly, with no controller, client or log involved.
        const UpdateCheckResult result =
            AppcastUpdateController::resultFor(items, current, std::nullopt, u"x86_64"_s);
        QCOMPARE(int(result.outcome), outcome);
        QCOMPARE(result.currentVersion, current);
        QCOMPARE(result.availableVersion.value_or(QString()), available);
        // An empty page column becomes an empty QUrl, so rows that offer no page match
        // value_or(QUrl()).
        QCOMPARE(result.downloadPage.value_or(QUrl()), page.isEmpty() ? QUrl() : QUrl(page));
        // Every outcome, failures included, must carry a headline and a message; outside failures,
        // the message also names the running version.
        QVERIFY(!result.headline.isEmpty());
        QVERIFY(!result.message.isEmpty());
        if (result.outcome != Outcome::failed)
            QVERIFY2(result.message.contains(current), qPrintable(result.message));
    }

    void aCheckHoldsTheFlagDownUntilItEnds()
    {
        auto client = std::make_shared<FakeSparkleAppcastClient>();
        client->feeds.insert(feedAddress,
                             Items{release(u"1.3"_s, u"https://quillmarten.example/download/1.3"_s)});
        // With hold set, the fake keeps the first lookup pending until release, so the test can
        // see the flag while a check runs.
        client->calls.hold = true;
        AppcastUpdateController controller(dependencies(client));
        QVERIFY(controller.canCheckForUpdates());

        // The flag is back up before the result is announced, so whoever shows it may check again.
        QStringList events;
        // Flag changes and the finish are written to one list, so their order can be compared at
        // the end.
        connect(&controller, &UpdateController::canCheckForUpdatesChanged, this,
                [&](bool canCheck) { events.append(canCheck ? u"enabled"_s : u"disabled"_s); });
        connect(&controller, &UpdateController::checkFinished, this, [&](const UpdateCheckResult &result) {
            events.append(u"finished:"_s + result.availableVersion.value_or(QString()));
            // Checked inside the slot: the flag must already be up when checkFinished is emitted.
            QVERIFY(controller.canCheckForUpdates());
        });

        controller.checkForUpdates();
        // The flag drops before checkForUpdates returns.
        QVERIFY(!controller.canCheckForUpdates());
        // A second request while one runs starts nothing.
        controller.checkForUpdates();
        // The second request did not reach the client: only one start is recorded.
        QCOMPARE(client->calls.started, QStringList{feedAddress});

        // Letting the held lookup finish; QTRY_COMPARE runs the event loop until the three events
        // arrive.
        QVERIFY(client->calls.release());
        QTRY_COMPARE(events, QStringList({u"disabled"_s, u"enabled"_s, u"finished:1.3"_s}));
        QCOMPARE(logMessages(*m_log).constLast(), u"update check: 1.3 available, running 1.2"_s);

        // With hold cleared, the second check finishes on its own, adding another disabled,
        // enabled and finished, for 6 events and 2 starts.
        client->calls.hold = false;
        controller.checkForUpdates();
        QTRY_COMPARE(events.size(), 6);
        QCOMPARE(client->calls.started.size(), 2);
    }

    void failuresReachTheUser_data()
    {
        // When settingsMissing is false, the fake has no feed under the address, which gives the
        // 404 message. When it is true, the feed address comes from a settings file that cannot be
        // read.
        QTest::addColumn<bool>("settingsMissing");
        QTest::addColumn<QString>("message");

        QTest::newRow("the feed is missing") << false << u"Not found (404)."_s;
        QTest::newRow("the settings are missing")
            << true << u"The settings file /nowhere/backend.json is missing or cannot be read."_s;
    }

    void failuresReachTheUser()
    {
        QFETCH(bool, settingsMissing);
        QFETCH(QString, message);

        auto client = std::make_shared<FakeSparkleAppcastClient>();
        AppcastUpdateController::Dependencies given = dependencies(client);
        if (settingsMissing)
            given.feedURL = [] { return BackendConfig::load(u"/nowhere/backend.json"_s).updateFeedURL; };
        AppcastUpdateController controller(given);
        QSignalSpy finished(&controller, &UpdateController::checkFinished);

        controller.checkForUpdates();
        QTRY_COMPARE(finished.size(), 1);
        const auto result = finished.at(0).at(0).value<UpdateCheckResult>();
        QCOMPARE(result.outcome, Outcome::failed);
        QCOMPARE(result.message, message);
        QCOMPARE(result.currentVersion, u"1.2"_s);
        QVERIFY(controller.canCheckForUpdates());
        // A missing settings file stops the check before the client is asked, so no lookup starts.
        QCOMPARE(client->calls.started.size(), settingsMissing ? 0 : 1);
        // Failures are logged with the user's message after a fixed prefix.
        QCOMPARE(logMessages(*m_log).constLast(), u"update check failed: "_s + message);
    }

    void logsWhereTheOtherUpdateChecksLog()
    {
        // Both the default dependencies and the live ones log under the same category as the
        // fake-backed ones built above.
        QCOMPARE(AppcastUpdateController::Dependencies().logger.category(), LogCategory::inventory);
        QCOMPARE(AppcastUpdateController::Dependencies::live().logger.category(), LogCategory::inventory);
    }

    void aRequestFromAnotherThreadRunsOnTheControllersThread()
    {
        auto client = std::make_shared<FakeSparkleAppcastClient>();
        client->feeds.insert(feedAddress, Items{release(u"1.2"_s)});
        AppcastUpdateController controller(dependencies(client));
        QList<QThread *> flagThreads;
        connect(
            &controller, &UpdateController::canCheckForUpdatesChanged, this,
            [&](bool) { flagThreads.append(QThread::currentThread()); }, Qt::DirectConnection);
        QSignalSpy finished(&controller, &UpdateController::checkFinished);

        // The request is made from a worker thread; wait gives it ten seconds to return.
        std::unique_ptr<QThread> worker(QThread::create([&controller] { controller.checkForUpdates(); }));
        worker->start();
        QVERIFY(worker->wait(10000));
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).value<UpdateCheckResult>().outcome, Outcome::upToDate);
        // Both flag changes, down and up, were emitted on the test's own thread, which shows the
        // request was carried over to the controller's thread.
        QCOMPARE(flagThreads, QList<QThread *>({QThread::currentThread(), QThread::currentThread()}));
    }
};

// Runs the tests under a QCoreApplication, whose event loop the QTRY macros and queued signals
// rely on.
QTEST_GUILESS_MAIN(AppcastUpdateControllerTest)
#include "tst_AppcastUpdateController.moc"
