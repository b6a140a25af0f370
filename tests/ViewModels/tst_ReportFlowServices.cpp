/*
 * Runs the report flow's services against a local backend process over real protocols. Each test
 * gets a fresh LocalReportFlow, which supplies the system facts, the auth client and the database,
 * and builds a ReportFlowServices over a database the test picks. The services gate report forms
 * on a known macOS release and a signed-in account, and build login forms that call back on
 * success. Those login forms count each sign-in without holding up the success callback. They show
 * and log failures without quoting the user's address or password. The last test wires services,
 * an app library and a coordinator together, from a waiting report through sign-in, app creation
 * and a stored report.
 */
#include "Backend/AnalyticsService.h"
#include "Backend/AppCreationService.h"
#include "Backend/AuthService.h"
#include "Backend/ReportService.h"
#include "CapturedLog.h"
#include "FakeClock.h"
#include "FakeFirebaseDatabaseClient.h"
#include "FakeITunesLookupClient.h"
#include "FakeSleeper.h"
#include "FakeSparkleAppcastClient.h"
#include "FakeSystemFacts.h"
#include "InstalledAppFixture.h"
#include "Inventory/AppLibraryStore.h"
#include "Inventory/SourceDirectoryStore.h"
#include "LocalBackendProcess.h"
#include "LocalReportFlow.h"
#include "Logging/RotatingLogFile.h"
#include "Models/ProgramFacts.h"
#include "Platform/UserDefaults.h"
#include "TaskResult.h"
#include "TestHttpServer.h"
#include "ViewModelPrinters.h"
#include "ViewModels/ReportDisabledReason.h"
#include "ViewModels/ReportFlowCoordinator.h"
#include "ViewModels/ReportFlowServices.h"
#include "WaitingRoom.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

// Taken from LocalReportFlow so the credentials and account match what its backend and database
// tree are seeded with.
const QString email = LocalReportFlow::email.toString();
const QString password = LocalReportFlow::password.toString();
const UserAccount jane = LocalReportFlow::jane();

QJsonObject databaseTree()
{
    return LocalReportFlow::databaseTree();
}

InstalledApp alphaTool()
{
    return installedApp(u"Alpha Tool"_s, u"com.example.alphatool"_s);
}

// Any given confidence yields a match with the slug "alpha-tool", so a suggestion and a bundle-id
// match differ only in confidence.
AppRow rowOf(const InstalledApp &app, std::optional<AppMatch::Confidence> confidence = std::nullopt)
{
    AppRow row;
    row.installed = app;
    if (confidence) {
        AppMatch match;
        match.catalogApp.slug = u"alpha-tool"_s;
        match.confidence = *confidence;
        row.match = match;
    }
    return row;
}

// A database whose writes wait until the test lets them go: a slow usage counter.
class HeldUpdatesDatabase : public FakeFirebaseDatabaseClient
{
public:
    WaitingRoom heldUpdates;

    QCoro::Task<void> update(QJsonObject values) override
    {
        co_await heldUpdates.wait();
        co_await FakeFirebaseDatabaseClient::update(std::move(values));
    }
};

// Picks the server setup that signInFailuresAreLoggedOnce builds for each failure.
enum class SignInFault
{
    wrongPassword,
    redirectElsewhere,
    deadline,
    failedRenewal,
    quotesTheSecrets,
    // A common word as the password, which the service's words hold inside a longer one.
    quotesThePasswordInsideAWord,
};

} // namespace

// Lets SignInFault be a QTest data column.
Q_DECLARE_METATYPE(SignInFault)

class ReportFlowServicesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LocalBackendProcess> m_backend;
    // Rebuilt in init for every test, so accounts, stored values and settings never leak between
    // tests; the backend process itself is shared.
    std::unique_ptr<LocalReportFlow> m_flow;
    // The same facts object the flow reads, so a test changing macOSMajor before calling
    // services() changes what the services see.
    std::shared_ptr<FakeSystemFacts> m_facts;

    ReportFlowServices services(std::shared_ptr<FirebaseDatabaseClient> database)
    {
        // The services use the database the test passes, which may be a fake, a held one or the
        // flow's live one.
        return m_flow->services(std::move(database));
    }

    QJsonValue stored(const QString &path) const { return m_flow->stored(path); }

