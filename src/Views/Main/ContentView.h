#pragma once

#include "Models/AppRow.h"
#include "ViewModels/CommandValues.h"
#include "ViewModels/ReportFlowServices.h"
#include "Views/Detail/AppDetailView.h"
#include "Views/Main/FolderChooser.h"

#include <QCoroTask>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantAnimation>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QSplitter;
class QStackedWidget;
class QToolBar;

namespace Quillmarten {

class AppLibraryStore;
class AppListViewModel;
class AppMatrixView;
class SidebarView;
class CommandRouter;
class ReportFlowCoordinator;
class SheetPresenter;
class Sleeper;
class UserDefaults;
class Workspace;

// The main window: the sidebar, the table of installed applications and the inspector side by
// side, the search field in the toolbar, the window's sheets and the values it offers the menus.
// It owns the window's list view model and report flow; the library store and the services are
// the program's and shared with every other window. Each time the window is shown it runs the
// launch work once: the launch is counted, the store loads if nobody has started it yet, and the
// signed-in account is handed to the favourites and watch list.
class ContentView : public QMainWindow
{
    Q_OBJECT
    Q_PROPERTY(std::optional<QString> selectedID READ selectedID WRITE setSelectedID NOTIFY selectedIDChanged)

public:
    // What the window needs of the program around it besides the store and the services.
    struct Environment
    {
        // Where the window publishes its values for the menus; none in a window without menus.
        CommandRouter *router = nullptr;
        // Opens applications and web pages; null: the desktop's.
        std::shared_ptr<Workspace> workspace;
        // Opens the detail window of a bundle path (one window per path).
        std::function<void(const QString &bundlePath)> openDetailWindow;
        // The table's no-folders state asks it for folders to scan.
        FolderChooser chooseFolders;
        // The catalog's web site, for the account links and the applications' pages.
        QUrl website;
        // Times the report sheet's close after a success.
        std::shared_ptr<Sleeper> sleeper;
    };

    static constexpr int minimumWindowWidth = 900;
    static constexpr int minimumWindowHeight = 560;
    static constexpr int sidebarMinimumWidth = 220;
    static constexpr int sidebarIdealWidth = 240;
    static constexpr int sidebarMaximumWidth = 300;
    static constexpr int tableMinimumWidth = 480;
    static constexpr int tableMinimumHeight = 360;
    static constexpr int inspectorMinimumWidth = 280;
    static constexpr int inspectorIdealWidth = 320;
    static constexpr int inspectorMaximumWidth = 420;

    // `store` and `defaults` must outlive the window. `services.auth` and `services.analytics`
    // must be set; `services.systemFacts` (null: this computer) decides the running release the
    // reports and the focus release are for.
    ContentView(AppLibraryStore &store, UserDefaults &defaults, ReportFlowServices services,
                Environment environment, QWidget *parent = nullptr);
    ~ContentView() override;

    AppListViewModel &viewModel() const { return *m_viewModel; }
    ReportFlowCoordinator &coordinator() const { return *m_coordinator; }

    // The identity (bundle path) of the table's selected row.
    const std::optional<QString> &selectedID() const { return m_selectedID; }
    void setSelectedID(const std::optional<QString> &id);

    // The row the inspector shows: the selected one among all of the store's rows, shown or not.
    std::optional<AppRow> inspectorRow() const;
    // The row the commands act on: the selected one among the rows the table shows.
    std::optional<AppRow> commandRow() const;

    // The values the window offers the menus now (also published to the router).
    ReportCommand reportCommand() const { return reportCommand(commandRow()); }
    OpenDetailCommand openDetailCommand() const { return openDetailCommand(commandRow()); }

    // The launch work of the latest show; none before the first. It ends early once the window
    // has gone away.
    QCoro::Task<void> *launchTask() { return m_launchTask ? &*m_launchTask : nullptr; }

