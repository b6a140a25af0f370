#pragma once

#include "App/MenuBuilder.h"
#include "Backend/DeviceSnapshot.h"
#include "Backend/S3UploadPolicy.h"
#include "Platform/UserDefaults.h"
#include "ViewModels/ReportFlowServices.h"
#include "Views/Main/FolderChooser.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QIcon;
class QMainWindow;
class QMenuBar;
class QWidget;

namespace Quillmarten {

class AnalyticsService;
class AnalyticsStore;
class AppCreationService;
class AppLibraryStore;
class AuthService;
class CommandRouter;
class DetailWindowRegistry;
class IconUploading;
class MenuBuilder;
class QtMessageFilter;
class ReportService;
class SourceDirectoryStore;
class SystemFacts;
class UpdaterViewModel;
class UserDefaults;
class WindowPlacement;
class Workspace;

// macOS restores the frames of a program's windows itself; elsewhere the program keeps them.
constexpr bool programKeepsWindowFrames()
{
#if defined(Q_OS_MACOS)
    return false;
#else
    return true;
#endif
}

// What the application hands the root view of each window. Everything but `services` is shared
// by all windows; `services` is a value of its own for every window, over the same services.
struct WindowEnvironment
{
    std::shared_ptr<AuthService> auth;
    std::shared_ptr<AnalyticsService> analytics;
    // The one library store; it lives as long as the application object.
    AppLibraryStore *store = nullptr;
    // With `onAppCreated` handing a created catalog record to the library store.
    ReportFlowServices services;
    // Where the window publishes its values for the menus (its list view model and commands).
    CommandRouter *router = nullptr;
    // The user's settings ("checkAppUpdates", the lens, the focus release).
    UserDefaults *defaults = nullptr;
    // The machine, whose running macOS release the window's verdicts and reports are for.
    std::shared_ptr<const SystemFacts> systemFacts;
    std::shared_ptr<Workspace> workspace;
    FolderChooser chooseFolders;
    // Opens the detail window of a bundle path, or brings the open one to the front.
    std::function<void(const QString &bundlePath)> openDetailWindow;
    // The catalog's web site, for the account links and the applications' pages.
    QUrl website;
};

// The root view of a new main window. A QMainWindow is the window itself; any other widget is
// put into a window of the application's. Null opens no window.
using MainWindowFactory = std::function<QWidget *(const WindowEnvironment &environment)>;
// The root view of the detail window of the application bundle at `bundlePath`; as above.
using DetailWindowFactory =
    std::function<QWidget *(const QString &bundlePath, const WindowEnvironment &environment)>;

// The application: builds the long-lived services in their fixed order, logs the launch, owns
// the objects that live as long as the process and opens its three kinds of window (main
// windows, one detail window per application bundle, and the settings window), each main and
// detail window with the program's menus. Main thread only.
class QuillmartenApp : public QObject
{
    Q_OBJECT

public:
    // How each part is made; tests replace them.
    struct Dependencies
    {
        std::shared_ptr<const SystemFacts> systemFacts;
        // The user's settings; must outlive the application object.
        UserDefaults *defaults = nullptr;

        std::function<std::shared_ptr<ReportService>()> makeReportService;
        std::function<S3UploadPolicy()> readUploadPolicy;
        std::function<std::shared_ptr<IconUploading>(const S3UploadPolicy &policy)> makeIconUploader;
        // With the program's version.
        std::function<std::shared_ptr<AppCreationService>(std::shared_ptr<IconUploading> uploader,
                                                          const QString &appShortVersion)>
            makeAppCreationService;
        std::function<std::shared_ptr<AnalyticsStore>()> makeAnalyticsStore;
        std::function<std::shared_ptr<AnalyticsService>(std::shared_ptr<AnalyticsStore> store,
                                                        const DeviceSnapshot &device)>
            makeAnalyticsService;
        // Sets up the authentication and database clients; nothing reaches them before.
        std::function<void()> configureBackend;
        std::function<void(const QString &line)> logLaunch;
        std::function<std::unique_ptr<SourceDirectoryStore>()> makeSourceStore;

        // Made when the windows are first built.
        std::function<std::shared_ptr<AuthService>()> makeAuthService;
        std::function<std::unique_ptr<UpdaterViewModel>()> makeUpdater;
        std::function<std::unique_ptr<AppLibraryStore>(SourceDirectoryStore &sourceStore)> makeLibraryStore;
        MainWindowFactory makeMainWindow;
        DetailWindowFactory makeDetailWindow;

        std::shared_ptr<Workspace> workspace;
        FolderChooser chooseFolders;
        std::function<void()> exportDiagnostics;
        // The Help menu's pages.
        QUrl websiteURL;
        QUrl helpURL;
        QUrl feedbackURL;
        QUrl bugReportURL;
        // One menu bar for all windows (macOS), or one in each main and detail window.
        MenuLayout menuLayout = platformMenuLayout();
        // Windows open where the last of their kind was, from frames kept in `defaults`.
        bool keepsWindowFrames = programKeepsWindowFrames();

