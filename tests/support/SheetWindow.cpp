/*
 * Wires a test window's coordinator and sheet presenter: flowOf turns application services into
 * three callbacks, and the constructor hands them to the coordinator, which records favourite and
 * watch toggles in the window's lists, and to a presenter made as a child of the host widget.
 */
#include "SheetWindow.h"

#include "Backend/AuthService.h"
#include "ViewModels/ReportFlowServices.h"

#include <QTest>

namespace Quillmarten {

SheetWindow::Flow SheetWindow::flowOf(const ReportFlowServices &services)
{
    Flow flow;
    // Captures only the auth pointer, while the form factories copy the services struct, so the
    // flow keeps no reference to the caller's object.
    flow.account = [auth = services.auth] { return auth->account(); };
    flow.makeReportForm = [services](const AppRow &row) { return services.makeReportViewModel(row); };
    flow.makeLoginForm = [services](std::function<void()> onSuccess) {
        return services.makeLoginViewModel(std::move(onSuccess));
    };
    return flow;
}

// Relies on declaration order: host, workspace and sleeper are built before the presenter that
// receives them.
SheetWindow::SheetWindow(Flow flow)
    : coordinator(
          flow.account, [this](const QString &slug) { toggledFavourites.append(slug); },
          [this](const QString &slug) { toggledWatches.append(slug); }, flow.makeReportForm)
    , presenter(new SheetPresenter(
          &host, SheetPresenter::Environment{flow.makeLoginForm, workspace, website, sleeper}))
{
    host.resize(640, 480);
    presenter->presentSheetsOf(&coordinator);
}

bool SheetWindow::show()
{
    host.show();
    return QTest::qWaitForWindowExposed(&host);
}

} // namespace Quillmarten
