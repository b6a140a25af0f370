/*
 * Tests for ReportViewModel, run against a fake Backend whose operations each log a line to one
 * shared event list and then wait until the test answers them through PendingCalls. Each test
 * builds a form with Backend::make and starts loadExisting or submit as a task with startTask. It
 * then answers the waiting calls by index with succeed or failWith, waits for the task's flag, and
 * compares the event order, submit state, slug and fields. Call indices count up across the whole
 * test, so a retry's second write is answered at index 1, not 0.
 */
#include "Backend/AppCreationError.h"
#include "Backend/DatabaseError.h"
#include "InstalledAppFixture.h"
#include "PendingCalls.h"
#include "TaskResult.h"
#include "ViewModelPrinters.h"
#include "ViewModels/ReportViewModel.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

using State = ReportViewModel::SubmitState;
using Status = CompatibilityStatus;
using OptionalStatus = std::optional<CompatibilityStatus>;

// QTest::addColumn and QFETCH need these types registered as metatypes, because the data-driven
// tests below put them in columns.
Q_DECLARE_METATYPE(std::exception_ptr)
Q_DECLARE_METATYPE(Quillmarten::CreatedApp)
Q_DECLARE_METATYPE(std::optional<Quillmarten::ExistingReport>)

namespace {

// The message the form shows for an error that is neither an AppCreationError nor a DatabaseError,
// as in the untyped runtime_error row.
const QString generic = u"Something went wrong. Please try again."_s;
// Taken from the error class itself, so the expected text follows its wording; the form also shows
// it when the subject has no installed application at all.
const QString missingBundleIdText = AppCreationError(AppCreationError::Kind::missingBundleId).message();

InstalledApp alphaApp()
{
    return installedApp(u"Alpha"_s, u"com.example.alpha"_s, u"1.2"_s);
}

// Builds a subject with the fields name, version, "Sonoma", "macos14", slug, "jane" and the
// installed app. An empty slug stands for an app missing from the catalog, so submit creates it
// before writing.
ReportViewModel::Subject subject(const QString &slug = u"alpha"_s)
{
    return {u"Alpha"_s, u"1.2"_s, u"Sonoma"_s, u"macos14"_s, slug, u"jane"_s, alphaApp()};
}

// The catalog record a successful creation hands back in CreatedApp.
CatalogApp record(const QString &slug)
{
    CatalogApp app;
    app.slug = slug;
    app.name = u"Alpha"_s;
    app.bundleIdOsx = QStringList{u"com.example.alpha"_s};
    return app;
}

// A DatabaseError with status 401; the form shows only its message, "Permission denied", with no
// kind or status added.
std::exception_ptr databaseFailure()
{
    return std::make_exception_ptr(
        DatabaseError(u"database.permissionDenied"_s, u"Permission denied"_s, 401));
}

// Formats a write as one event line, for example "write alpha-2 Some problems note=none", or
// note="..." in quotes when a note is set.
QString describe(const StatusReport &report, const QString &slug)
{
    return u"write "_s + slug + u' ' + rawValue(report.status) + u" note="_s +
           (report.note ? u'"' + *report.note + u'"' : u"none"_s);
}

// The form's outside operations, each waiting for the test's answer, with every call and
// callback in one list of events.
struct Backend
{
    // Every outside call and callback in the order it happened, so tests can check the sequence
    // across creation, merge, write and count.
    QStringList events;
    // Each writes call resolves to a bool, and its arguments keep the report and slug for later
    // checks.
    PendingCalls<bool, QPair<StatusReport, QString>> writes;
    PendingCalls<std::optional<ExistingReport>, QPair<QString, DedupKey>> lookups;
    PendingCalls<CreatedApp, QPair<InstalledApp, QString>> creations;
    // The form's submit state at each onSubmitted call, used to prove that counting happens only
    // after success is shown.
    QList<State> statesWhenCounted;
    // A QPointer, so it goes null once the form is destroyed, and count then records a default
    // State instead of touching a dead object.
    QPointer<ReportViewModel> form;

    // Wraps a PendingCalls call in a coroutine, so the test decides when, and with what value or
    // exception, the operation finishes.
    template<typename T, typename Argument>
    static QCoro::Task<T> answer(PendingCalls<T, Argument> *calls, Argument argument)
    {
        co_return co_await calls->call(std::move(argument));
    }

