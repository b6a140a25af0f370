/*
 * Checks how a detail pane built by appDetailInputs reaches the window's services. The favourite,
 * watch and report buttons go through the window's ReportFlowCoordinator, and the user's reports
 * come from the report service. A pane in a window also formats values as the table does. Window
 * bundles a coordinator whose callbacks record their work with a fake workspace and fake system
 * facts. CannedReports stands in for the report service and notes each query. The last test builds
 * inputs with no services and checks that its callbacks can be called and its loads finish with
 * nothing.
 */
#include "Backend/ReportService.h"
#include "DetailRowFixture.h"
#include "DetailTestEnvironment.h"
#include "FakeFirebaseDatabaseClient.h"
#include "FakeSystemFacts.h"
#include "FakeWorkspace.h"
#include "TaskResult.h"
#include "ViewModels/ByteCountFormatter.h"
#include "ViewModels/ReportFlowCoordinator.h"
#include "ViewModels/UpdateStatusText.h"
#include "Views/Detail/AppDetailServices.h"
#include "Views/Detail/DetailHeaderView.h"
#include "Views/Detail/DetailRow.h"
#include "Views/Detail/GeneralSection.h"
#include "Views/Detail/YourReportsSection.h"

#include <QPushButton>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

// The signed-in user. The second field is what the report service is asked with, as "sketchy jane"
// shows.
const UserAccount jane{u"u1"_s, u"jane"_s};

// The user's reports as the report service gives them, with what it was asked.
class CannedReports : public ReportService
{
public:
    CannedReports()
        : ReportService(std::make_shared<FakeFirebaseDatabaseClient>())
    {}

    // Handed back by each call; set before the pane asks.
    QList<UserReport> reports;
    // Each query, as the slug and the user joined by a space.
    QStringList asked;

    // Notes the query, then finishes at once with the canned list.
    QCoro::Task<QList<UserReport>> userReports(QString slug, QString user) override
    {
        asked.append(slug + u' ' + user);
        QList<UserReport> given = reports;
        co_return given;
    }
};

// A window's coordinator whose favourite and watch work is written down.
struct Window
{
    // On Sonoma, where reporting is open.
    FakeSystemFacts machine;
    // Empty means signed out. The coordinator reads this through its first callback each time, so
    // a test can set it after construction.
    std::optional<UserAccount> account;
    QStringList toggled;
    // The favourite and watch callbacks record the slug. The last callback makes no report form,
    // so a report request cannot open one.
    ReportFlowCoordinator coordinator{[this] { return account; },
                                      [this](const QString &slug) { toggled.append(u"favourite "_s + slug); },
                                      [this](const QString &slug) { toggled.append(u"watch "_s + slug); },
                                      [](const AppRow &) { return std::unique_ptr<ReportViewModel>(); }};
    FakeWorkspace workspace;

    // The coordinator and the workspace are live; the two middle services are null.
    AppDetailServices services() { return {&coordinator, nullptr, nullptr, &workspace}; }
    // The program's own formatters, on this machine.
    DetailEnvironment environment()
    {
        DetailEnvironment environment;
        environment.workspace = &workspace;
        environment.systemFacts = &machine;
        return environment;
    }
};

} // namespace

