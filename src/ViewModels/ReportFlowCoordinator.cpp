/*
 * Routes one window's report, favourite and watch requests. With an account a request acts at
 * once; without one its row waits in its own slot while the sign-in sheet is raised.
 * resumeAfterLogin empties the slots in a fixed order, report first, and cancelPendingActions
 * drops them all. setReport always sets the report target and its form together: it reparents the
 * new form here and deletes the old one later. Each closed report sheet raises the refresh token.
 */
#include "ViewModels/ReportFlowCoordinator.h"

#include "ViewModels/ReportDisabledReason.h"

#include <utility>

namespace Quillmarten {

ReportFlowCoordinator::ReportFlowCoordinator(AccountReader account, SlugAction toggleFavouriteAction,
                                             SlugAction toggleWatchingAction,
                                             ReportViewModelFactory makeReportViewModel, QObject *parent)
    : QObject(parent)
    , m_account(std::move(account))
    , m_toggleFavouriteAction(std::move(toggleFavouriteAction))
    , m_toggleWatchingAction(std::move(toggleWatchingAction))
    , m_makeReportViewModel(std::move(makeReportViewModel))
{}

// The open form is a child and goes with the coordinator; a submission it started runs on.
ReportFlowCoordinator::~ReportFlowCoordinator() = default;

void ReportFlowCoordinator::setShowLoginSheet(bool show)
{
    // A second request while the sheet is already up emits nothing.
    if (m_showLoginSheet == show)
        return;
    m_showLoginSheet = show;
    Q_EMIT showLoginSheetChanged(show);
}

void ReportFlowCoordinator::requestReport(const AppRow &row)
{
    // The account is read afresh on every call, so a sign-in made elsewhere is seen at once.
    if (m_account()) {
        openReport(row);
        return;
    }
    // Overwrites any earlier waiting report; only the latest row is opened after sign-in.
    m_pendingReportRow = row;
    setShowLoginSheet(true);
}

void ReportFlowCoordinator::requestFavourite(const AppRow &row)
{
    requestLibraryAction(row, m_pendingFavouriteRow, m_toggleFavouriteAction);
}

void ReportFlowCoordinator::requestWatch(const AppRow &row)
{
    requestLibraryAction(row, m_pendingWatchRow, m_toggleWatchingAction);
}

void ReportFlowCoordinator::requestLibraryAction(const AppRow &row, std::optional<AppRow> &pendingRow,
                                                 const SlugAction &action)
{
    // A row without a usable slug is dropped before anything is stored, so the favourite and watch
    // slots only ever hold rows with a slug.
    const std::optional<QString> slug = reportableSlug(row);
    if (!slug)
        return;
    if (m_account()) {
        action(*slug);
        return;
    }
    pendingRow = row;
    setShowLoginSheet(true);
}

void ReportFlowCoordinator::resumeAfterLogin()
{
    setShowLoginSheet(false);
    if (m_pendingReportRow) {
        // The slot is emptied before the sheet opens, so a later resume cannot open the same row
        // twice.
        const AppRow row = *std::exchange(m_pendingReportRow, std::nullopt);
        openReport(row);
    }
    runPendingLibraryAction(m_pendingFavouriteRow, m_toggleFavouriteAction);
    runPendingLibraryAction(m_pendingWatchRow, m_toggleWatchingAction);
}

void ReportFlowCoordinator::runPendingLibraryAction(std::optional<AppRow> &pendingRow,
                                                    const SlugAction &action)
{
    if (!pendingRow)
        return;
    // Only rows with a slug are kept.
    if (const std::optional<QString> slug = reportableSlug(*std::exchange(pendingRow, std::nullopt)))
        action(*slug);
}

void ReportFlowCoordinator::cancelPendingActions()
{
    m_pendingReportRow.reset();
    m_pendingFavouriteRow.reset();
    m_pendingWatchRow.reset();
}

void ReportFlowCoordinator::reportSheetDidClose()
{
    // Clearing the target with a null form schedules the old form's deletion and announces the
    // change only if a target was set.
    setReport(std::nullopt, nullptr);
    raiseRefreshToken();
}

void ReportFlowCoordinator::openReport(const AppRow &row)
{
    // Null when the running release is not in the table or nobody is signed in.
    std::unique_ptr<ReportViewModel> viewModel = m_makeReportViewModel(row);
    if (!viewModel) {
        // An empty sheet would only wait to be dismissed; count it as dismissed at once.
        reportSheetDidClose();
        return;
    }
    setReport(row, viewModel.release());
}

void ReportFlowCoordinator::setReport(std::optional<AppRow> target, ReportViewModel *viewModel)
{
    // The coordinator becomes the owner; the QPointer field turns null if the form is deleted by
    // another route.
    if (viewModel)
        viewModel->setParent(this);
    // Later, not now: the closing sheet may still be using the old form.
    if (m_reportViewModel)
        m_reportViewModel->deleteLater();
    // Closing while already closed gives false and no signal; opening the same row again still
    // announces, because a new form came with it.
    const bool changed = target != m_reportTarget || viewModel;
    m_reportTarget = std::move(target);
    m_reportViewModel = viewModel;
    if (changed)
        Q_EMIT reportTargetChanged(m_reportTarget);
}

void ReportFlowCoordinator::raiseRefreshToken()
{
    // Listeners reload on any change, so only the rise matters, not the value.
    ++m_reportsRefreshToken;
    Q_EMIT reportsRefreshTokenChanged(m_reportsRefreshToken);
}

} // namespace Quillmarten