    // Waits for the test's answer to a write and drops the bool, because submitReport returns a
    // Task<void>; a failWith exception still reaches the form.
    static QCoro::Task<void> write(Backend *backend, QPair<StatusReport, QString> argument)
    {
        co_await answer(&backend->writes, std::move(argument));
    }

    // Finishes at once; it only logs the count and takes a snapshot of the submit state.
    static QCoro::Task<void> count(Backend *backend)
    {
        backend->events.append(u"count"_s);
        backend->statesWhenCounted.append(backend->form ? backend->form->submitState() : State());
        co_return;
    }

    ReportViewModel::Operations operations()
    {
        ReportViewModel::Operations operations;
        // The event is logged before the call waits, so it shows up as soon as the form issues the
        // write, even while the answer is still pending.
        operations.submitReport = [this](StatusReport report, QString slug) {
            events.append(describe(report, slug));
            return write(this, qMakePair(report, slug));
        };
        operations.fetchExisting = [this](QString slug, DedupKey key) {
            events.append(u"fetch "_s + slug);
            return answer(&lookups, qMakePair(slug, key));
        };
        operations.createApp = [this](InstalledApp app, QString username) {
            events.append(u"create "_s + app.name + u" by "_s + username);
            return answer(&creations, qMakePair(app, username));
        };
        // A plain callback, not a task; it logs "merge" whether or not the created app came with a
        // record.
        operations.onAppCreated = [this](const CreatedApp &created) {
            events.append(u"merge "_s + created.slug);
        };
        // The form runs this last in a successful submission; failed submissions never reach it.
        operations.onSubmitted = [this] { return count(this); };
        return operations;
    }

    // Stores a raw pointer for count to inspect, while the caller owns the form; resetting the
    // unique_ptr clears that pointer.
    std::unique_ptr<ReportViewModel> make(ReportViewModel::Subject subject)
    {
        auto viewModel = std::make_unique<ReportViewModel>(std::move(subject), operations());
        form = viewModel.get();
        return viewModel;
    }
};

} // namespace

class ReportViewModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A new form defaults to works fine with an empty note, is idle, edits nothing, and already
    // offers a success text.
    void freshForm()
    {
        Backend backend;
        const auto form = backend.make(subject());
        QCOMPARE(form->selectedStatus(), OptionalStatus(Status::worksFine));
        QCOMPARE(form->note(), QString());
        QCOMPARE(form->submitState(), State::idle());
        QVERIFY(!form->isEditingExisting());
        QCOMPARE(form->successText(), std::optional<QString>(u"Alpha 1.2 works fine on macOS Sonoma."_s));
    }

    // The success text joins name, version, status words and "macOS" plus the OS name. With no
    // status picked there is no text.
    void successText_data()
    {
        QTest::addColumn<OptionalStatus>("status");
        QTest::addColumn<QString>("version");
        QTest::addColumn<std::optional<QString>>("expected");

        QTest::newRow("no status") << OptionalStatus() << u"1.2"_s << std::optional<QString>();
        QTest::newRow("some problems")
            << OptionalStatus(Status::someProblems) << u"1.2"_s
            << std::optional<QString>(u"Alpha 1.2 has some problems on macOS Sonoma."_s);
        QTest::newRow("doesn't work, plain apostrophe")
            << OptionalStatus(Status::doesntWork) << u"1.2"_s
            << std::optional<QString>(u"Alpha 1.2 doesn't work on macOS Sonoma."_s);
        // The text is built from a fixed pattern, so an empty version leaves two spaces between
        // name and status.
        QTest::newRow("no version keeps both spaces")
            << OptionalStatus(Status::worksFine) << QString()
            << std::optional<QString>(u"Alpha  works fine on macOS Sonoma."_s);
    }

    void successText()
    {
        QFETCH(OptionalStatus, status);
        QFETCH(QString, version);
        QFETCH(std::optional<QString>, expected);

        Backend backend;
        auto details = subject();
        details.appVersion = version;
        const auto form = backend.make(details);
        form->setSelectedStatus(status);
        QCOMPARE(form->successText(), expected);
    }

    // Submitting with no status picked neither changes state nor calls any operation.
    void submitWithoutStatusDoesNothing()
    {
        Backend backend;
        const auto form = backend.make(subject());
        form->setSelectedStatus(std::nullopt);
        QSignalSpy states(form.get(), &ReportViewModel::submitStateChanged);
        QCoro::waitFor(form->submit());
        QCOMPARE(states.count(), 0);
        QVERIFY(backend.events.isEmpty());
    }

    // Each row gives the lookup's answer or failure, then the status, note and editing flag the
    // form must show afterwards.
    void prefill_data()
    {
        QTest::addColumn<std::optional<ExistingReport>>("earlier");
        QTest::addColumn<std::exception_ptr>("failure");
        QTest::addColumn<OptionalStatus>("status");
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("editing");

        QTest::newRow("earlier report with a note")
            << std::optional(ExistingReport{Status::doesntWork, u"Crashes on launch"_s})
            << std::exception_ptr() << OptionalStatus(Status::doesntWork) << u"Crashes on launch"_s << true;
        QTest::newRow("earlier report without a note")
            << std::optional(ExistingReport{Status::someProblems, std::nullopt}) << std::exception_ptr()
            << OptionalStatus(Status::someProblems) << QString() << true;
        QTest::newRow("no earlier report") << std::optional<ExistingReport>() << std::exception_ptr()
                                           << OptionalStatus(Status::worksFine) << QString() << false;
        // A failed lookup changes nothing the user can see: the defaults stay, no error state is
        // set, and the form stays idle.
        QTest::newRow("failed lookup is silent") << std::optional<ExistingReport>() << databaseFailure()
                                                 << OptionalStatus(Status::worksFine) << QString() << false;
    }

    void prefill()
    {
        QFETCH(std::optional<ExistingReport>, earlier);
        QFETCH(std::exception_ptr, failure);
        QFETCH(OptionalStatus, status);
        QFETCH(QString, note);
        QFETCH(bool, editing);

        Backend backend;
        const auto form = backend.make(subject());
        // loadExisting waits on the lookup, so the flag stays false until the test answers index
        // 0.
        const auto finished = startTask(form->loadExisting());
        // The dedup key holds "osx", the OS value "macos14", the app version and the username, and
        // goes out together with the catalog slug.
        QCOMPARE(backend.lookups.arguments,
                 (QList<QPair<QString, DedupKey>>{
                     {u"alpha"_s, DedupKey{u"osx"_s, u"macos14"_s, u"1.2"_s, u"jane"_s}}}));
        if (failure)
            backend.lookups.failWith(0, failure);
        else
            backend.lookups.succeed(0, earlier);
        QTRY_VERIFY(*finished);

        QCOMPARE(form->selectedStatus(), status);
        QCOMPARE(form->note(), note);
        QCOMPARE(form->isEditingExisting(), editing);
        QCOMPARE(form->submitState(), State::idle());
    }

    // With an empty slug there is no catalog record to search, so loadExisting returns without
    // calling fetchExisting.
    void noLookupWithoutCatalogRecord()
    {
        Backend backend;
        const auto form = backend.make(subject(QString()));
        QCoro::waitFor(form->loadExisting());
        QVERIFY(backend.events.isEmpty());
    }

    // An earlier report that arrives after the user has started filling the form in must not
    // overwrite the user's input.
    void latePrefillKeepsWhatTheUserDid_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("applied");

        QTest::newRow("nothing") << u"nothing"_s << true;
        QTest::newRow("the same status picked again") << u"same status"_s << true;
        QTest::newRow("another status picked") << u"status"_s << false;
        QTest::newRow("a note typed") << u"note"_s << false;
        QTest::newRow("a submission started") << u"submit"_s << false;
    }

    // Only "nothing" and choosing works fine again, the status already selected, let the earlier
    // report apply. Choosing another status, typing a note or starting a submission keeps the
    // user's input.
    void latePrefillKeepsWhatTheUserDid()
    {
        QFETCH(QString, action);
        QFETCH(bool, applied);

        Backend backend;
        const auto form = backend.make(subject());
        const auto loaded = startTask(form->loadExisting());
        // Stays null unless the row starts a submission, so the write at the end is answered only
        // in that case.
        std::shared_ptr<bool> submitted;
        if (action == u"same status")
            form->setSelectedStatus(Status::worksFine);
        else if (action == u"status")
            form->setSelectedStatus(Status::someProblems);
        else if (action == u"note")
            form->setNote(u"Fine so far"_s);
        else if (action == u"submit")
            submitted = startTask(form->submit());
        // Taken before the lookup answers, so the checks can show that an ignored prefill left
        // these values exactly as they were.
        const OptionalStatus statusBefore = form->selectedStatus();
        const QString noteBefore = form->note();

        backend.lookups.succeed(0, ExistingReport{Status::doesntWork, u"Crashes on launch"_s});
        QTRY_VERIFY(*loaded);
        QCOMPARE(form->isEditingExisting(), applied);
        QCOMPARE(form->selectedStatus(), applied ? OptionalStatus(Status::doesntWork) : statusBefore);
        QCOMPARE(form->note(), applied ? u"Crashes on launch"_s : noteBefore);

        // The submission is still waiting on its write; answering it lets the task finish before
        // the form and backend go away.
        if (submitted) {
            backend.writes.succeed(0, true);
            QTRY_VERIFY(*submitted);
        }
    }

    // An application the catalog lacks is added first, merged into the library, and then
    // reported under the slug it was given; the count comes last, after the form shows success.
    void createThenReport_data()
    {
        // The first row returns a fresh record with true. The second finds an existing app by name
        // and returns no record with false, but both must merge and report under "alpha-2".
        QTest::addColumn<CreatedApp>("created");

        QTest::newRow("newly created") << CreatedApp{u"alpha-2"_s, record(u"alpha-2"_s), true};
        QTest::newRow("found under its name") << CreatedApp{u"alpha-2"_s, std::nullopt, false};
    }

    void createThenReport()
    {
        QFETCH(CreatedApp, created);

        Backend backend;
        const auto form = backend.make(subject(QString()));
        QSignalSpy slugChanges(form.get(), &ReportViewModel::slugChanged);
        form->setSelectedStatus(Status::someProblems);
        const auto finished = startTask(form->submit());
        // Submit moves to submitting right away, before creation answers, and until then createApp
        // is the only event.
        QCOMPARE(form->submitState(), State::submitting());
        QCOMPARE(backend.events, QStringList{u"create Alpha by jane"_s});
        QCOMPARE(backend.creations.arguments.first().first, alphaApp());

        backend.creations.succeed(0, created);
        // The write is issued only after creation succeeds, and by then the slug has switched to
        // the created one, with one slugChanged signal.
        QTRY_COMPARE(backend.writes.count(), 1);
        QCOMPARE(form->slug(), u"alpha-2"_s);
        QCOMPARE(slugChanges.count(), 1);
        QCOMPARE(form->submitState(), State::submitting());

        backend.writes.succeed(0, true);
        QTRY_VERIFY(*finished);
        QCOMPARE(backend.events, QStringList({u"create Alpha by jane"_s, u"merge alpha-2"_s,
                                              u"write alpha-2 Some problems note=none"_s, u"count"_s}));
        // count saw the success state, so the form shows success before onSubmitted runs.
        QCOMPARE(backend.statesWhenCounted, QList<State>{State::success()});
        QCOMPARE(form->submitState(), State::success());
    }

    // Each row decides whether creation or the write fails. It then gives the events logged, the
    // error message shown and the slug the form keeps.
    void failure_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<std::exception_ptr>("creationFailure");
        QTest::addColumn<std::exception_ptr>("writeFailure");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("slugAfter");

        // A null exception_ptr means that step does not fail in this row.
        const std::exception_ptr none;
        const QStringList created{u"create Alpha by jane"_s, u"merge alpha-2"_s,
                                  u"write alpha-2 Works fine note=none"_s};

        // Without an installed application the form never calls createApp and shows the missing
        // bundle id message at once.
        QTest::newRow("no installed application")
            << QString() << false << none << none << QStringList() << missingBundleIdText << QString();
        QTest::newRow("creation: missing bundle id")
            << QString() << true
            << std::make_exception_ptr(AppCreationError(AppCreationError::Kind::missingBundleId)) << none
            << QStringList{u"create Alpha by jane"_s} << missingBundleIdText << QString();
        QTest::newRow("creation: no free unique id")
            << QString() << true
            << std::make_exception_ptr(AppCreationError(AppCreationError::Kind::uniqueIdAllocationFailed))
            << none << QStringList{u"create Alpha by jane"_s}
            << u"Couldn't find a free catalog number for this app. Please try again."_s << QString();
        QTest::newRow("creation: database refuses")
            << QString() << true << databaseFailure() << none << QStringList{u"create Alpha by jane"_s}
            << u"Permission denied"_s << QString();
        // The created record is kept: the slug stays "alpha-2" after the failed write, and "count"
        // is missing because onSubmitted runs only on success.
        QTest::newRow("write fails after a creation: the record stays")
            << QString() << true << none << databaseFailure() << created << u"Permission denied"_s
            << u"alpha-2"_s;
        // The report sheet tells a refusal whose words were withheld by its kind and status.
        const auto withheld = std::make_exception_ptr(DatabaseError(
            u"database.refused"_s, u"The server's answer quoted a secret, so it was left out."_s, 403));
        // For this refusal the form adds the kind and the HTTP status in parentheses after the
        // message, unlike the 401 failure, which shows the message alone.
        const QString withheldShown =
            u"The server's answer quoted a secret, so it was left out. (database.refused, HTTP 403)"_s;
        QTest::newRow("creation: refused, the words withheld")
            << QString() << true << withheld << none << QStringList{u"create Alpha by jane"_s}
            << withheldShown << QString();
        QTest::newRow("write: refused, the words withheld")
            << u"alpha"_s << true << none << withheld << QStringList{u"write alpha Works fine note=none"_s}
            << withheldShown << u"alpha"_s;
        QTest::newRow("write fails with an untyped error")
            << u"alpha"_s << true << none << std::make_exception_ptr(std::runtime_error("boom"))
            << QStringList{u"write alpha Works fine note=none"_s} << generic << u"alpha"_s;
    }

    // Runs submit as far as it goes. It answers creation if one was asked for, then fails the
    // write if one appears before the task ends.
    void failure()
    {
        QFETCH(QString, slug);
        QFETCH(bool, installed);
        QFETCH(std::exception_ptr, creationFailure);
        QFETCH(std::exception_ptr, writeFailure);
        QFETCH(QStringList, events);
        QFETCH(QString, message);
        QFETCH(QString, slugAfter);

        Backend backend;
        auto details = subject(slug);
        if (!installed)
            details.installed.reset();
        const auto form = backend.make(details);
        const auto finished = startTask(form->submit());
        // Creation happens only when the slug is empty and an app is installed; otherwise the
        // count stays 0 and this step is skipped.
        if (backend.creations.count() == 1) {
            if (creationFailure)
                backend.creations.failWith(0, creationFailure);
            else
                backend.creations.succeed(0, CreatedApp{u"alpha-2"_s, record(u"alpha-2"_s), true});
        }
        // Waits until the task ends or a write is pending; when creation already failed, the task
        // ends with no write, and failWith is skipped.
        if (QTest::qWaitFor([&] { return *finished || backend.writes.count() == 1; }) && !*finished)
            backend.writes.failWith(0, writeFailure);
        QTRY_VERIFY(*finished);

        QCOMPARE(backend.events, events);
        // Every row ends in the error state with the row's message, never in success.
        QCOMPARE(form->submitState(), State::error(message));
        QCOMPARE(form->slug(), slugAfter);
    }

    // A retry after a failed write uses the record already found and adds nothing again.
    void retryAfterFailedWrite()
    {
        Backend backend;
        const auto form = backend.make(subject(QString()));
        // The first attempt creates the app, then its write fails, which leaves the form in error
        // with slug "alpha-2".
        const auto first = startTask(form->submit());
        backend.creations.succeed(0, CreatedApp{u"alpha-2"_s, record(u"alpha-2"_s), true});
        QTRY_COMPARE(backend.writes.count(), 1);
        backend.writes.failWith(0, databaseFailure());
        QTRY_VERIFY(*first);
        QCOMPARE(form->submitState(), State::error(u"Permission denied"_s));

        backend.events.clear();
        // The second submit goes straight to a write, answered at index 1 because write indices
        // count across both attempts.
        const auto second = startTask(form->submit());
        QCOMPARE(form->submitState(), State::submitting());
        backend.writes.succeed(1, true);
        QTRY_VERIFY(*second);
        // Still one creation in total: the retry used the slug found the first time.
        QCOMPARE(backend.creations.count(), 1);
        QCOMPARE(backend.events, QStringList({u"write alpha-2 Works fine note=none"_s, u"count"_s}));
        QCOMPARE(form->submitState(), State::success());
    }

    void writtenReport_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("programVersion");
        QTest::addColumn<std::optional<QString>>("writtenNote");
        QTest::addColumn<QString>("via");

        // An empty note is written as no note, while any other text, spaces and newlines included,
        // is sent unchanged.
        QTest::newRow("empty note is none")
            << QString() << u"2.3"_s << std::optional<QString>() << u"macapp:2.3"_s;
        QTest::newRow("a space is kept")
            << u" "_s << u"2.3"_s << std::optional<QString>(u" "_s) << u"macapp:2.3"_s;
        QTest::newRow("text as typed")
            << u" Crashes on launch\n"_s << u"2.3"_s << std::optional<QString>(u" Crashes on launch\n"_s)
            << u"macapp:2.3"_s;
        // The "via" field is "macapp:" plus the program version, or "macapp:0" when the version is
        // empty.
        QTest::newRow("program without a version")
            << QString() << QString() << std::optional<QString>() << u"macapp:0"_s;
    }

    void writtenReport()
    {
        QFETCH(QString, note);
        QFETCH(QString, programVersion);
        QFETCH(std::optional<QString>, writtenNote);
        QFETCH(QString, via);

        // The program version is global to the process, so the old value is saved here and put
        // back after the submission.
        const QString versionBefore = QCoreApplication::applicationVersion();
        QCoreApplication::setApplicationVersion(programVersion);
        Backend backend;
        const auto form = backend.make(subject());
        form->setSelectedStatus(Status::doesntWork);
        form->setNote(note);
        const auto finished = startTask(form->submit());
        backend.writes.succeed(0, true);
        QTRY_VERIFY(*finished);
        // Restored before the comparisons, so a failed comparison cannot leave the changed version
        // for the next rows.
        QCoreApplication::setApplicationVersion(versionBefore);

        // The expected report holds "osx", the OS value, the app version, the status, the note,
        // the username and the via string, in that order.
        const StatusReport expected{u"osx"_s,    u"macos14"_s, u"1.2"_s, Status::doesntWork,
                                    writtenNote, u"jane"_s,    via};
        QCOMPARE(backend.writes.arguments.first().first, expected);
        QCOMPARE(backend.writes.arguments.first().second, u"alpha"_s);
    }

    // The status is the one chosen when Submit was pressed; the note is read after the catalog
    // record has been made.
    void changesDuringCreation()
    {
        Backend backend;
        const auto form = backend.make(subject(QString()));
        const auto finished = startTask(form->submit());
        // Both changes happen while creation is pending: the status change is ignored, but the
        // note is read later and goes into the write.
        form->setSelectedStatus(Status::doesntWork);
        form->setNote(u"Typed meanwhile"_s);
        backend.creations.succeed(0, CreatedApp{u"alpha-2"_s, std::nullopt, false});
        QTRY_COMPARE(backend.writes.count(), 1);
        backend.writes.succeed(0, true);
        QTRY_VERIFY(*finished);
        // Index 2 comes after the "create" and "merge" events.
        QCOMPARE(backend.events.at(2), u"write alpha-2 Works fine note=\"Typed meanwhile\""_s);
    }

    // The sheet may close while a submission runs; the report is still written and counted.
    void submissionOutlivesTheForm()
    {
        Backend backend;
        auto form = backend.make(subject(QString()));
        const auto finished = startTask(form->submit());
        // Destroys the form while creation is pending; the submission task goes on, and the
        // Backend's QPointer to the form goes null.
        form.reset();
        backend.creations.succeed(0, CreatedApp{u"alpha-2"_s, record(u"alpha-2"_s), true});
        QTRY_COMPARE(backend.writes.count(), 1);
        backend.writes.succeed(0, true);
        QTRY_VERIFY(*finished);
        // The whole sequence runs even without a form, and count records a default state because
        // no form is left to read.
        QCOMPARE(backend.events, QStringList({u"create Alpha by jane"_s, u"merge alpha-2"_s,
                                              u"write alpha-2 Works fine note=none"_s, u"count"_s}));
    }
};

// Runs the tests with a QCoreApplication and no GUI, which the applicationVersion calls and the
// event loop for QTRY waits need.
QTEST_GUILESS_MAIN(ReportViewModelTest)
#include "tst_ReportViewModel.moc"
