#pragma once

#include "ViewModels/DetailWindowStatus.h"
#include "ViewModels/ReportFlowServices.h"
#include "Views/Detail/AppDetailView.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QAction;
class QLabel;
class QStackedWidget;
class QToolBar;
class QToolButton;

namespace Quillmarten {

class AppLibraryStore;
class CommandRouter;
class ElidedLabel;
class ReportFlowCoordinator;
class SheetPresenter;
class Sleeper;
class SystemFacts;
class ToneLabel;
class Workspace;

// One installed application in a window of its own, found by its bundle path in the library
// store: its detail pane, a toolbar with the report, favourite, watch and "More" controls, and
// the window's own sign-in and report sheets, so that a request made here never opens a sheet in
// another window. While the store has no row for the path the window says it is scanning, or
// that the application is no longer installed. It follows the store and the signed-in account,
// publishes its report command for the menus while it lives, and starts the library's first load
// when it is shown before anything loaded it. Main thread only.
class AppDetailWindow : public QMainWindow
{
    Q_OBJECT

public:
    // What the window takes from the program around it besides the store and the services.
    struct Environment
    {
        // Where the report command is published; null publishes nothing.
        CommandRouter *router = nullptr;
        // Opens applications, files and web pages; null: the desktop's own.
        std::shared_ptr<Workspace> workspace;
        // Times the report sheet's close after a success; null: real time.
        std::shared_ptr<Sleeper> sleeper;
        // The formatters of the detail pane (its workspace and machine are the window's).
        DetailEnvironment::ByteCountText byteCountText;
        DetailEnvironment::UpdateStatusText updateStatusText;
    };

    static constexpr QSize minimumContentSize{360, 400};

    // `store` must outlive the window. The sheets sign in and report through `services`, whose
    // `onAppCreated` should hand created catalog records to `store`; the running macOS release
    // is that of `services.systemFacts`.
    AppDetailWindow(QString path, AppLibraryStore &store, ReportFlowServices services,
                    Environment environment, QWidget *parent = nullptr);
    ~AppDetailWindow() override;

    // A report-flow coordinator whose account is the signed-in one at each request and whose
    // favourite and watch toggles go to the store's favourites service without being awaited.
    static std::unique_ptr<ReportFlowCoordinator> makeCoordinator(const ReportFlowServices &services,
                                                                  AppLibraryStore &store);

    const QString &path() const { return m_path; }
    std::optional<AppRow> row() const;
    DetailWindowStatus status() const;
    QString title() const;
    // The row's bundle identifier; empty without one.
    QString subtitle() const;

    ReportFlowCoordinator &coordinator() const { return *m_coordinator; }
    SheetPresenter &sheets() const { return *m_presenter; }

    // What is on show; the pane is null until a row was found.
    AppDetailView *detailView() const { return m_detailView; }
    QWidget *scanningState() const { return m_scanning; }
    QWidget *missingState() const { return m_missing; }
    ToneLabel *missingText() const { return m_missingText; }
    QToolBar *toolBar() const { return m_toolBar; }
    // The title and subtitle at the toolbar's leading edge.
    ElidedLabel *titleLine() const { return m_titleLine; }
    ElidedLabel *subtitleLine() const { return m_subtitleLine; }
    QAction *reportAction() const { return m_report; }
    QAction *favouriteAction() const { return m_favourite; }
    QAction *watchAction() const { return m_watch; }
    QToolButton *moreButton() const { return m_moreButton; }
    QAction *showInFinderAction() const { return m_showInFinder; }
    // Null while the row has no page on the catalog's site.
    QAction *webPageAction() const;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void buildToolBar();
    void refresh();
    void showContent(const DetailWindowStatus &status);
    void showToolBar(const DetailWindowStatus &status);
    void publishReportCommand(const DetailWindowStatus &status);
    AppDetailView::Inputs paneInputs(const AppRow &row);
    void requestReport();
    void requestFavourite();
    void requestWatch();
    void showInFinder();
    void openWebPage();
    void updateIcons();
    void fitMinimumSize();
    const SystemFacts &machine() const;

    QString m_path;
    QPointer<AppLibraryStore> m_store;
    ReportFlowServices m_services;
    Environment m_environment;
    // The running macOS release's key; none when the release table lacks it.
    std::optional<QString> m_osKey;
    std::unique_ptr<ReportFlowCoordinator> m_coordinator;
    SheetPresenter *m_presenter = nullptr;
    // The row the toolbar acts on.
    std::optional<AppRow> m_shownRow;

    QStackedWidget *m_pages = nullptr;
    QWidget *m_scanning = nullptr;
    QWidget *m_missing = nullptr;
    QLabel *m_missingSymbol = nullptr;
    ToneLabel *m_missingText = nullptr;
    AppDetailView *m_detailView = nullptr;

    QToolBar *m_toolBar = nullptr;
    ElidedLabel *m_titleLine = nullptr;
    ElidedLabel *m_subtitleLine = nullptr;
    QAction *m_report = nullptr;
    QAction *m_favourite = nullptr;
    QAction *m_watch = nullptr;
    QToolButton *m_moreButton = nullptr;
    QAction *m_more = nullptr;
    QAction *m_showInFinder = nullptr;
    QAction *m_webPage = nullptr;
    bool m_isFavourite = false;
    bool m_isWatching = false;
};

} // namespace Quillmarten
