/*
 * Tests the report sheet end to end. Each test builds a LocalReportFlow over the backend process
 * started once in initTestCase, opens a SheetWindow for the Alpha Tool row and drives the sheet's
 * widgets with QTest clicks and keys. The database is either a FakeFirebaseDatabaseClient seeded
 * with a JSON tree, whose updates can be made to fail and whose reads can be held, or the live
 * local database, whose contents are read back with local.stored. The tests cover prefill from an
 * earlier report, a first report that creates the catalog record, a refused write, and where the
 * focus goes after a failure.
 */
#include "Backend/AuthService.h"
#include "FakeFirebaseDatabaseClient.h"
#include "InstalledAppFixture.h"
#include "LocalBackendProcess.h"
#include "LocalReportFlow.h"
#include "SheetWindow.h"
#include "SmallScreen.h"
#include "ViewModelPrinters.h"
#include "ViewModels/ReportViewModel.h"
#include "Views/Common/Palette.h"
#include "Views/Detail/MessageText.h"
#include "Views/Detail/ProgressButton.h"
#include "Views/Detail/ReportSheet.h"
#include "Views/Detail/StatusPicker.h"
#include "Views/Detail/SymbolBadge.h"
#include "Views/Detail/ToneLabel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <algorithm>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

// The installed application every test reports on; the summary and note texts checked below start
// from its name.
InstalledApp alphaTool()
{
    return installedApp(u"Alpha Tool"_s, u"com.example.alphatool"_s);
}

// Builds a list row for the app; a non-empty slug adds a catalog match with bundle-id confidence.
AppRow rowOf(const InstalledApp &app, const QString &slug)
{
    AppRow row;
    row.installed = app;
    // An empty slug leaves the match unset, which the first-report test uses for an application
    // the catalog lacks.
    if (!slug.isEmpty()) {
        AppMatch match;
        match.catalogApp.slug = slug;
        match.confidence = AppMatch::Confidence::bundleId;
        row.match = match;
    }
    return row;
}

// jane's records and catalog, with one report of hers on Alpha Tool 1.0 for `release`.
QJsonObject treeWithEarlierReport(const QString &release)
{
    // Starts from the shared seeded tree and adds one report at
    // v3/status_reports_by_user/jane/alpha-tool/r1.
    QJsonObject tree = LocalReportFlow::databaseTree();
    // Only platformVersion varies; the data rows pass macos15, so the report matches the running
    // release only when the Mac runs major 15.
    const QJsonObject report{{u"platform"_s, u"osx"_s},         {u"platformVersion"_s, release},
                             {u"appVersion"_s, u"1.0"_s},       {u"user"_s, u"jane"_s},
                             {u"status"_s, u"Some problems"_s}, {u"note"_s, u"Crashes when exporting"_s}};
    // QJsonObject::value returns a copy, so the edited v3 object must be inserted back into the
    // tree, or the new report would be lost.
    QJsonObject v3 = tree.value(u"v3"_s).toObject();
    v3.insert(u"status_reports_by_user"_s,
              QJsonObject{{u"jane"_s, QJsonObject{{u"alpha-tool"_s, QJsonObject{{u"r1"_s, report}}}}}});
    tree.insert(u"v3"_s, v3);
    return tree;
}

// A window of jane's, signed in, whose report sheet for Alpha Tool is up.
std::unique_ptr<SheetWindow> reportingWindow(LocalReportFlow &local,
                                             std::shared_ptr<FirebaseDatabaseClient> database)
{
    // setAccount makes jane the current user without a sign-in round trip, so requestReport opens
    // the report sheet directly instead of a sign-in sheet.
    const ReportFlowServices services = local.services(std::move(database));
    services.auth->setAccount(LocalReportFlow::jane());
    auto window = std::make_unique<SheetWindow>(SheetWindow::flowOf(services));
    // The request is made only if the window shows; callers then QVERIFY the sheet, so a failed
    // show surfaces as a null sheet.
    if (window->show())
        window->coordinator.requestReport(rowOf(alphaTool(), u"alpha-tool"_s));
    return window;
}

// True when the picker's segment for the given status is the checked one.
bool checked(const ReportSheet &sheet, CompatibilityStatus status)
{
    return sheet.statusPicker()->segment(status)->isChecked();
}

} // namespace

class TestReportSheet : public QObject
{
    Q_OBJECT

