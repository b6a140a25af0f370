#include "App/QuillmartenApp.h"

#include "App/MenuBuilder.h"
#include "App/UpdaterViewModel.h"
#include "App/WindowPlacement.h"
#include "Backend/AnalyticsService.h"
#include "Backend/AnalyticsStore.h"
#include "Backend/AppCreationService.h"
#include "Backend/AuthService.h"
#include "Backend/DiagnosticsExport.h"
#include "Backend/LibraryService.h"
#include "Backend/LiveFirebaseDatabaseClient.h"
#include "Backend/ReportService.h"
#include "Backend/S3IconUploader.h"
#include "Inventory/AppLibraryStore.h"
#include "Inventory/SourceDirectoryStore.h"
#include "Logging/AppLogger.h"
#include "Logging/QtMessageFilter.h"
#include "Models/Constants.h"
#include "Models/ProgramFacts.h"
#include "Platform/AuthClient.h"
#include "Platform/BackendClients.h"
#include "Platform/BackendConfig.h"
#include "Platform/KeychainSecretStore.h"
#include "Platform/SettingWords.h"
#include "Platform/Sleeper.h"
#include "Platform/SystemFacts.h"
#include "Platform/UserDefaults.h"
#include "Platform/Workspace.h"
#include "ViewModels/CommandRouter.h"
#include "ViewModels/DiagnosticsFailureText.h"
#include "ViewModels/SettingsFileText.h"
#include "Views/Common/KeyboardFocus.h"
#include "Views/Common/WarningMessage.h"
#include "Views/Common/WorkspaceFailurePresenter.h"
#include "Views/Detail/AppDetailWindow.h"
#include "Views/Detail/DetailWindowRegistry.h"
#include "Views/Main/ContentView.h"
#include "Views/Main/FileSaveDialog.h"
#include "Views/Main/SettingsView.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>

namespace Quillmarten {

namespace {

constexpr QSize mainWindowMinimumContentSize(900, 560);
constexpr QSize mainWindowInitialSize(1200, 760);
constexpr QSize detailWindowContentSize(460, 640);

// Runs one export to its end; the exporter lives as long as the export.
QCoro::Task<void> exportWith(std::shared_ptr<DiagnosticsExporter> exporter)
{
    co_await exporter->exportDiagnostics();
}

// The database client the services are made with before the backend clients are configured: it
// reaches the configured database on its first call, so that making the services touches nothing.
class DeferredDatabaseClient final : public FirebaseDatabaseClient
{
public:
    QCoro::Task<std::optional<QJsonValue>> value(QString path) override
    {
        const std::shared_ptr<FirebaseDatabaseClient> client = live();
        co_return co_await client->value(std::move(path));
    }
    QCoro::Task<void> update(QJsonObject values) override
    {
        const std::shared_ptr<FirebaseDatabaseClient> client = live();
        co_await client->update(std::move(values));
    }
    QString newChildKey(const QString &path) override { return live()->newChildKey(path); }
    QCoro::Task<QJsonObject> children(QString path, QString orderedByChild, QString equalTo) override
    {
        const std::shared_ptr<FirebaseDatabaseClient> client = live();
        co_return co_await client->children(std::move(path), std::move(orderedByChild), std::move(equalTo));
    }
    QJsonValue increment(qint64 amount) override { return live()->increment(amount); }
    QCoro::Task<std::optional<QJsonObject>> lastByPriority(QString path) override
    {
        const std::shared_ptr<FirebaseDatabaseClient> client = live();
        co_return co_await client->lastByPriority(std::move(path));
    }

private:
    std::shared_ptr<FirebaseDatabaseClient> live()
    {
        if (!m_live)
            m_live = std::make_shared<LiveFirebaseDatabaseClient>();
        return m_live;
    }

