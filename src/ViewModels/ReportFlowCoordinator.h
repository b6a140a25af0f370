#pragma once

#include "Models/AppRow.h"
#include "Models/UserAccount.h"
#include "ViewModels/ReportViewModel.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Quillmarten {

// One window's report and sign-in sheets: which row's report sheet is open (with its form),
// whether the sign-in sheet is shown, and which report, favourite or watch request waits for a
// sign-in. After a successful sign-in it carries the waiting requests out. Main thread only.
//
// The window presents its report sheet while reportTarget is set, showing reportViewModel(), and
// calls reportSheetDidClose() when that sheet closes. A row for which no form can be made (no
// account, or a macOS release the table lacks) opens no sheet: it counts as a sheet closed at
// once. The window presents its sign-in sheet while showLoginSheet is true, with
// resumeAfterLogin() as the form's success action, and calls cancelPendingActions() whenever
// that sheet closes.
class ReportFlowCoordinator : public QObject
{
    Q_OBJECT
    Q_PROPERTY(std::optional<Quillmarten::AppRow> reportTarget READ reportTarget NOTIFY reportTargetChanged)
    Q_PROPERTY(Quillmarten::ReportViewModel *reportViewModel READ reportViewModel NOTIFY reportTargetChanged)
    Q_PROPERTY(bool showLoginSheet READ showLoginSheet WRITE setShowLoginSheet NOTIFY showLoginSheetChanged)
    Q_PROPERTY(qint64 reportsRefreshToken READ reportsRefreshToken NOTIFY reportsRefreshTokenChanged)

public:
    // The signed-in account at the moment of the call.
    using AccountReader = std::function<std::optional<UserAccount>()>;
    // Takes a catalog slug; starts its work and returns at once.
    using SlugAction = std::function<void(const QString &slug)>;
    // The form of a row's report sheet; null when none can be made.
    using ReportViewModelFactory = std::function<std::unique_ptr<ReportViewModel>(const AppRow &row)>;

    ReportFlowCoordinator(AccountReader account, SlugAction toggleFavouriteAction,
                          SlugAction toggleWatchingAction, ReportViewModelFactory makeReportViewModel,
                          QObject *parent = nullptr);
    ~ReportFlowCoordinator() override;

    const std::optional<AppRow> &reportTarget() const { return m_reportTarget; }
    // The open report sheet's form, owned here; null exactly while reportTarget is none.
    ReportViewModel *reportViewModel() const { return m_reportViewModel; }
    bool showLoginSheet() const { return m_showLoginSheet; }
    // The window clears it when the user dismisses the sign-in sheet.
    void setShowLoginSheet(bool show);
    // Rises by one each time a report sheet closes; lists of the user's reports reload on it.
    qint64 reportsRefreshToken() const { return m_reportsRefreshToken; }

    const std::optional<AppRow> &pendingReportRow() const { return m_pendingReportRow; }
    const std::optional<AppRow> &pendingFavouriteRow() const { return m_pendingFavouriteRow; }
    const std::optional<AppRow> &pendingWatchRow() const { return m_pendingWatchRow; }

    // With an account, opens the row's report sheet; without, keeps the row (replacing a waiting
    // report request) and asks for a sign-in. The caller has checked reportDisabledReason().
    void requestReport(const AppRow &row);
    // For a row with a catalog slug only: with an account, toggles the slug at once; without,
    // keeps the row (replacing a waiting request of the same kind) and asks for a sign-in.
    void requestFavourite(const AppRow &row);
    void requestWatch(const AppRow &row);
    // Hides the sign-in sheet, then opens the waiting report and toggles the waiting favourite
    // and watch, in that order.
    void resumeAfterLogin();
    // Drops every waiting request; the sheets are left alone.
    void cancelPendingActions();
    // The report sheet has closed, after a submission or not.
    void reportSheetDidClose();

Q_SIGNALS:
    void reportTargetChanged(const std::optional<Quillmarten::AppRow> &reportTarget);
    void showLoginSheetChanged(bool showLoginSheet);
    void reportsRefreshTokenChanged(qint64 reportsRefreshToken);

private:
    void requestLibraryAction(const AppRow &row, std::optional<AppRow> &pendingRow, const SlugAction &action);
    void runPendingLibraryAction(std::optional<AppRow> &pendingRow, const SlugAction &action);
    void openReport(const AppRow &row);
    // Sets the target and its form together, announcing the change once.
    void setReport(std::optional<AppRow> target, ReportViewModel *viewModel);
    void raiseRefreshToken();

    std::optional<AppRow> m_reportTarget;
    QPointer<ReportViewModel> m_reportViewModel;
    bool m_showLoginSheet = false;
    qint64 m_reportsRefreshToken = 0;
    std::optional<AppRow> m_pendingReportRow;
    std::optional<AppRow> m_pendingFavouriteRow;
    std::optional<AppRow> m_pendingWatchRow;
    AccountReader m_account;
    SlugAction m_toggleFavouriteAction;
    SlugAction m_toggleWatchingAction;
    ReportViewModelFactory m_makeReportViewModel;
};

} // namespace Quillmarten