        // The running program: the deployment settings (which must be readable), the live
        // services and clients, the standard user defaults, the program's windows, and the facts
        // of this machine or, where given, `systemFacts` in their place.
        static Dependencies live();
        static Dependencies live(std::shared_ptr<const SystemFacts> systemFacts);
    };

    // The program's own windows.
    static MainWindowFactory liveMainWindow();
    static DetailWindowFactory liveDetailWindow();

    // Builds the services, configures the backend clients, logs the launch line and loads the
    // source folders, in this order. Starts no network work.
    explicit QuillmartenApp(Dependencies dependencies, QObject *parent = nullptr);
    // Closes the windows that are still open.
    ~QuillmartenApp() override;

    // The program's version as the build declares it.
    static QString programVersion();
    // The program's icon at every size it is drawn at; start() gives it to every window.
    static QIcon programIcon();

    // Builds what the windows share (authentication service, updater, library store, menus) and
    // opens the first main window.
    void start();

    // A new main window with its own view state over the shared library store; null when the
    // factory gave none.
    QWidget *openMainWindow();
    // The main window opened last, brought to the front; a new one when none is open.
    QWidget *showMainWindow();
    // The detail window of `bundlePath`: a new one, or the open one brought to the front. Null
    // for an empty path or when the factory gave none.
    QWidget *openDetailWindow(const QString &bundlePath);
    // The open detail window of `bundlePath`, or null.
    QWidget *detailWindow(const QString &bundlePath) const;
    // The settings window, opened once and brought to the front after that.
    QWidget *showSettings();
    // The main windows open now, in the order they were opened.
    QList<QWidget *> mainWindows() const;

    // The objects that live as long as the application; the first four are made on first use.
    std::shared_ptr<AuthService> auth();
    UpdaterViewModel &updater();
    SourceDirectoryStore &sourceStore() const { return *m_sourceStore; }
    AppLibraryStore &libraryStore();
    const std::shared_ptr<ReportService> &reportService() const { return m_reportService; }
    const std::shared_ptr<AppCreationService> &appCreationService() const { return m_appCreationService; }
    const std::shared_ptr<AnalyticsService> &analytics() const { return m_analytics; }
    const DeviceSnapshot &deviceSnapshot() const { return m_device; }
    // Made by start().
    CommandRouter *router() const { return m_router; }
    MenuBuilder *menus() const { return m_menus; }
    // What start() said over the main window about a settings file it could not read, or what
    // was said later about a hand edit it could not read or settings that could not be saved,
    // while it is open.
    QWidget *settingsFileNotice() const;

    // What the next window is handed.
    WindowEnvironment windowEnvironment();
    ReportFlowServices reportFlowServices();

private:
    void buildSharedObjects();
    // The account's hand-over without a main window: the favourites and watch list follow the
    // signed-in account while none is open, and a sign-in asked for from another window brings a
    // main window (a new one when none is open) to the front with its sheet.
    void followAccountWithoutMainWindow();
    // The root view in its window, with the menus on systems where each window has its own.
    QMainWindow *presentWindow(QWidget *root);
    void quit();
    QWidget *makeDetailWindow(const QString &bundlePath);
    void tellOfUnreadableSettings(QWidget *window);
    // Over `window`, or over the window in front without one.
    void tellOfUnreadableFile(const UserDefaults::UnreadableFile &file, QWidget *window);
    // Over `window`, or over the window in front without one.
    void tellOfUnsavedSettings(const QString &reason, QWidget *window);

    Dependencies m_dependencies;
    std::shared_ptr<ReportService> m_reportService;
    std::shared_ptr<AppCreationService> m_appCreationService;
    DeviceSnapshot m_device;
    std::shared_ptr<AnalyticsService> m_analytics;
    std::unique_ptr<SourceDirectoryStore> m_sourceStore;
    std::shared_ptr<AuthService> m_auth;
    std::unique_ptr<UpdaterViewModel> m_updater;
    std::unique_ptr<AppLibraryStore> m_libraryStore;

    CommandRouter *m_router = nullptr;
    MenuBuilder *m_menus = nullptr;
    std::unique_ptr<QMenuBar> m_sharedMenuBar;
    QList<QPointer<QWidget>> m_mainWindows;
    // One detail window per bundle path.
    DetailWindowRegistry *m_detailWindows = nullptr;
    QPointer<QWidget> m_settingsWindow;
    QPointer<QWidget> m_settingsFileNotice;
    bool m_toldUnsavedSettings = false;
    // Qt's own line about a page it could not open only repeats the window's message.
    std::unique_ptr<QtMessageFilter> m_qtMessageFilter;
    // Null where the platform keeps the windows' frames.
    WindowPlacement *m_placement = nullptr;
};

} // namespace Quillmarten