class TestAppDetailServices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(DetailTestEnvironment::installWebsite()); }

    // Columns: signed in or not, which control to press, what it must record, whether sign-in is
    // asked, and the refresh counter afterwards.
    void thePanesRequestsGoToTheWindowsCoordinator_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QStringList>("toggled");
        QTest::addColumn<bool>("signInAsked");
        QTest::addColumn<qint64>("refreshToken");

        // Signed in, the heart toggles the sketchy row's favourite and asks for no sign-in.
        QTest::newRow("heart, signed in")
            << true << u"heart"_s << QStringList{u"favourite sketchy"_s} << false << qint64(0);
        QTest::newRow("eye, signed in")
            << true << u"eye"_s << QStringList{u"watch sketchy"_s} << false << qint64(0);
        // Signed out, each control asks for sign-in and toggles nothing.
        QTest::newRow("heart, signed out") << false << u"heart"_s << QStringList() << true << qint64(0);
        QTest::newRow("eye, signed out") << false << u"eye"_s << QStringList() << true << qint64(0);
        QTest::newRow("report, signed out") << false << u"report"_s << QStringList() << true << qint64(0);
        // No form can be made here: the coordinator counts it as a sheet closed at once.
        QTest::newRow("report, signed in") << true << u"report"_s << QStringList() << false << qint64(1);
    }

    void thePanesRequestsGoToTheWindowsCoordinator()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, control);
        QFETCH(QStringList, toggled);
        QFETCH(bool, signInAsked);
        QFETCH(qint64, refreshToken);

        Window window;
        // std::optional(jane) deduces optional<UserAccount>, so both arms of the conditional share
        // a type.
        window.account = signedIn ? std::optional(jane) : std::nullopt;
        AppDetailView pane(appDetailInputs(sketchyRow(), u"macos14"_s, window.account,
                                           AppDetailContext::inspector, window.services()),
                           window.environment());
        // Clicks the control, taking the same path as a user's press.
        if (control == u"heart")
            pane.header()->favouriteButton()->click();
        else if (control == u"eye")
            pane.header()->watchButton()->click();
        else
            pane.reportButton()->click();

        QCOMPARE(window.toggled, toggled);
        QCOMPARE(window.coordinator.showLoginSheet(), signInAsked);
        QCOMPARE(window.coordinator.reportsRefreshToken(), refreshToken);
        // The next inputs carry the coordinator's counter, so the user's reports load again.
        const AppDetailView::Inputs next = appDetailInputs(sketchyRow(), u"macos14"_s, window.account,
                                                           AppDetailContext::inspector, window.services());
        // Inputs built after the click carry the coordinator's counter: 1 after a report was
        // counted, otherwise 0.
        QCOMPARE(next.reportsRefreshToken, refreshToken);
    }

    void theUsersReportsComeFromTheReportService()
    {
        Window window;
        // One works-fine report on macos14 for version 2.1.
        auto reports = std::make_shared<CannedReports>();
        reports->reports = {UserReport{u"r1"_s, u"macos14"_s, CompatibilityStatus::worksFine, u"2.1"_s, {}}};
        AppDetailServices services = window.services();
        // Set before the pane is built, so the pane's first load of the user's reports reaches it.
        services.reports = reports;

        AppDetailView pane(
            appDetailInputs(sketchyRow(), u"macos14"_s, jane, AppDetailContext::window, services));
        // The load runs as a coroutine, so the section fills later and QTRY waits for it.
        QTRY_COMPARE(pane.yourReportsSection()->reports(), reports->reports);
        // Asked exactly once, with the row's slug and the user's name.
        QCOMPARE(reports->asked, QStringList{u"sketchy jane"_s});
    }

    void aPaneOfAWindowFormatsAsTheTable()
    {
        Window window;
        AppRow row = sketchyRow();
        // A size of 123,456,789 bytes and no update information, so the section shows a byte count
        // and the unknown-update text.
        row.info = AppInfo{123'456'789, AppFramework::appKit, std::nullopt, std::nullopt};
        AppDetailView pane(
            appDetailInputs(row, u"macos14"_s, jane, AppDetailContext::window, window.services()));
        QStringList values;
        // Collects the value of every DetailRow in the general section.
        for (const DetailRow *shown : pane.generalSection()->findChildren<DetailRow *>())
            values.append(shown->value());
        // Both values must match what the table's own formatters produce for the same data.
        QVERIFY2(values.contains(byteCountFormatter().string(123'456'789)), qPrintable(values.join(u" | ")));
        QVERIFY(values.contains(updateStatusText(UpdateAvailability::unknown(), std::nullopt)));
    }

    // With no services, the inputs stay idle: not favourite, not watching, counter 0.
    void missingServicesLeaveThePaneIdle()
    {
        const AppDetailView::Inputs inputs =
            appDetailInputs(sketchyRow(), u"macos14"_s, jane, AppDetailContext::inspector, {});
        QVERIFY(!inputs.isFavourite && !inputs.isWatching);
        QCOMPARE(inputs.reportsRefreshToken, 0);
        inputs.onToggleFavourite(sketchyRow());
        inputs.onReport(sketchyRow());
        // runTask drives the task to its end. Loading storage succeeds but yields no breakdown.
        const TaskResult<std::optional<StorageBreakdown>> storage = runTask(inputs.loadStorage(sketchyRow()));
        QVERIFY(storage.succeeded() && !*storage.value);
        // The user's reports come back as an empty list, not as no value.
        QCOMPARE(runTask(inputs.loadUserReports(u"sketchy"_s, u"jane"_s)).value,
                 std::optional(QList<UserReport>()));
    }
};

QTEST_MAIN(TestAppDetailServices)
#include "tst_AppDetailServices.moc"
