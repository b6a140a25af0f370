#pragma once

#include "Models/AppRow.h"
#include "Models/CreatedApp.h"
#include "ViewModels/LoginViewModel.h"
#include "ViewModels/ReportViewModel.h"

#include <functional>
#include <memory>

namespace Quillmarten {

class AnalyticsService;
class AppCreationService;
class AuthService;
class ReportService;
class SystemFacts;

// The long-lived services a window's report and sign-in sheets need, and the factories of their
// forms. The application object makes one value per window; all of them share the services.
struct ReportFlowServices
{
    std::shared_ptr<AuthService> auth;
    std::shared_ptr<ReportService> reportService;
    std::shared_ptr<AppCreationService> appCreationService;
    std::shared_ptr<AnalyticsService> analytics;
    // Told of a catalog record that a report found or created; the library store merges it.
    std::function<void(const CreatedApp &created)> onAppCreated;
    // Whose running macOS release the reports are for; the live facts when null.
    std::shared_ptr<const SystemFacts> systemFacts;

    // The form of a report on `row` for the running release by the signed-in user; null when
    // the release table lacks the running release or nobody is signed in.
    std::unique_ptr<ReportViewModel> makeReportViewModel(const AppRow &row) const;
    // A sign-in form whose every successful sign-in is counted, also one whose sheet closed
    // while it ran; its success runs `onSuccess` without waiting for the count.
    std::unique_ptr<LoginViewModel> makeLoginViewModel(std::function<void()> onSuccess) const;
};

} // namespace Quillmarten