private Q_SLOTS:
    void initTestCase()
    {
        // Started once for the whole test case; each test's LocalReportFlow is built on top of it.
        m_backend = LocalReportFlow::startBackend();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
    }

    void init()
    {
        m_flow = std::make_unique<LocalReportFlow>(*m_backend);
        m_facts = m_flow->facts;
    }

    void cleanup()
    {
        // The shared facts pointer is dropped before the flow that created it.
        m_facts.reset();
        m_flow.reset();
    }

    void reportFormNeedsReleaseAndAccount_data()
    {
        QTest::addColumn<std::optional<int>>("macOSMajor");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("made");

        // Release 14 is one the release table knows; 99 is not, and an absent major stands for a
        // system other than macOS.
        QTest::newRow("known release, signed in") << std::optional<int>(14) << true << true;
        QTest::newRow("signed out") << std::optional<int>(14) << false << false;
        QTest::newRow("release the table lacks") << std::optional<int>(99) << true << false;
        QTest::newRow("not macOS") << std::optional<int>() << true << false;
    }

    void reportFormNeedsReleaseAndAccount()
    {
        QFETCH(std::optional<int>, macOSMajor);
        QFETCH(bool, signedIn);
        QFETCH(bool, made);

        m_facts->macOSMajor = macOSMajor;
        const ReportFlowServices flow = services(std::make_shared<FakeFirebaseDatabaseClient>());
        if (signedIn)
            flow.auth->setAccount(jane);
        // When the release or the account is missing, makeReportViewModel returns null rather than
        // a form.
        QCOMPARE(flow.makeReportViewModel(rowOf(alphaTool())) != nullptr, made);
    }

    void reportFormFields_data()
    {
        QTest::addColumn<AppRow>("row");
        QTest::addColumn<QString>("appVersion");
        QTest::addColumn<QString>("slug");

        // An unmatched row gives an empty slug, and a row without a version gives an empty version
        // text.
        QTest::newRow("unmatched") << rowOf(alphaTool()) << u"1.0"_s << QString();
        QTest::newRow("matched by identifier")
            << rowOf(alphaTool(), AppMatch::Confidence::bundleId) << u"1.0"_s << u"alpha-tool"_s;
        QTest::newRow("a suggestion's slug is taken as it is")
            << rowOf(alphaTool(), AppMatch::Confidence::suggestion) << u"1.0"_s << u"alpha-tool"_s;
        InstalledApp versionless = alphaTool();
        versionless.version.reset();
        QTest::newRow("no version") << rowOf(versionless) << QString() << QString();
    }

    void reportFormFields()
    {
        QFETCH(AppRow, row);
        QFETCH(QString, appVersion);
        QFETCH(QString, slug);

        // Release 15 gives the key and display name checked below.
        m_facts->macOSMajor = 15;
        const ReportFlowServices flow = services(std::make_shared<FakeFirebaseDatabaseClient>());
        flow.auth->setAccount(jane);
        const auto form = flow.makeReportViewModel(row);
        QVERIFY(form);
        QCOMPARE(form->appName(), u"Alpha Tool"_s);
        QCOMPARE(form->appVersion(), appVersion);
        QCOMPARE(form->osKey(), u"macos15"_s);
        QCOMPARE(form->osDisplayName(), u"Sequoia"_s);
        QCOMPARE(form->slug(), slug);
        QCOMPARE(form->username(), u"jane"_s);
        QCOMPARE(form->installed(), std::optional(row.installed));
        // A new form starts with "works fine" selected.
        QCOMPARE(form->selectedStatus(), std::optional(CompatibilityStatus::worksFine));
    }

    // The sheet closes and a waiting request runs as soon as the sign-in succeeds, however long
    // the count of the sign-in takes and whether or not it is written.
    void signInSuccessDoesNotWaitForTheCount_data()
    {
        QTest::addColumn<bool>("countFails");

        QTest::newRow("slow count") << false;
        QTest::newRow("failing count") << true;
    }

    void signInSuccessDoesNotWaitForTheCount()
    {
        QFETCH(bool, countFails);

        const auto database = std::make_shared<HeldUpdatesDatabase>();
        database->tree = databaseTree();
        if (countFails)
            database->updateFailure =
                DatabaseError(u"database.permissionDenied"_s, u"Permission denied"_s, 401);
        const ReportFlowServices flow = services(database);
        int successes = 0;
        const auto form = flow.makeLoginViewModel([&] {
            ++successes;
            // When the success callback runs, the count's write has already started and is still
            // held, proving success does not wait for it.
            QCOMPARE(database->heldUpdates.waitingCount(), 1);
        });
        form->setEmail(email);
        form->setPassword(password);

        const auto result = runTask(form->submit());
        QVERIFY(result.succeeded());
        // After success the form returns to idle, with no error shown.
        QCOMPARE(form->submitState(), LoginViewModel::SubmitState::idle());
        QCOMPARE(successes, 1);
        QCOMPARE(flow.auth->account(), std::optional(jane));

        // Only now is the count's write let go; it ends asynchronously, hence the retrying
        // comparison.
        database->heldUpdates.releaseAll();
        QTRY_COMPARE(database->updates.size(), 1);
        QVERIFY(database->updates.first().contains(u"analytics/vedivo-deduze/signins/total"_s));
        // The total exists only when the write did not fail.
        QCOMPARE(database->valueAt(u"analytics/vedivo-deduze/signins/total"_s).has_value(), !countFails);
    }

    // The user is signed in all the same, so the sign-in counts.
    void signInCountedWhenItsSheetClosedMeanwhile()
    {
        const auto database = std::make_shared<FakeFirebaseDatabaseClient>(databaseTree());
        const ReportFlowServices flow = services(database);
        int successes = 0;
        auto form = flow.makeLoginViewModel([&] { ++successes; });
        form->setEmail(email);
        form->setPassword(password);

        // The submission is kept alive so the sign-in request continues after the form is gone.
        auto submission = form->submit();
        // The sheet closes while the request is out.
        form->cancel();
        form.reset();

        QTRY_COMPARE(flow.auth->account(), std::optional(jane));
        QTRY_COMPARE(database->updates.size(), 1);
        QVERIFY(database->updates.first().contains(u"analytics/vedivo-deduze/signins/total"_s));
        // The success callback never ran, because the form was cancelled and destroyed first.
        QCOMPARE(successes, 0);
    }

    void refusedSignInShowsTheServiceMessage()
    {
        const ReportFlowServices flow =
            services(std::make_shared<FakeFirebaseDatabaseClient>(databaseTree()));
        int successes = 0;
        const auto form = flow.makeLoginViewModel([&] { ++successes; });
        form->setEmail(email);
        form->setPassword(u"wrong"_s);
        QCoro::waitFor(form->submit());
        QCOMPARE(form->submitState().kind, LoginViewModel::SubmitState::Kind::error);
        QVERIFY(!form->submitState().message.isEmpty());
        // The shown text is the service's refusal, not the generic fallback.
        QVERIFY(form->submitState().message != u"Something went wrong. Please try again."_s);
        QCOMPARE(successes, 0);
        QVERIFY(!flow.auth->account());
    }

    // The sheet shows why the sign-in failed, and the log keeps it once, without the account's
    // address or password. A wrong password is the user's to correct, not the program's fault:
    // it is information, kept off the terminal, and in the user's words.
    void signInFailuresAreLoggedOnce_data()
    {
        QTest::addColumn<SignInFault>("fault");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<int>("level");

        const QString incorrect = u"The e-mail address or password is incorrect."_s;
        // Only a wrong password is logged at info level, with the "sign-in refused: " prefix;
        // every other failure is a warning.
        QTest::newRow("wrong password") << SignInFault::wrongPassword << incorrect
                                        << u"sign-in refused: "_s + incorrect << int(QtInfoMsg);
        const QString redirected = u"The server sent the request on to another address."_s;
        QTest::newRow("redirected to another host")
            << SignInFault::redirectElsewhere << redirected << redirected << int(QtWarningMsg);
        const QString late = u"The server took too long to respond. Check your connection and try again."_s;
        QTest::newRow("answer trickles past the deadline")
            << SignInFault::deadline << late << late << int(QtWarningMsg);
        const QString renewal = u"Couldn't renew your sign-in. Failure requested by a test"_s;
        QTest::newRow("token renewal answered 500")
            << SignInFault::failedRenewal << renewal << renewal << int(QtWarningMsg);
        // The service's message quotes the address and the password; in the sheet and in the log
        // each one is replaced by an ellipsis.
        QTest::newRow("refusal quoting the address and the password")
            << SignInFault::quotesTheSecrets << u"NOT_TODAY : \u2026 \u2026"_s
            << u"NOT_TODAY : \u2026 \u2026"_s << int(QtWarningMsg);
        const QString withheld = u"The server's answer quoted a secret, so it was left out."_s;
        // The typed password turns up inside a longer word of the message, so the whole message is
        // withheld. The sheet adds the code and HTTP status in brackets, and the log puts the code
        // before the text.
        QTest::newRow("refusal holding the password inside a word")
            << SignInFault::quotesThePasswordInsideAWord << withheld + u" (auth.refused, HTTP 400)"_s
            << u"sign-in failed: auth.refused: "_s + withheld + u" (HTTP 400)"_s << int(QtWarningMsg);
    }

    void signInFailuresAreLoggedOnce()
    {
        QFETCH(SignInFault, fault);
        QFETCH(QString, shown);
        QFETCH(QString, logged);
        QFETCH(int, level);

        // Every fault but the failed renewal runs on the test's own flow.
        LocalReportFlow *flow = m_flow.get();
        // Tokens that are due for renewal as soon as they are issued, and a renewal that fails.
        std::unique_ptr<LocalBackendProcess> shortLived;
        std::unique_ptr<LocalReportFlow> shortLivedFlow;
        TestHttpServer server;
        TestHttpServer elsewhere;
        if (fault == SignInFault::failedRenewal) {
            shortLived = std::make_unique<LocalBackendProcess>(
                LocalBackendProcess::Options{LocalReportFlow::seed(), {}, 60});
            QVERIFY2(shortLived->isRunning(), qPrintable(shortLived->errorString()));
            // Makes the local backend answer every request to its token path with status 500.
            shortLived->send("POST"_ba, u"/_test/fail"_s, R"({"path": "/v1/token", "status": 500})");
            shortLivedFlow = std::make_unique<LocalReportFlow>(*shortLived);
            flow = shortLivedFlow.get();
        } else if (fault != SignInFault::wrongPassword) {
            // Replies to anything so a followed redirect would be recorded; the check at the end
            // requires that nothing arrives.
            elsewhere.setDefaultReply({200, {}, "{}"_ba});
            TestHttpServer::Reply reply{
                400, {}, R"({"error": {"message": "NOT_TODAY : Jane@Example.com secret"}})"_ba};
            if (fault == SignInFault::redirectElsewhere)
                reply = TestHttpServer::Reply::redirectTo(elsewhere.url(u"/caught"_s));
            else if (fault == SignInFault::quotesThePasswordInsideAWord)
                reply.body =
                    R"({"error": {"message": "QUOTA_EXCEEDED : Exceeded quota for verifying passwords."}})"_ba;
            else if (fault == SignInFault::deadline)
                reply = TestHttpServer::Reply::trickling(QByteArray(10'000, ' ') + "{}");
            server.setReply("/signIn"_ba, reply);
            // The client, deadline and sign-in address must be set on the fixture before
            // makeClient, which builds the auth client from them.
            auto http = std::make_shared<NetworkHttpClient>();
            http->setDeadlineLimit(TestHttpServer::shortDeadline);
            flow->fixture->http = http;
            flow->fixture->endpoints.signInURL = server.url(u"/signIn"_s);
            flow->authClient = flow->fixture->makeClient();
        }
        // The auth client must know its signed-in state before the form is submitted.
        QTRY_VERIFY(flow->authClient->isStateKnown());
        const ReportFlowServices services = flow->services(flow->liveDatabase());
        // None of these faults may end in a successful sign-in.
        const auto form = services.makeLoginViewModel([] { QFAIL("signed in"); });
        form->setEmail(email);
        // Each fault types a password its server setup expects: a wrong one, a common word that
        // appears inside the refusal, or the real one.
        const QString typed = fault == SignInFault::wrongPassword                  ? u"wrong-password"_s
                              : fault == SignInFault::quotesThePasswordInsideAWord ? u"password"_s
                                                                                   : password;
        form->setPassword(typed);

        // Collects the type and text of every message in the auth category.
        CapturedLog log("quillmarten.auth");
        // Off macOS information does not reach the terminal unless asked for.
        QLoggingCategory::setFilterRules(u"quillmarten.auth.info=true"_s);
        // Clears the rules again when the test returns, however it returns.
        const auto rules = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
        QCoro::waitFor(form->submit());
        QCOMPARE(form->submitState(), LoginViewModel::SubmitState::error(shown));
        // The sign-in state listener's own load of the account ends too.
        QTest::qWait(100);

        // Exactly one message is logged, and at the expected level.
        QCOMPARE(log.types, QList<QtMsgType>{QtMsgType(level)});
        const QString line = log.messages.constFirst();
        QVERIFY2(line.contains(logged), qPrintable(line));
        // An informational refusal carries no error code.
        if (level == QtInfoMsg)
            QVERIFY2(!line.contains(u"auth."_s), qPrintable(line));
        // Neither the typed password, nor the address, nor its leading part may appear in the
        // logged line.
        for (const QString &secret : {typed, email, u"jane@"_s})
            QVERIFY2(!line.contains(secret), qPrintable(line));
        QVERIFY2(elsewhere.requests().isEmpty(), "the password went to another host");
        if (shortLived) {
            // Not one database request went without its token.
            QCOMPARE(shortLived->get(u"/_test/stats?prefix=/providers/"_s).json()[u"requests"_s].toInt(), 0);
        }
    }

    // One report from end to end over the real protocols, for an application the catalog lacks:
    // the request waits for a sign-in, the sign-in opens the report sheet, the submission adds
    // the application to the catalog, the library matches it at once, and the report is stored
    // and counted. A second sheet then finds the report just written.
    void reportOnAnApplicationTheCatalogLacks()
    {
        // The live database of the local backend, so app creation, reports and counts are stored
        // for real and read back with stored().
        const auto database = m_flow->liveDatabase();
        ReportFlowServices flow = services(database);

        // The library: one installed application, and a catalog without it.
        m_flow->defaults->setValue(SourceDirectoryStore::settingsKey(),
                                   QStringList{m_flow->folder.filePath(u"Apps"_s)});
        m_flow->defaults->setValue(u"checkAppUpdates"_s, false);
        SourceDirectoryStore sourceStore(*m_flow->defaults);
        const auto log = std::make_shared<RotatingLogFile>(m_flow->folder.filePath(u"logs"_s));
        const AppLogger logger(LogCategory::inventory, log, std::make_shared<FakeClock>());
        // Every app-info lookup returns nothing, so the library's rows hold only what the scan
        // provides.
        AppInfoService::Dependencies info;
        info.size = [](const QUrl &) { return std::optional<qint64>(); };
        info.framework = [](const QUrl &) { return std::optional<AppFramework>(); };
        info.updateSource = [](const InstalledApp &) { return std::optional<UpdateSource>(); };
        info.storage = [](const InstalledApp &) { return std::optional<StorageBreakdown>(); };
        info.modificationDate = [](const InstalledApp &) { return std::optional<QDateTime>(); };
        info.logger = logger;
        // Update checks are disabled and run against fakes, so loading the library makes no
        // outside request.
        UpdateCheckService::Dependencies updates;
        updates.appcastClient = std::make_shared<FakeSparkleAppcastClient>();
        updates.lookupClient = std::make_shared<FakeITunesLookupClient>();
        updates.updateSource = [](const InstalledApp &) { return std::optional<UpdateSource>(); };
        updates.installedBuild = [](const QUrl &) { return std::optional<QString>(); };
        updates.clock = std::make_shared<FakeClock>();
        updates.sleeper = std::make_shared<FakeSleeper>();
        updates.isEnabled = [] { return false; };
        updates.logger = logger;
        CatalogApp other;
        other.slug = u"other"_s;
        other.name = u"Other"_s;
        // The catalog holds only "Other", so the scanned Alpha Tool loads unmatched.
        const CatalogApps catalog{{other.slug, other}};
        AppLibraryStore store(
            [](QList<QUrl>) -> QCoro::Task<InstalledAppScan> {
                co_return InstalledAppScan{.apps = {alphaTool()}, .unreadable = {}};
            },
            [catalog]() -> QCoro::Task<CatalogIndex> { co_return CatalogIndex(catalog); },
            [catalog]() -> QCoro::Task<CatalogIndex> { co_return CatalogIndex(catalog); }, sourceStore,
            std::make_unique<LibraryService>(database),
            std::make_unique<AppInfoService>(QUrl::fromLocalFile(m_flow->folder.filePath(u"appinfo.json"_s)),
                                             info),
            std::make_unique<UpdateCheckService>(
                QUrl::fromLocalFile(m_flow->folder.filePath(u"updates.json"_s)), updates),
            *m_flow->defaults);
        QCoro::waitFor(store.load());
        QCOMPARE(store.rows().size(), 1);
        QVERIFY(!store.rows().first().match);
        // Set before the coordinator's factory copies flow by value, so the copy also hands
        // created apps to the library.
        flow.onAppCreated = [&store](const CreatedApp &created) { store.applyCreatedApp(created); };

        // The window: its coordinator and, for the gating, the running release.
        const auto auth = flow.auth;
        // Favourite and watch must not run in this flow; the factory builds report forms through
        // the services.
        ReportFlowCoordinator coordinator(
            [auth] { return auth->account(); }, [](const QString &) { QFAIL("no favourite expected"); },
            [](const QString &) { QFAIL("no watch expected"); },
            [flow](const AppRow &row) { return flow.makeReportViewModel(row); });
        const std::optional<QString> osKey = runningReleaseKey(*m_facts);
        QCOMPARE(osKey, std::optional<QString>(u"macos14"_s));
        // The row is unmatched but has a bundle id, and the release is known, so reporting is
        // allowed.
        QCOMPARE(reportDisabledReason(store.rows().first(), osKey), std::nullopt);

        // Signed out, so the report waits and the sign-in sheet shows, with no target yet.
        coordinator.requestReport(store.rows().first());
        QVERIFY(coordinator.showLoginSheet());
        QVERIFY(!coordinator.reportTarget());

        // The success callback resumes the coordinator, which hides the sheet and opens the
        // waiting report.
        const auto signIn = flow.makeLoginViewModel([&coordinator] { coordinator.resumeAfterLogin(); });
        // The address is typed with surrounding spaces and a newline, and the sign-in still
        // succeeds.
        signIn->setEmail(u" jane@example.com\n"_s);
        signIn->setPassword(password);
        QCoro::waitFor(signIn->submit());
        QCOMPARE(signIn->submitState(), LoginViewModel::SubmitState::idle());
        QCOMPARE(auth->account(), std::optional(jane));
        QVERIFY(!coordinator.showLoginSheet());
        // The sign-in sheet's closing.
        signIn->cancel();
        coordinator.cancelPendingActions();

        // Made by the resume, for the still unmatched row, hence the empty slug.
        ReportViewModel *form = coordinator.reportViewModel();
        QVERIFY(form);
        QCOMPARE(form->slug(), QString());
        // Loads any report this account already left before the form is filled in.
        QCoro::waitFor(form->loadExisting());
        form->setSelectedStatus(CompatibilityStatus::someProblems);
        form->setNote(u"Crashes when exporting"_s);
        QCoro::waitFor(form->submit());
        QCOMPARE(form->submitState(), ReportViewModel::SubmitState::success());
        // Submitting first created the app in the catalog, and the form took the new slug.
        QCOMPARE(form->slug(), u"alpha-tool"_s);

        // The library matched the new record before the report was written.
        QVERIFY(store.rows().first().match);
        QCOMPARE(store.rows().first().match->catalogApp.slug, u"alpha-tool"_s);
        QCOMPARE(store.rows().first().match->confidence, AppMatch::Confidence::bundleId);
        // The catalog record that the creation stored.
        const QJsonObject record = stored(u"v3/apps/alpha-tool"_s).toObject();
        QCOMPARE(record.value(u"developer"_s).toString(), u"Example Tools Ltd"_s);
        QCOMPARE(record.value(u"unique_id"_s).toInteger(), 42);

        // Exactly one report is stored under the new app; its status is kept as display text and
        // its release as the running key.
        const QJsonObject reports = stored(u"v3/apps_meta/alpha-tool/status_reports"_s).toObject();
        QCOMPARE(reports.size(), 1);
        const QJsonObject report = reports.begin()->toObject();
        QCOMPARE(report.value(u"status"_s).toString(), u"Some problems"_s);
        QCOMPARE(report.value(u"note"_s).toString(), u"Crashes when exporting"_s);
        QCOMPARE(report.value(u"user"_s).toString(), u"jane"_s);
        QCOMPARE(report.value(u"platform"_s).toString(), u"osx"_s);
        QCOMPARE(report.value(u"platformVersion"_s).toString(), u"macos14"_s);
        QCOMPARE(report.value(u"appVersion"_s).toString(), u"1.0"_s);
        QCOMPARE(report.value(u"via"_s).toString(), u"macapp:2.3"_s);
        QCOMPARE(stored(u"analytics/vedivo-deduze/reports/total"_s).toInteger(), 1);
        // The sign-in count is written in the background, so it may land after the report; hence
        // the retrying comparison.
        QTRY_COMPARE(stored(u"analytics/vedivo-deduze/signins/total"_s).toInteger(), 1);

        // Closing the sheet raises the token once.
        coordinator.reportSheetDidClose();
        QCOMPARE(coordinator.reportsRefreshToken(), 1);

        // A new sheet on the now matched row edits the report just written.
        QCOMPARE(reportDisabledReason(store.rows().first(), osKey), std::nullopt);
        // Still signed in, so the form opens at once on the now matched row.
        coordinator.requestReport(store.rows().first());
        ReportViewModel *again = coordinator.reportViewModel();
        QVERIFY(again);
        QCOMPARE(again->slug(), u"alpha-tool"_s);
        QCoro::waitFor(again->loadExisting());
        // The form edits the report written above instead of starting a new one.
        QVERIFY(again->isEditingExisting());
        QCOMPARE(again->selectedStatus(), std::optional(CompatibilityStatus::someProblems));
        QCOMPARE(again->note(), u"Crashes when exporting"_s);
    }
};

QTEST_GUILESS_MAIN(ReportFlowServicesTest)
#include "tst_ReportFlowServices.moc"
