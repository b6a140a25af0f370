/*
 * Exercises UpdaterViewModel in three ways: with a scripted controller that reports whether a
 * check is possible, with a live appcast controller against a local HTTP server, and with the
 * default constructor, which reads its feed from the shared backend settings. The scripted tests
 * keep a reference to the controller after handing ownership to the view model, so they can drive
 * it and inspect it. The live tests compare each finished result against the application version
 * set once in initTestCase.
 */
#include "App/UpdaterViewModel.h"
#include "Platform/BackendConfig.h"
#include "Platform/HttpClient.h"
#include "ProgramFeed.h"
#include "ScriptedUpdateController.h"
#include "TestHttpServer.h"
#include "Updates/AppcastUpdateController.h"
#include "Updates/LiveSparkleAppcastClient.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

using Outcome = UpdateCheckResult::Outcome;

// The temporary home outlives every test function, so the state directory handed to the updater's
// log stays valid for the whole run.
class UpdaterViewModelTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // The live updater logs to the program's log file.
        qputenv("XDG_STATE_HOME", m_home.filePath(u"state"_s).toUtf8());
        // Each live result expects currentVersion 0.4.0, so a feed whose newest item is 0.4.0
        // counts as up to date, while 0.5.1 or 0.9.0 counts as newer.
        QCoreApplication::setApplicationVersion(u"0.4.0"_s);
    }

    void mirrorsEveryReportedValue_data()
    {
        QTest::addColumn<bool>("initial");
        QTest::addColumn<QList<bool>>("reported");

        // With initial true and reports false then true, the view model should emit two signals,
        // carrying false and true in that order.
        QTest::newRow("able at once") << true << QList<bool>{false, true};
        QTest::newRow("not able at first") << false << QList<bool>{true, false, true};
        // With no reports, the test checks only the initial value, and no signal may fire.
        QTest::newRow("nothing more reported") << false << QList<bool>{};
    }

    void mirrorsEveryReportedValue()
    {
        QFETCH(bool, initial);
        QFETCH(QList<bool>, reported);

        // The reference is taken before the move, because afterwards only the view model owns the
        // controller.
        auto owned = std::make_unique<ScriptedUpdateController>(initial);
        ScriptedUpdateController &controller = *owned;
        UpdaterViewModel updater(std::move(owned));
        // The updater's value is there before anyone can look.
        QCOMPARE(updater.canCheckForUpdates(), initial);

        // The spy starts after construction, so the initial value is never counted as a change.
        QSignalSpy changes(&updater, &UpdaterViewModel::canCheckForUpdatesChanged);
        for (bool value : reported) {
            controller.report(value);
            // At once, without a turn of the event loop.
            QCOMPARE(updater.canCheckForUpdates(), value);
            QCOMPARE(updater.property("canCheckForUpdates").toBool(), value);
        }
        // Every row alternates its values, so this checks one signal per actual change; a repeated
        // report is not exercised.
        QCOMPARE(changes.size(), reported.size());
        for (qsizetype i = 0; i < reported.size(); ++i)
            QCOMPARE(changes.at(i).at(0).toBool(), reported.at(i));
    }

    void asksTheUpdaterWhateverTheFlag()
    {
        // The controller starts unable to check, yet checkForUpdates must still reach it exactly
        // once.
        auto owned = std::make_unique<ScriptedUpdateController>(false);
        ScriptedUpdateController &controller = *owned;
        UpdaterViewModel updater(std::move(owned));
        updater.checkForUpdates();
        QCOMPARE(controller.checks, 1);
        // controller() must return the very object that was passed in, not a copy.
        QCOMPARE(&updater.controller(), &controller);
    }

    void checksAgainstALocalFeed_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("available");
        QTest::addColumn<QString>("message");

        // The newest item equals the running 0.4.0, so no available version is expected.
        QTest::newRow("up to date")
            << 200
            << programFeed(programFeedItem("0.3.0", "https://quillmarten.example/download/0.3.0") + "\n" +
                           programFeedItem("0.4.0", "https://quillmarten.example/download/0.4.0"))
            << int(Outcome::upToDate) << QString() << u"Quillmarten 0.4.0 is the newest version available."_s;
        QTest::newRow("a newer version")
            << 200
            << programFeed(programFeedItem("0.4.0", "https://quillmarten.example/download/0.4.0") + "\n" +
                           programFeedItem("0.5.1", "https://quillmarten.example/download/0.5.1"))
            << int(Outcome::updateAvailable) << u"0.5.1"_s
            << u"Quillmarten 0.5.1 is available; you have 0.4.0. Would you like to open its download page?"_s;
        // The release's own version decides; a display version that cannot be shown as a version
        // gives way to it.
        for (const auto &[row, shown] :
             {std::pair(
                  "a display version of escaped markup and a reversal",
                  QByteArray("&lt;b&gt;Bold&lt;/b&gt; &lt;img src=\"file:///etc/passwd\"&gt;\xE2\x80\xAE"
                             "1.0")),
              std::pair("a display version of markup and a reversal", QByteArray("<b>Bold</b>\xE2\x80\xAE"
                                                                                 "0.0.1"))}) {
            // In both rows the expected version and download page come from sparkle:version 0.5.1,
            // whatever the shortVersionString holds.
            QTest::newRow(row)
                << 200
                << programFeed("<item><title>Quillmarten</title>"
                               "<link>https://quillmarten.example/download/0.5.1</link>"
                               "<sparkle:version>0.5.1</sparkle:version><sparkle:shortVersionString>" +
                               shown + "</sparkle:shortVersionString></item>")
                << int(Outcome::updateAvailable) << u"0.5.1"_s
                << u"Quillmarten 0.5.1 is available; you have 0.4.0. Would you like to open its "
                   "download page?"_s;
        }
        // A 404 reply fails the check, and the message names the HTTP status.
        QTest::newRow("the feed is missing")
            << 404 << QByteArray("<html><body>Not Found</body></html>") << int(Outcome::failed) << QString()
            << u"The server couldn't complete the request (HTTP 404)."_s;
        // A 200 reply whose body is HTML rather than a feed fails as unreadable data.
        QTest::newRow("not a feed") << 200 << QByteArray("<html><body>Maintenance</body></html>")
                                    << int(Outcome::failed) << QString()
                                    << u"The update information from the server could not be read."_s;
        // Status 0 is this table's signal to close the server, so the connection itself fails.
        QTest::newRow("no server") << 0 << QByteArray() << int(Outcome::failed) << QString()
                                   << u"Couldn't reach the server. Check your connection."_s;
    }

    void checksAgainstALocalFeed()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, outcome);
        QFETCH(QString, available);
        QFETCH(QString, message);

        TestHttpServer server;
        QVERIFY(server.isListening());
        server.setReply("/appcast/quillmarten.xml",
                        {status, {{"Content-Type", "application/rss+xml"}}, body});
        const QUrl feedURL = server.url(u"/appcast/quillmarten.xml"_s);
        // The URL is captured before closing, so it points at a port where nothing listens any
        // more.
        if (status == 0)
            server.close();

        // Live dependencies are kept except the feed URL and the appcast client, which are pointed
        // at the local server over a real network client.
        AppcastUpdateController::Dependencies dependencies = AppcastUpdateController::Dependencies::live();
        dependencies.feedURL = [feedURL] { return feedURL; };
        dependencies.appcastClient =
            std::make_shared<LiveSparkleAppcastClient>(std::make_shared<NetworkHttpClient>());
        UpdaterViewModel updater(std::make_unique<AppcastUpdateController>(dependencies));
        QVERIFY(updater.canCheckForUpdates());
        QSignalSpy flag(&updater, &UpdaterViewModel::canCheckForUpdatesChanged);
        QSignalSpy finished(&updater.controller(), &UpdateController::checkFinished);

        updater.checkForUpdates();
        // The flag drops synchronously when the check starts and rises again when it finishes, so
        // exactly two signals are expected: false, then true.
        QVERIFY(!updater.canCheckForUpdates());
        // The generous timeout leaves room for a real network round trip, including the failing
        // connection.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        QVERIFY(updater.canCheckForUpdates());
        QCOMPARE(flag.size(), 2);
        QCOMPARE(flag.at(0).at(0).toBool(), false);
        QCOMPARE(flag.at(1).at(0).toBool(), true);

        const auto result = finished.at(0).at(0).value<UpdateCheckResult>();
        QCOMPARE(int(result.outcome), outcome);
        QCOMPARE(result.currentVersion, u"0.4.0"_s);
        QCOMPARE(result.availableVersion.value_or(QString()), available);
        // A download page is checked only when the row expects an available version, and it is
        // built from that version.
        if (!available.isEmpty())
            QCOMPARE(result.downloadPage, QUrl(u"https://quillmarten.example/download/"_s + available));
        QCOMPARE(result.message, message);
    }

    // Without arguments the updater reads the feed named by the deployment settings.
    void theProgramsOwnFeed()
    {
        TestHttpServer server;
        QVERIFY(server.isListening());
        server.setReply(
            "/appcast/quillmarten.xml",
            {200, {}, programFeed(programFeedItem("0.9.0", "https://quillmarten.example/download/0.9.0"))});
        BackendConfig config;
        config.updateFeedURL = server.url(u"/appcast/quillmarten.xml"_s);
        // installShared must accept the config, because the default-constructed view model below
        // takes its feed URL from it.
        QVERIFY(BackendConfig::installShared(config));

        UpdaterViewModel updater;
        QVERIFY(updater.canCheckForUpdates());
        QSignalSpy finished(&updater.controller(), &UpdateController::checkFinished);
        updater.checkForUpdates();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        const auto result = finished.at(0).at(0).value<UpdateCheckResult>();
        QCOMPARE(result.outcome, Outcome::updateAvailable);
        QCOMPARE(result.availableVersion, std::optional<QString>(u"0.9.0"_s));
        // Exactly one request means the check fetched the feed once, from the configured URL.
        QCOMPARE(server.requests().size(), 1);
    }
};

// A GUI-less main suffices, since only QCoreApplication and the network event loop are needed.
QTEST_GUILESS_MAIN(UpdaterViewModelTest)
#include "tst_UpdaterViewModel.moc"