    std::unique_ptr<LocalBackendProcess> m_backend;

private Q_SLOTS:
    // One backend process serves the whole run; each test builds its own LocalReportFlow over it.
    void initTestCase()
    {
        m_backend = LocalReportFlow::startBackend();
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));
    }

    // qWait(0) runs queued events, and DeferredDelete events are then sent explicitly so that
    // sheets and forms released with deleteLater are destroyed before the next test starts.
    void cleanup()
    {
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void prefillFromAnEarlierReport_data()
    {
        QTest::addColumn<std::optional<int>>("runningMajor");
        QTest::addColumn<QString>("reportedRelease");
        QTest::addColumn<QString>("releaseName");
        QTest::addColumn<bool>("prefilled");

        // With a running major of 15 the macos15 report applies, so the form is prefilled and the
        // pill names Sequoia; with 14 it does not, and the pill names Sonoma.
        QTest::newRow("earlier report on the running release")
            << std::optional(15) << u"macos15"_s << u"Sequoia"_s << true;
        QTest::newRow("earlier report on another release")
            << std::optional(14) << u"macos15"_s << u"Sonoma"_s << false;
    }

    // The sheet is for the release the Mac runs: it says so, and takes the user's earlier report
    // on that release, and only that one, into the form.
    void prefillFromAnEarlierReport()
    {
        QFETCH(std::optional<int>, runningMajor);
        QFETCH(QString, reportedRelease);
        QFETCH(QString, releaseName);
        QFETCH(bool, prefilled);

        LocalReportFlow local(*m_backend);
        // Set before the window is built so that the sheet opens for this release.
        local.facts->macOSMajor = runningMajor;
        const auto window = reportingWindow(
            local, std::make_shared<FakeFirebaseDatabaseClient>(treeWithEarlierReport(reportedRelease)));
        ReportSheet *sheet = window->presenter->reportSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->releasePill()->text(), u"Reporting for: macOS "_s + releaseName + u" (this Mac)"_s);
        // The row has a catalog slug, so the first-report note stays hidden.
        QVERIFY(sheet->firstReportNote()->isHidden());
        // Lets the earlier-report fetch start; QTRY below waits for its result, which may arrive
        // later.
        QTest::qWait(0);

        if (prefilled) {
            // The label becomes Update when an earlier report has been loaded and stays Submit
            // otherwise.
            QTRY_COMPARE(sheet->submitButton()->text(), u"Update"_s);
            QVERIFY(checked(*sheet, CompatibilityStatus::someProblems));
            QCOMPARE(sheet->noteEditor()->toPlainText(), u"Crashes when exporting"_s);
            // The summary joins app name, version, the status phrase and the release name, for
            // example "Alpha Tool 1.0 has some problems on macOS Sequoia."
            QCOMPARE(sheet->summaryLine()->text(),
                     u"Alpha Tool 1.0 has some problems on macOS "_s + releaseName + u"."_s);
        } else {
            QCOMPARE(sheet->submitButton()->text(), u"Submit"_s);
            QVERIFY(checked(*sheet, CompatibilityStatus::worksFine));
            QVERIFY(sheet->noteEditor()->toPlainText().isEmpty());
            QCOMPARE(sheet->summaryLine()->text(),
                     u"Alpha Tool 1.0 works fine on macOS "_s + releaseName + u"."_s);
        }
        QVERIFY(sheet->summaryLine()->isVisible());
        QVERIFY(sheet->submitButton()->isEnabled());
    }

    // Against the local backend, a report on an application the catalog lacks: the sheet says
    // it is the first report, the submission adds the application to the catalog before it
    // writes the report under the new record, shows its success and closes a second later.
    void reportOnAnApplicationTheCatalogLacks()
    {
        LocalReportFlow local(*m_backend);
        // The live database is used so that the record creation and the report write land in the
        // backend and can be read back.
        ReportFlowServices services = local.services(local.liveDatabase());
        const QString reportsPath = u"v3/apps_meta/alpha-tool/status_reports"_s;
        QList<QJsonValue> reportsWhenCreated;
        QStringList createdSlugs;
        // Records each created slug and takes a snapshot of the reports path at that moment; a
        // Null snapshot shows the record existed before any report was written.
        services.onAppCreated = [&](const CreatedApp &created) {
            createdSlugs.append(created.slug);
            reportsWhenCreated.append(local.stored(reportsPath));
        };
        // A real sign-in against the local backend, waited for synchronously.
        QCoro::waitFor(
            services.auth->signIn(LocalReportFlow::email.toString(), LocalReportFlow::password.toString()));
        QCOMPARE(services.auth->account(), std::optional(LocalReportFlow::jane()));
        SheetWindow window(SheetWindow::flowOf(services));
        QVERIFY(window.show());

        window.coordinator.requestReport(rowOf(alphaTool(), QString()));
        ReportSheet *sheet = window.presenter->reportSheet();
        QVERIFY(sheet);
        QVERIFY(sheet->firstReportNote()->isVisible());
        QCOMPARE(sheet->firstReportNote()->text(),
                 u"You’re the first to report Alpha Tool — submitting adds it to the Quillmarten catalog."_s);

        QTest::mouseClick(sheet->statusPicker()->segment(CompatibilityStatus::doesntWork), Qt::LeftButton);
        QTest::keyClicks(sheet->noteEditor(), u"Quits at launch"_s);
        // The summary follows the picker at once; this flow reports for Sonoma, which is stored
        // below as macos14.
        QCOMPARE(sheet->summaryLine()->text(), u"Alpha Tool 1.0 doesn't work on macOS Sonoma."_s);
        QTest::mouseClick(sheet->submitButton(), Qt::LeftButton);
        // While sending, only Submit is busy and disabled; the picker, the note and Cancel stay
        // enabled.
        QVERIFY(sheet->submitButton()->isBusy());
        QVERIFY(!sheet->submitButton()->isEnabled());
        QVERIFY(sheet->statusPicker()->isEnabled());
        QVERIFY(sheet->noteEditor()->isEnabled());
        QVERIFY(sheet->cancelButton()->isEnabled());

        QTRY_VERIFY(sheet->successOverlay()->isVisible());
        // The success overlay covers the whole sheet.
        QCOMPARE(sheet->successOverlay()->geometry(), sheet->rect());
        const QList<QLabel *> overlayTexts = sheet->successOverlay()->findChildren<QLabel *>();
        QVERIFY(std::any_of(overlayTexts.begin(), overlayTexts.end(), [](const QLabel *label) {
            return label->text() == u"Report submitted"_s && label->isVisible();
        }));
        QCOMPARE(createdSlugs, QStringList{u"alpha-tool"_s});
        // One creation was seen, and at that moment the reports path was still empty.
        QCOMPARE(reportsWhenCreated, QList<QJsonValue>{QJsonValue(QJsonValue::Null)});
        const QJsonObject record = local.stored(u"v3/apps/alpha-tool"_s).toObject();
        QCOMPARE(record.value(u"developer"_s).toString(), u"Example Tools Ltd"_s);
        QCOMPARE(record.value(u"unique_id"_s).toInteger(), 42);
        const QJsonObject reports = local.stored(reportsPath).toObject();
        QCOMPARE(reports.size(), 1);
        const QJsonObject report = reports.begin()->toObject();
        QCOMPARE(report.value(u"status"_s).toString(), u"Doesn't work"_s);
        QCOMPARE(report.value(u"note"_s).toString(), u"Quits at launch"_s);
        QCOMPARE(report.value(u"platformVersion"_s).toString(), u"macos14"_s);

        // The sheet stays up for its second, then closes by itself.
        QCOMPARE(window.sleeper->requested, QList<std::chrono::milliseconds>{ReportSheet::closeDelay});
        QVERIFY(window.presenter->reportSheet());
        QTRY_COMPARE(window.sleeper->pendingCount(), 1);
        window.sleeper->completeNext();
        // Closing after the wait removes the sheet and raises the refresh token from 0 to 1.
        QTRY_VERIFY(!window.presenter->sheet());
        QCOMPARE(window.coordinator.reportsRefreshToken(), 1);
    }

    void failureKeepsTheSheetOpen_data()
    {
        QTest::addColumn<QString>("message");

        QTest::newRow("two lines")
            << u"You don't have permission to write this report. Sign out and in again, "
               u"then try once more."_s;
        QString refusal;
        // Repeats the sentence until the message reaches at least 3,000 characters.
        while (refusal.size() < 3000)
            refusal += u"The database refused the write because the rules of this path do not allow it. "_s;
        QTest::newRow("3,000 characters") << refusal;
    }

    // A refused write shows the database's message above the buttons; the sheet stays open with
    // the status and the note, and the next attempt clears the message. However long the message,
    // the sheet fits on a screen 900 pixels high with every control in it.
    void failureKeepsTheSheetOpen()
    {
        QFETCH(QString, message);

        LocalReportFlow local(*m_backend);
        // A fake database is used so that the write can be made to fail.
        const auto database = std::make_shared<FakeFirebaseDatabaseClient>(LocalReportFlow::databaseTree());
        const auto window = reportingWindow(local, database);
        ReportSheet *sheet = window->presenter->reportSheet();
        QVERIFY(sheet);
        QTest::mouseClick(sheet->statusPicker()->segment(CompatibilityStatus::someProblems), Qt::LeftButton);
        QTest::keyClicks(sheet->noteEditor(), u"Slow to open"_s);

        // Set after the form is filled, so the submission below fails with this code, message and
        // status 401.
        database->updateFailure = DatabaseError(u"database.permissionDenied"_s, message, 401);
        // Return from the picker reaches Submit, the sheet's default button.
        QTest::keyClick(sheet->statusPicker()->segment(CompatibilityStatus::someProblems), Qt::Key_Return);
        QTRY_VERIFY(sheet->errorLine()->isVisible());
        QCOMPARE(sheet->errorLine()->text(), message);
        // The error line is drawn in the palette's red tint.
        QCOMPARE(sheet->errorLine()->palette().color(QPalette::Text), Palette::tint(Palette::Tint::red));
        // The message wraps over more than two lines rather than widening the sheet past
        // sheetWidth.
        QVERIFY(sheet->errorLine()->height() > 2 * sheet->errorLine()->fontMetrics().height());
        QVERIFY(sheet->errorLine()->geometry().right() < ReportSheet::sheetWidth);
        // controlsOutside returns the names of the listed controls lying outside the window, which
        // are printed on failure.
        QVERIFY2(sheet->window()->height() <= SmallScreen::sheetHeight,
                 qPrintable(u"%1 pixels high"_s.arg(sheet->window()->height())));
        const QStringList outside = SmallScreen::controlsOutside(
            *sheet->window(), {sheet->statusPicker(), sheet->noteEditor(), sheet->errorLine(),
                               sheet->cancelButton(), sheet->submitButton()});
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(u", "_s)));
        QVERIFY(window->presenter->reportSheet());
        QVERIFY(sheet->successOverlay()->isHidden());
        QVERIFY(checked(*sheet, CompatibilityStatus::someProblems));
        QCOMPARE(sheet->noteEditor()->toPlainText(), u"Slow to open"_s);
        QVERIFY(sheet->submitButton()->isEnabled());
        QVERIFY(!sheet->submitButton()->isBusy());
        // No close delay is asked for after a failure.
        QVERIFY(window->sleeper->requested.isEmpty());

        // Editing the note alone leaves the error shown; only the next submission clears it.
        QTest::keyClicks(sheet->noteEditor(), u"!"_s);
        QVERIFY(sheet->errorLine()->isVisible());
        database->updateFailure.reset();
        // Held reads keep the retry pending, so the cleared error can be checked before the
        // submission finishes; releaseReads lets it complete.
        database->holdReads = true;
        QTest::mouseClick(sheet->submitButton(), Qt::LeftButton);
        QVERIFY(sheet->errorLine()->isHidden());
        database->releaseReads();
        QTRY_VERIFY(sheet->successOverlay()->isVisible());
        // The token is still 0 because the sheet has not closed yet; it rises only on close.
        QCOMPARE(window->coordinator.reportsRefreshToken(), 0);
    }

    void failureGivesTheFocusBack_data()
    {
        QTest::addColumn<bool>("noteTakenUp"); // the user goes on to the note while the report is sent
        QTest::addColumn<QString>("focused");

        QTest::newRow("Submit pressed with Space") << false << u"submit"_s;
        QTest::newRow("the note taken up meanwhile") << true << u"note"_s;
    }

    // Submit is off while the report is sent, which takes the focus from it; a failure gives it
    // back, so that Space sends the report again, unless the user has put the focus elsewhere.
    void failureGivesTheFocusBack()
    {
        QFETCH(bool, noteTakenUp);
        QFETCH(QString, focused);

        LocalReportFlow local(*m_backend);
        const auto database = std::make_shared<FakeFirebaseDatabaseClient>(LocalReportFlow::databaseTree());
        const auto window = reportingWindow(local, database);
        ReportSheet *sheet = window->presenter->reportSheet();
        QVERIFY(sheet);
        // Focus checks need the sheet's window to be active, and QTRY waits until the window
        // system makes it so.
        sheet->window()->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), sheet->window());
        sheet->submitButton()->setFocus(Qt::TabFocusReason);
        QVERIFY(sheet->submitButton()->hasFocus());
        database->updateFailure =
            DatabaseError(u"database.permissionDenied"_s, u"You don't have permission."_s, 401);
        // Held reads keep the submission pending, so the busy state and the lost focus can be
        // observed.
        database->holdReads = true;
        QTest::keyClick(sheet->submitButton(), Qt::Key_Space);
        QVERIFY(sheet->submitButton()->isBusy());
        // A disabled Submit button loses the keyboard focus.
        QVERIFY(!sheet->submitButton()->hasFocus());
        if (noteTakenUp)
            sheet->noteEditor()->setFocus(Qt::MouseFocusReason);

        database->releaseReads();
        QTRY_VERIFY(sheet->errorLine()->isVisible());
        // The widget expected to hold the focus after the failure, chosen by the data row.
        QWidget *expected = focused == u"note" ? static_cast<QWidget *>(sheet->noteEditor())
                                               : static_cast<QWidget *>(sheet->submitButton());
        QCOMPARE(QApplication::focusWidget(), expected);
        if (!noteTakenUp) {
            database->updateFailure.reset();
            // Space on the refocused Submit sends the report again, which now succeeds.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            QTRY_VERIFY(sheet->successOverlay()->isVisible());
        }
    }
};

// QTEST_MAIN creates the QApplication that the widget tests need and runs every private slot as a
// test.
QTEST_MAIN(TestReportSheet)
#include "tst_ReportSheet.moc"
