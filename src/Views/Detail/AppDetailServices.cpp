/*
 * Builds a detail pane's inputs from a window's services. Each loader and action is a closure that
 * holds its own copy of a guarded or shared pointer and checks it when it runs, so a service that
 * is gone gives an empty result or does nothing.
 */
#include "Views/Detail/AppDetailServices.h"

#include "ViewModels/ReportDisabledReason.h"

namespace Quillmarten {

namespace {

// Free coroutines rather than capturing lambdas: a pane may drop its closures while a load runs,
// and what the load needs must live in its own frame.
QCoro::Task<std::optional<StorageBreakdown>> storageOf(QPointer<AppLibraryStore> store, AppRow row)
{
    // The store is checked once, before the walk starts; the row is moved into the request.
    if (!store)
        co_return std::nullopt;
    auto walk = store->appInfoService().storage(std::move(row.installed));
    co_return co_await std::move(walk);
}

QCoro::Task<QList<UserReport>> reportsOf(std::shared_ptr<ReportService> service, QString slug, QString user)
{
    if (!service)
        co_return QList<UserReport>();
    auto load = service->userReports(std::move(slug), std::move(user));
    co_return co_await std::move(load);
}

AppDetailView::RowAction toCoordinator(QPointer<ReportFlowCoordinator> coordinator,
                                       void (ReportFlowCoordinator::*request)(const AppRow &))
{
    // Resolved at call time: once the coordinator is deleted, the action does nothing.
    return [coordinator, request](const AppRow &row) {
        if (coordinator)
            (coordinator->*request)(row);
    };
}

} // namespace

AppDetailView::Inputs appDetailInputs(const AppRow &row, const QString &focusKey,
                                      const std::optional<UserAccount> &account, AppDetailContext context,
                                      const AppDetailServices &services)
{
    AppDetailView::Inputs inputs;
    inputs.row = row;
    inputs.focusKey = focusKey;
    inputs.account = account;
    // The lambdas copy the service pointers when the inputs are built, so later changes to
    // `services` do not reach them.
    inputs.loadUserReports = [service = services.reports](QString slug, QString user) {
        return reportsOf(service, std::move(slug), std::move(user));
    };
    inputs.loadStorage = [store = services.store](AppRow asked) {
        return storageOf(store, std::move(asked));
    };
    if (services.coordinator)
        inputs.reportsRefreshToken = services.coordinator->reportsRefreshToken();
    inputs.onReport = toCoordinator(services.coordinator, &ReportFlowCoordinator::requestReport);
    // Without a reportable slug or a store, both marks keep their Inputs defaults.
    if (const std::optional<QString> slug = reportableSlug(row); slug && services.store) {
        inputs.isFavourite = services.store->favouriteSlugs().contains(*slug);
        inputs.isWatching = services.store->watchingSlugs().contains(*slug);
    }
    inputs.onToggleFavourite = toCoordinator(services.coordinator, &ReportFlowCoordinator::requestFavourite);
    inputs.onToggleWatch = toCoordinator(services.coordinator, &ReportFlowCoordinator::requestWatch);
    // Without a workspace, launches go to the desktop of a default DetailEnvironment.
    inputs.onOpenApp = AppDetailView::openApplication(services.workspace ? *services.workspace
                                                                         : DetailEnvironment().desktop());
    inputs.context = context;
    return inputs;
}

} // namespace Quillmarten
