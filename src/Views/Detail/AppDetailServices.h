#pragma once

#include "Backend/ReportService.h"
#include "Inventory/AppLibraryStore.h"
#include "ViewModels/ReportFlowCoordinator.h"
#include "Views/Detail/AppDetailView.h"

#include <QPointer>

#include <memory>

namespace Quillmarten {

// What a window hands its detail pane, the same in the main window's inspector and in a detail
// window. A missing service leaves its part of the pane idle: no request goes anywhere, no
// breakdown comes and no report loads.
struct AppDetailServices
{
    // The window's own: reporting, the favourite and watch toggles and the reports' refresh token.
    QPointer<ReportFlowCoordinator> coordinator;
    // The storage breakdown, and the favourites and watch list the header marks.
    QPointer<AppLibraryStore> store;
    // The signed-in user's own reports.
    std::shared_ptr<ReportService> reports;
    // Null: the desktop's own, which opens a bundle it cannot launch as a folder.
    Workspace *workspace = nullptr;
};

// The pane's inputs for `row` in `context`, wired to `services` as every window wires them.
// Call it again whenever the row, the focus release, the account, the store's favourites or
// watch list or the coordinator's refresh token change, and hand the result to
// AppDetailView::setInputs().
AppDetailView::Inputs appDetailInputs(const AppRow &row, const QString &focusKey,
                                      const std::optional<UserAccount> &account, AppDetailContext context,
                                      const AppDetailServices &services);

} // namespace Quillmarten
