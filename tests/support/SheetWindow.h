#pragma once

#include "FakeSleeper.h"
#include "FakeWorkspace.h"
#include "ViewModels/ReportFlowCoordinator.h"
#include "Views/Detail/SheetPresenter.h"

#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <memory>

namespace Quillmarten {

struct ReportFlowServices;

// A window with its own report-flow coordinator whose sheets a SheetPresenter shows over it, as
// the main window and the detail windows do. Favourite and watch requests are recorded; the
// desktop and the close after a report are fakes the test drives.
class SheetWindow
{
public:
    // Where the coordinator and the presenter get accounts and forms from.
    struct Flow
    {
        ReportFlowCoordinator::AccountReader account;
        ReportFlowCoordinator::ReportViewModelFactory makeReportForm;
        SheetPresenter::LoginFormFactory makeLoginForm;
    };

    static inline const QUrl website{QStringLiteral("https://catalog.example.org")};

    // The flow of a window built on the application's services.
    static Flow flowOf(const ReportFlowServices &services);

    explicit SheetWindow(Flow flow);

    // Shows the window and waits until it is on screen.
    bool show();

    QWidget host;
    std::shared_ptr<FakeWorkspace> workspace = std::make_shared<FakeWorkspace>();
    std::shared_ptr<FakeSleeper> sleeper = std::make_shared<FakeSleeper>();
    QStringList toggledFavourites;
    QStringList toggledWatches;
    ReportFlowCoordinator coordinator;
    SheetPresenter *presenter;
};

} // namespace Quillmarten