    std::shared_ptr<FirebaseDatabaseClient> m_live;
};

// The live facts live as long as the process.
std::shared_ptr<const SystemFacts> liveFacts()
{
    return std::shared_ptr<const SystemFacts>(&SystemFacts::live(), [](const SystemFacts *) {});
}

// The widget whose size is the window's content size.
QWidget *contentOf(QMainWindow &window)
{
    QWidget *central = window.centralWidget();
    return central ? central : &window;
}

void bringToFront(QWidget &window)
{
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace

QuillmartenApp::Dependencies QuillmartenApp::Dependencies::live()
{
    return live(liveFacts());
}

QuillmartenApp::Dependencies
QuillmartenApp::Dependencies::live(std::shared_ptr<const SystemFacts> systemFacts)
{
    Dependencies live;
    live.systemFacts = systemFacts ? std::move(systemFacts) : liveFacts();
    // Before the settings are first read: what the log says of a settings file with a mistake
    // names each setting as the window does.
    nameSettingsInTheLogBy(&settingInWords);
    live.defaults = &UserDefaults::standard();
    // Connected before the event loop delivers what the settings found while they were made.
    [[maybe_unused]] static const QMetaObject::Connection settingsTrouble =
        connect(live.defaults, &UserDefaults::fileTrouble, live.defaults,
                [](const QString &line) { AppLogger::app().warning(line); });
    live.makeReportService = [] {
        return std::make_shared<ReportService>(std::make_shared<DeferredDatabaseClient>());
    };
    live.readUploadPolicy = [] { return BackendConfig::shared().uploadPolicy; };
    live.makeIconUploader = [](const S3UploadPolicy &policy) -> std::shared_ptr<IconUploading> {
        return std::make_shared<S3IconUploader>(policy, BackendConfig::shared().iconBaseURL);
    };
    live.makeAppCreationService = [](std::shared_ptr<IconUploading> uploader, const QString &version) {
        return std::make_shared<AppCreationService>(std::make_shared<DeferredDatabaseClient>(),
                                                    std::move(uploader), version);
    };
    live.makeAnalyticsStore = [defaults = live.defaults]() -> std::shared_ptr<AnalyticsStore> {
        return std::make_shared<UserDefaultsAnalyticsStore>(*defaults);
    };
    live.makeAnalyticsService = [](std::shared_ptr<AnalyticsStore> store, const DeviceSnapshot &device) {
        return std::make_shared<AnalyticsService>(std::make_shared<DeferredDatabaseClient>(),
                                                  std::move(store), device);
    };
    live.configureBackend = [] {
        KeychainSecretStore::setUnavailableNotice(
            [](const QString &message) { AppLogger::app().error(message); });
        BackendClients::configure(BackendConfig::shared());
    };
    live.logLaunch = [](const QString &line) { AppLogger::app().info(line); };
    live.makeSourceStore = [defaults = live.defaults] {
        return std::make_unique<SourceDirectoryStore>(*defaults);
    };

    live.makeAuthService = [] {
        return std::make_shared<AuthService>(std::make_shared<LiveFirebaseDatabaseClient>());
    };
    live.makeUpdater = [] { return std::make_unique<UpdaterViewModel>(); };
    live.makeLibraryStore = [](SourceDirectoryStore &sourceStore) {
        return std::make_unique<AppLibraryStore>(sourceStore);
    };
    live.makeMainWindow = liveMainWindow();
    live.makeDetailWindow = liveDetailWindow();

    live.workspace = std::make_shared<DesktopWorkspace>();
    live.chooseFolders = &Quillmarten::chooseFolders;
    live.exportDiagnostics = [facts = live.systemFacts] {
        DiagnosticsExporter::Dependencies dependencies =
            DiagnosticsExporter::live(BackendConfig::shared(), std::make_shared<FileSaveDialog>());
        // The report describes the machine the program takes itself to run on.
        dependencies.facts = facts.get();
        // Told before the save dialog that may follow.
        dependencies.failed = [](const DiagnosticsFailure &failure) {
            warningMessage(diagnosticsFailureMessage(failure))->exec();
        };
        exportWith(std::make_shared<DiagnosticsExporter>(std::move(dependencies)));
    };
    live.websiteURL = Constants::websiteURL();
    live.helpURL = Constants::helpURL();
    live.feedbackURL = Constants::feedbackURL();
    live.bugReportURL = Constants::bugReportURL();
    return live;
}

MainWindowFactory QuillmartenApp::liveMainWindow()
{
    return [](const WindowEnvironment &environment) -> QWidget * {
        ContentView::Environment window;
        window.router = environment.router;
        window.workspace = environment.workspace;
        window.openDetailWindow = environment.openDetailWindow;
        window.chooseFolders = environment.chooseFolders;
        window.website = environment.website;
        window.sleeper = std::make_shared<TimerSleeper>();
        return new ContentView(*environment.store, *environment.defaults, environment.services,
                               std::move(window));
    };
}

DetailWindowFactory QuillmartenApp::liveDetailWindow()
{
    return [](const QString &bundlePath, const WindowEnvironment &environment) -> QWidget * {
        AppDetailWindow::Environment window;
        window.router = environment.router;
        window.workspace = environment.workspace;
        window.sleeper = std::make_shared<TimerSleeper>();
        return new AppDetailWindow(bundlePath, *environment.store, environment.services, std::move(window));
    };
}

QuillmartenApp::QuillmartenApp(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies))
    , m_detailWindows(new DetailWindowRegistry(
          [this](const QString &bundlePath) { return makeDetailWindow(bundlePath); }))
{
    Dependencies &make = m_dependencies;
    const SystemFacts &facts = *make.systemFacts;

    m_reportService = make.makeReportService();
    const std::shared_ptr<IconUploading> uploader = make.makeIconUploader(make.readUploadPolicy());
    m_appCreationService = make.makeAppCreationService(uploader, appShortVersion());
    const std::shared_ptr<AnalyticsStore> analyticsStore = make.makeAnalyticsStore();
    m_device = DeviceSnapshot::current(facts);
    m_analytics = make.makeAnalyticsService(analyticsStore, m_device);
    make.configureBackend();
    make.logLaunch(launchLine(facts));
    m_sourceStore = make.makeSourceStore();
    if (make.keepsWindowFrames && make.defaults)
        m_placement = new WindowPlacement(*make.defaults, this);
    // The authentication service, the updater and the library store follow when the windows
    // are first built.
    // What the desktop cannot open is told over whichever window is in front.
    if (make.workspace) {
        new WorkspaceFailurePresenter(*make.workspace, this);
        m_qtMessageFilter = std::make_unique<QtMessageFilter>();
    }
}

QWidget *QuillmartenApp::settingsFileNotice() const
{
    return m_settingsFileNotice;
}

QuillmartenApp::~QuillmartenApp()
{
    // The windows use the stores and services below; they go first.
    QList<QPointer<QWidget>> windows = m_mainWindows;
    windows.append(m_settingsWindow);
    for (const QPointer<QWidget> &window : windows)
        delete window.data();
    delete m_detailWindows;
    m_sharedMenuBar.reset();
    delete m_menus;
    delete m_router;
}

QString QuillmartenApp::programVersion()
{
    return QStringLiteral(QUILLMARTEN_VERSION);
}

QIcon QuillmartenApp::programIcon()
{
    QIcon icon;
    for (const int side : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/hicolor/%1x%1/apps/quillmarten.png").arg(side),
                     QSize(side, side));
    return icon;
}

std::shared_ptr<AuthService> QuillmartenApp::auth()
{
    if (!m_auth)
        m_auth = m_dependencies.makeAuthService();
    return m_auth;
}

UpdaterViewModel &QuillmartenApp::updater()
{
    if (!m_updater)
        m_updater = m_dependencies.makeUpdater();
    return *m_updater;
}

AppLibraryStore &QuillmartenApp::libraryStore()
{
    if (!m_libraryStore)
        m_libraryStore = m_dependencies.makeLibraryStore(*m_sourceStore);
    return *m_libraryStore;
}

void QuillmartenApp::start()
{
    QApplication::setWindowIcon(programIcon());
    KeyboardFocus::showInEveryWindow();
    KeyboardFocus::returnPressesTheFocusedButton();
    buildSharedObjects();
    if (m_dependencies.defaults) {
        connect(m_dependencies.defaults, &UserDefaults::saveFailed, this,
                [this](const QString &reason) { tellOfUnsavedSettings(reason, nullptr); });
        // A hand edit read while the program runs is told as one read at the start is.
        connect(m_dependencies.defaults, &UserDefaults::unreadableFileRead, this,
                [this](const UserDefaults::UnreadableFile &file) { tellOfUnreadableFile(file, nullptr); });
    }
    tellOfUnreadableSettings(openMainWindow());
}

void QuillmartenApp::tellOfUnreadableSettings(QWidget *window)
{
    // Said once, over the first window: the log alone leaves the user with folders and switches
    // that changed for no reason they can see.
    UserDefaults *defaults = m_dependencies.defaults;
    if (!defaults)
        return;
    // A file set aside while an earlier run went on is told now when that run ended before it
    // could tell, in the words it would have used.
    const QList<UserDefaults::UnreadableFile> untold = defaults->untoldNotices();
    for (const UserDefaults::UnreadableFile &file : untold)
        tellOfUnreadableFile(file, window);
    if (defaults->unreadableAtStart())
        tellOfUnreadableFile(*defaults->unreadableAtStart(), window);
    else if (untold.isEmpty() && defaults->saveFailure())
        tellOfUnsavedSettings(*defaults->saveFailure(), window);
}

void QuillmartenApp::tellOfUnreadableFile(const UserDefaults::UnreadableFile &file, QWidget *window)
{
    UserDefaults *defaults = m_dependencies.defaults;
    const std::optional<QString> &saveFailure = defaults->saveFailure();
    QMessageBox *notice = warningMessage(unreadableSettingsMessage(file, saveFailure), window);
    // Its word that the settings cannot be saved stands for the notice of that alone.
    m_toldUnsavedSettings = m_toldUnsavedSettings || saveFailure.has_value();
    m_settingsFileNotice = notice;
    // Told once the person has answered it: a notice the program quit over, unanswered, is told
    // again at the next start.
    connect(notice, &QMessageBox::buttonClicked, defaults, [defaults, file] { defaults->noticeTold(file); });
    notice->open();
}

void QuillmartenApp::tellOfUnsavedSettings(const QString &reason, QWidget *window)
{
    // Once: saves that fail again after one succeeded are the log's to tell, and the window's
    // word that changes may not last still stands.
    if (m_toldUnsavedSettings)
        return;
    m_toldUnsavedSettings = true;
    QMessageBox *notice =
        warningMessage(unsavedSettingsMessage(m_dependencies.defaults->fileName(), reason), window);
    m_settingsFileNotice = notice;
    notice->open();
}

void QuillmartenApp::buildSharedObjects()
{
    auth();
    updater();
    libraryStore();
    if (!m_router) {
        m_router = new CommandRouter(this);
        followAccountWithoutMainWindow();
    }
    if (!m_menus) {
        MenuBuilder::Dependencies menus;
        menus.router = m_router;
        menus.auth = m_auth;
        menus.updater = m_updater.get();
        menus.workspace = m_dependencies.workspace;
        menus.chooseFolders = m_dependencies.chooseFolders;
        menus.exportDiagnostics = m_dependencies.exportDiagnostics;
        menus.showSettings = [this] { showSettings(); };
        menus.showMainWindow = [this] { showMainWindow(); };
        menus.quit = [this] { quit(); };
        menus.websiteURL = m_dependencies.websiteURL;
        menus.helpURL = m_dependencies.helpURL;
        menus.feedbackURL = m_dependencies.feedbackURL;
        menus.bugReportURL = m_dependencies.bugReportURL;
        menus.version = appShortVersion();
        menus.layout = m_dependencies.menuLayout;
        m_menus = new MenuBuilder(std::move(menus), this);
        if (m_dependencies.menuLayout == MenuLayout::macOS) {
            // One menu bar serves every window there, and stays when the last window closes.
            m_sharedMenuBar = std::make_unique<QMenuBar>();
            m_menus->populate(*m_sharedMenuBar);
        }
    }
}

void QuillmartenApp::followAccountWithoutMainWindow()
{
    // Each main window hands the account over itself (with its sidebar's selection); without one,
    // a sign-in from a detail window must still reach the favourites of its toolbar.
    connect(m_auth.get(), &AuthService::accountChanged, this,
            [this](const std::optional<UserAccount> &account) {
                if (mainWindows().isEmpty())
                    libraryStore().library().setAccount(account);
            });
    // The main window presents the sign-in sheet; asked for from another window, it comes to the
    // front with it.
    connect(m_auth.get(), &AuthService::showLoginSheetChanged, this, [this](bool show) {
        if (show && !mainWindows().contains(QApplication::activeWindow()))
            showMainWindow();
    });
}

ReportFlowServices QuillmartenApp::reportFlowServices()
{
    ReportFlowServices services;
    services.auth = auth();
    services.reportService = m_reportService;
    services.appCreationService = m_appCreationService;
    services.analytics = m_analytics;
    services.onAppCreated = [store = QPointer<AppLibraryStore>(&libraryStore())](const CreatedApp &created) {
        if (store)
            store->applyCreatedApp(created);
    };
    services.systemFacts = m_dependencies.systemFacts;
    return services;
}

WindowEnvironment QuillmartenApp::windowEnvironment()
{
    WindowEnvironment environment;
    environment.auth = auth();
    environment.analytics = m_analytics;
    environment.store = &libraryStore();
    environment.services = reportFlowServices();
    environment.router = m_router;
    environment.defaults = m_dependencies.defaults;
    environment.systemFacts = m_dependencies.systemFacts;
    environment.workspace = m_dependencies.workspace;
    environment.chooseFolders = m_dependencies.chooseFolders;
    environment.website = m_dependencies.websiteURL;
    environment.openDetailWindow = [app = QPointer<QuillmartenApp>(this)](const QString &bundlePath) {
        if (app)
            app->openDetailWindow(bundlePath);
    };
    return environment;
}

QMainWindow *QuillmartenApp::presentWindow(QWidget *root)
{
    auto *window = qobject_cast<QMainWindow *>(root);
    if (!window) {
        window = new QMainWindow;
        window->setCentralWidget(root);
    }
    // A window's view state (list view model, coordinator) lives exactly as long as the window.
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (m_menus && m_dependencies.menuLayout != MenuLayout::macOS)
        m_menus->populate(*window->menuBar());
    return window;
}

QWidget *QuillmartenApp::openMainWindow()
{
    if (!m_dependencies.makeMainWindow)
        return nullptr;
    buildSharedObjects();
    QWidget *root = m_dependencies.makeMainWindow(windowEnvironment());
    if (!root)
        return nullptr;
    QMainWindow *window = presentWindow(root);
    QWidget *content = contentOf(*window);
    content->setMinimumSize(content->minimumSize().expandedTo(mainWindowMinimumContentSize));
    if (window->windowTitle().isEmpty())
        window->setWindowTitle(QCoreApplication::applicationName());
    QSize size = mainWindowInitialSize.expandedTo(window->minimumSizeHint());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize()).expandedTo(window->minimumSizeHint());
    window->resize(size);
    if (m_placement)
        m_placement->place(*window, WindowKind::main);
    m_mainWindows.append(window);
    connect(window, &QObject::destroyed, this, [this] { m_mainWindows.removeAll(nullptr); });
    bringToFront(*window);
    return window;
}

QWidget *QuillmartenApp::showMainWindow()
{
    const QList<QWidget *> windows = mainWindows();
    if (windows.isEmpty())
        return openMainWindow();
    QWidget *window = windows.constLast();
    if (window->isMinimized())
        window->showNormal();
    bringToFront(*window);
    return window;
}

QWidget *QuillmartenApp::detailWindow(const QString &bundlePath) const
{
    return m_detailWindows->window(bundlePath);
}

QWidget *QuillmartenApp::openDetailWindow(const QString &bundlePath)
{
    if (!m_dependencies.makeDetailWindow)
        return nullptr;
    return m_detailWindows->open(bundlePath);
}

QWidget *QuillmartenApp::makeDetailWindow(const QString &bundlePath)
{
    buildSharedObjects();
    QWidget *root = m_dependencies.makeDetailWindow(bundlePath, windowEnvironment());
    if (!root)
        return nullptr;
    QMainWindow *window = presentWindow(root);
    if (window->windowTitle().isEmpty())
        window->setWindowTitle(tr("App Details"));
    const int menuHeight = window->menuWidget() ? window->menuWidget()->sizeHint().height() : 0;
    window->resize(detailWindowContentSize.width(), detailWindowContentSize.height() + menuHeight);
    if (m_placement)
        m_placement->place(*window, WindowKind::detail);
    return window;
}

QWidget *QuillmartenApp::showSettings()
{
    buildSharedObjects();
    if (!m_settingsWindow || !m_settingsWindow->isVisible()) {
        auto *settings =
            new SettingsView(*m_sourceStore, *m_dependencies.defaults, m_dependencies.chooseFolders);
        settings->setAttribute(Qt::WA_DeleteOnClose);
        settings->setWindowTitle(tr("Settings"));
        if (m_dependencies.menuLayout != MenuLayout::macOS) {
            // Escape closes it as it closes the program's other dialogs. The close keys are the
            // menus' own, which answer here too: a second action on them would make both deaf.
            auto *close = new QAction(settings);
            close->setShortcut(QKeySequence(Qt::Key_Escape));
            settings->addAction(close);
            connect(close, &QAction::triggered, settings, &QWidget::close);
        }
        if (m_placement)
            m_placement->place(*settings, WindowKind::settings);
        m_settingsWindow = settings;
    }
    bringToFront(*m_settingsWindow);
    return m_settingsWindow;
}

QList<QWidget *> QuillmartenApp::mainWindows() const
{
    QList<QWidget *> windows;
    for (const QPointer<QWidget> &window : m_mainWindows) {
        // A closed window waits for its deletion out of sight; it is gone for the user.
        if (window && window->isVisible())
            windows.append(window);
    }
    return windows;
}

void QuillmartenApp::quit()
{
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

} // namespace Quillmarten