    // The parts, for tests and the application object.
    QSplitter *splitter() const { return m_splitter; }
    QWidget *sidebarColumn() const { return m_sidebarColumn; }
    QWidget *tableColumn() const { return m_tableColumn; }
    SidebarView *sidebar() const { return m_sidebar; }
    AppMatrixView *table() const { return m_table; }
    QWidget *inspectorColumn() const { return m_inspectorColumn; }
    QWidget *inspectorPlaceholder() const { return m_placeholder; }
    // The detail pane; null until a row was first shown in the inspector.
    AppDetailView *detailView() const { return m_detailView; }
    SheetPresenter *sheets() const { return m_sheets; }
    QLineEdit *searchField() const { return m_searchField; }
    QToolBar *toolbar() const { return m_toolbar; }
    QAction *escapeAction() const { return m_escapeAction; }
    // Puts the focus into the search field.
    QAction *findAction() const { return m_findAction; }
    // Runs while the inspector opens or closes with an animation.
    QVariantAnimation *inspectorAnimation() const { return m_inspectorAnimation.data(); }

Q_SIGNALS:
    void selectedIDChanged(const std::optional<QString> &selectedID);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // The commands for `row`, which commandRow() gave.
    ReportCommand reportCommand(const std::optional<AppRow> &row) const;
    OpenDetailCommand openDetailCommand(const std::optional<AppRow> &row) const;
    // The launch work for one showing of the window; `showing` tells it apart from later ones.
    static QCoro::Task<void> runLaunch(QPointer<ContentView> window, quint64 showing);
    bool isShowing(quint64 showing) const { return isVisible() && m_showing == showing; }

    void buildLayout();
    void buildToolbar();
    QWidget *makeSidebar();
    QWidget *makeTable();
    QWidget *makePlaceholder();

    // The controls Tab and Shift+Tab go through, in their order.
    QList<QWidget *> tabStops() const;
    void focusTableUnlessTaken();
    bool clearsSearchOnEscape(QEvent *event);
    void presentSheets();
    AppDetailView::Inputs detailInputs(const AppRow &row) const;
    void accountDidChange();
    bool isSigningInThroughSheet() const;
    void showInspector();
    void showSidebar();
    void setInspectorWidth(int width);
    void fitMinimumSize();
    void showInspectorContent();
    void publishCommands();

    AppLibraryStore &m_store;
    UserDefaults &m_defaults;
    ReportFlowServices m_services;
    Environment m_environment;
    std::unique_ptr<AppListViewModel> m_viewModel;
    std::unique_ptr<ReportFlowCoordinator> m_coordinator;

    std::optional<QString> m_selectedID;
    // Counts the times the window was shown; the launch work of an earlier one stops.
    quint64 m_showing = 0;
    std::optional<QCoro::Task<void>> m_launchTask;

    QSplitter *m_splitter = nullptr;
    QWidget *m_sidebarColumn = nullptr;
    QWidget *m_tableColumn = nullptr;
    QWidget *m_inspectorColumn = nullptr;
    QStackedWidget *m_inspectorPages = nullptr;
    QWidget *m_placeholder = nullptr;
    AppDetailView *m_detailView = nullptr;
    SidebarView *m_sidebar = nullptr;
    AppMatrixView *m_table = nullptr;
    // The table's own view, which takes the keyboard focus.
    QWidget *m_tableView = nullptr;
    SheetPresenter *m_sheets = nullptr;
    QToolBar *m_toolbar = nullptr;
    QLineEdit *m_searchField = nullptr;
    QAction *m_escapeAction = nullptr;
    QAction *m_findAction = nullptr;
    QPointer<QVariantAnimation> m_inspectorAnimation;
    // The inspector's width while it is open, kept across closing and opening it again.
    int m_inspectorWidth = inspectorIdealWidth;
    // The sidebar's width while it is shown, kept across hiding and showing it again.
    int m_sidebarWidth = sidebarIdealWidth;
};

} // namespace Quillmarten
