/*
 * Builds a window's report and sign-in forms by wrapping the shared services in closures. Each
 * closure captures shared_ptr copies and passes them to a free coroutine that takes them by value,
 * so a service lives as long as the coroutine frame, even after the form has gone. A report form
 * needs both a running-release key and a signed-in account; without either the factory returns
 * null. The sign-in closure signs in, then starts the sign-in count without waiting for it.
 */
#include "ViewModels/ReportFlowServices.h"

#include "Backend/AnalyticsService.h"
#include "Backend/AppCreationService.h"
#include "Backend/AuthService.h"
#include "Backend/ReportService.h"
#include "Models/MacOSVersionTable.h"
#include "Models/ProgramFacts.h"
#include "Platform/SystemFacts.h"
#include "ViewModels/ReportDisabledReason.h"

#include <utility>

namespace Quillmarten {

namespace {

// The services are taken by value, so each call keeps its own alive until it has ended.

QCoro::Task<void> submitThrough(std::shared_ptr<ReportService> service, StatusReport report, QString slug)
{
    // Failures are passed on to the catch in ReportViewModel::submit, which turns them into the
    // error state.
    co_await service->submit(std::move(report), std::move(slug));
}

QCoro::Task<std::optional<ExistingReport>> fetchThrough(std::shared_ptr<ReportService> service, QString slug,
                                                        DedupKey key)
{
    // The optional passes through unchanged; none means the user has no earlier report.
    co_return co_await service->existingReport(std::move(slug), std::move(key));
}

QCoro::Task<CreatedApp> createThrough(std::shared_ptr<AppCreationService> service, InstalledApp app,
                                      QString username)
{
    // The returned record supplies the slug that the report is then written under.
    co_return co_await service->ensureCatalogApp(std::move(app), std::move(username));
}

QCoro::Task<void> countReport(std::shared_ptr<AnalyticsService> analytics)
{
    co_await analytics->recordReport();
}

QCoro::Task<void> countSignIn(std::shared_ptr<AnalyticsService> analytics)
{
    co_await analytics->recordSignIn();
}

// Counted where the sign-in succeeds rather than by the sheet: a sheet closed while the request
// is out runs no success action, yet its user ends up signed in.
QCoro::Task<void> signInAndCount(std::shared_ptr<AuthService> auth,
                                 std::shared_ptr<AnalyticsService> analytics, QString email, QString password)
{
    // If this throws, no count is started and the failure reaches LoginViewModel::submit.
    co_await auth->signIn(std::move(email), std::move(password));
    // Nobody waits for the count: the sheet closes and a waiting request runs at once.
    if (analytics)
        countSignIn(std::move(analytics));
}

} // namespace

std::unique_ptr<ReportViewModel> ReportFlowServices::makeReportViewModel(const AppRow &row) const
{
    // Injected facts win over the live ones.
    const std::optional<QString> osKey = runningReleaseKey(systemFacts ? *systemFacts : SystemFacts::live());
    // None means the running release is not in the version table, so no report can name it.
    if (!osKey)
        return nullptr;
    const std::optional<UserAccount> account = auth->account();
    if (!account)
        return nullptr;

    ReportViewModel::Subject subject;
    subject.appName = row.installed.name;
    // A missing version becomes an empty string.
    subject.appVersion = row.installed.version.value_or(QString());
    subject.osDisplayName = MacOSVersionTable::displayName(*osKey);
    subject.osKey = *osKey;
    // An empty slug makes the form create the catalog record on submission.
    subject.slug = row.match ? row.match->catalogApp.slug : QString();
    subject.username = account->username;
    subject.installed = row.installed;

    ReportViewModel::Operations operations;
    // Each form gets its own copy of the shared_ptr, so the service outlives the form if a
    // submission is still running.
    operations.submitReport = [service = reportService](StatusReport report, QString slug) {
        return submitThrough(service, std::move(report), std::move(slug));
    };
    operations.fetchExisting = [service = reportService](QString slug, DedupKey key) {
        return fetchThrough(service, std::move(slug), std::move(key));
    };
    operations.createApp = [service = appCreationService](InstalledApp app, QString username) {
        return createThrough(service, std::move(app), std::move(username));
    };
    operations.onAppCreated = onAppCreated;
    operations.onSubmitted = [analytics = analytics] { return countReport(analytics); };
    return std::make_unique<ReportViewModel>(std::move(subject), std::move(operations));
}

std::unique_ptr<LoginViewModel> ReportFlowServices::makeLoginViewModel(std::function<void()> onSuccess) const
{
    auto viewModel = std::make_unique<LoginViewModel>(
        [auth = auth, analytics = analytics](QString email, QString password) {
            return signInAndCount(auth, analytics, std::move(email), std::move(password));
        });
    // The coordinator passes resumeAfterLogin here.
    viewModel->setOnSuccess(std::move(onSuccess));
    return viewModel;
}

} // namespace Quillmarten
