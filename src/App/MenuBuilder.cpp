#include "App/MenuBuilder.h"

#include "App/UpdaterViewModel.h"
#include "Backend/AuthService.h"
#include "Inventory/AppLibraryStore.h"
#include "Inventory/SourceDirectoryStore.h"
#include "Platform/UpdateController.h"
#include "Platform/Workspace.h"
#include "ViewModels/AppListViewModel.h"
#include "ViewModels/CommandRouter.h"
#include "Views/Common/OutsideText.h"
#include "Views/Common/Palette.h"
#include "Views/Common/TextStyles.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>

namespace Quillmarten {

namespace {

const QString programName = QStringLiteral("Quillmarten");
constexpr int aboutIconSide = 64;

// Menu texts take "&" for a mnemonic; a name from outside is shown as it is.
QString literalMenuText(QString text)
{
    return text.replace(u'&', QStringLiteral("&&"));
}

// The entries of "Filter by Status" are shown as they stand, without translation.
QString filterTitle(StatusScope scope)
{
    switch (scope) {
    case StatusScope::all:
        return QStringLiteral("All apps");
    case StatusScope::worksFine:
        return QStringLiteral("Works fine");
    case StatusScope::someProblems:
        return QStringLiteral("Some problems");
    case StatusScope::doesntWork:
        return QStringLiteral("Doesn't work");
    case StatusScope::unknown:
        break;
    }
    return QStringLiteral("Unknown / No reports");
}

bool sortsByStatus(const QList<AppRowComparator> &order)
{
    return !order.isEmpty() && order.first().field.kind == AppRowComparator::Field::Kind::version;
}

QAction *addItem(QMenu &menu, const QString &text, const QKeySequence &shortcut = QKeySequence())
{
    QAction *action = menu.addAction(text);
    action->setShortcut(shortcut);
    return action;
}

QAction *addCheckItem(QMenu &menu, const QString &text, QActionGroup *group = nullptr,
                      const QKeySequence &shortcut = QKeySequence())
{
    QAction *action = addItem(menu, text, shortcut);
    action->setCheckable(true);
    if (group)
        group->addAction(action);
    return action;
}

// The entries of a picker show one mark at most; which one is the view model's to say.
QActionGroup *pickerGroup(QObject *parent)
{
    auto *group = new QActionGroup(parent);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    return group;
}

// Keeps one menu bar's items in step with the window in front, what it published, the account
// and the updater. Lives as long as its menu bar.
class MenuBarState : public QObject
{
public:
    MenuBarState(const MenuBarActions &actions, CommandRouter &router, AuthService &auth,
                 UpdaterViewModel &updater, QMenuBar &bar)
        : QObject(&bar)
        , m_actions(actions)
        , m_router(router)
        , m_auth(&auth)
        , m_updater(&updater)
    {
        connect(&router, &CommandRouter::valuesChanged, this, &MenuBarState::refresh);
        connect(&auth, &AuthService::accountChanged, this, &MenuBarState::refresh);
        connect(&updater, &UpdaterViewModel::canCheckForUpdatesChanged, this, &MenuBarState::refresh);
        refresh();
    }

    void refresh()
    {
        followListViewModel();
        refreshFileMenu();
        refreshViewMenu();
        refreshAccountMenu();
        m_actions.checkForUpdates->setEnabled(m_updater && m_updater->canCheckForUpdates());
    }

private:
    // The view model in front announces its own changes and its store's; the folder list lives
    // in the source-folder store behind that store.
    void followListViewModel()
    {
        AppListViewModel *model = m_router.listViewModel();
        if (model == m_followed)
            return;
        disconnect(m_modelConnection);
        disconnect(m_foldersConnection);
        m_followed = model;
        if (!model)
            return;
        m_modelConnection = connect(model, &AppListViewModel::changed, this, &MenuBarState::refresh);
        m_foldersConnection =
            connect(&model->store().sourceStore(), &SourceDirectoryStore::directoriesChanged, this,
                    &MenuBarState::refresh);
    }

    void refreshFileMenu()
    {
        AppListViewModel *model = m_followed;
        const std::optional<ReportCommand> report = m_router.reportCommand();
        const std::optional<OpenDetailCommand> openDetail = m_router.openDetailCommand();
        m_actions.rescan->setEnabled(model);
        m_actions.refreshCatalog->setEnabled(model);
        m_actions.newStatusReport->setEnabled(report && report->isEnabled);
        m_actions.openInNewWindow->setEnabled(openDetail && openDetail->isEnabled);
        m_actions.addFolder->setEnabled(model && model->store().sourceStore().directories().size() <
                                                     SourceDirectoryStore::maxDirectories);
    }

    void refreshViewMenu()
    {
        AppListViewModel *model = m_followed;
        const QList<QAction *> items = {m_actions.compatibilityLens,
                                        m_actions.infoLens,
                                        m_actions.filterMenu->menuAction(),
                                        m_actions.showOnlyMatched,
                                        m_actions.sortMenu->menuAction(),
                                        m_actions.toggleSidebar,
                                        m_actions.showInspector};
        for (QAction *item : items)
            item->setEnabled(model);

        m_actions.compatibilityLens->setChecked(model && model->lens() == TableLens::compatibility);
        m_actions.infoLens->setChecked(model && model->lens() == TableLens::info);
        // Favourites, Watching and Updates Available count as "All apps" here.
        const StatusScope *selected = model ? model->selection().statusScope() : nullptr;
        const StatusScope scope = selected ? *selected : StatusScope::all;
        for (qsizetype index = 0; index < m_actions.filterScopes.size(); ++index)
            m_actions.filterScopes.at(index)->setChecked(allStatusScopes.at(size_t(index)) == scope);
        m_actions.showOnlyMatched->setChecked(model && model->showsOnlyMatched());
        const bool byStatus = model && sortsByStatus(model->sortOrder());
        m_actions.sortByName->setChecked(!byStatus);
        m_actions.sortByStatus->setChecked(byStatus);
        m_actions.showInspector->setChecked(model && model->isInspectorPresented());
        const bool sidebarShown = !model || model->isSidebarPresented();
        if (m_actions.toggleSidebar->isCheckable())
            m_actions.toggleSidebar->setChecked(model && sidebarShown);
        else
            m_actions.toggleSidebar->setText(sidebarShown ? MenuBuilder::tr("Hide Sidebar")
                                                          : MenuBuilder::tr("Show Sidebar"));
    }

    void refreshAccountMenu()
    {
        const std::optional<UserAccount> account = m_auth ? m_auth->account() : std::nullopt;
        if (account)
            m_actions.signedInAs->setText(
                literalMenuText(tr("Signed in as @%1").arg(OutsideText::shown(account->username))));
        m_actions.signedInAs->setVisible(account.has_value());
        m_actions.signOut->setVisible(account.has_value());
        m_actions.signIn->setVisible(!account);
    }

    MenuBarActions m_actions;
    CommandRouter &m_router;
    QPointer<AuthService> m_auth;
    QPointer<UpdaterViewModel> m_updater;
    QPointer<AppListViewModel> m_followed;
    QMetaObject::Connection m_modelConnection;
    QMetaObject::Connection m_foldersConnection;
};

} // namespace

MenuBuilder::MenuBuilder(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies))
{
    Q_ASSERT(m_dependencies.router && m_dependencies.auth && m_dependencies.updater);
    connect(&m_dependencies.updater->controller(), &UpdateController::checkFinished, this,
            &MenuBuilder::showUpdateResult);
}

MenuBuilder::~MenuBuilder() = default;

MenuBarActions MenuBuilder::populate(QMenuBar &bar)
{
    CommandRouter *router = m_dependencies.router;
    const std::shared_ptr<AuthService> auth = m_dependencies.auth;
    const QPointer<UpdaterViewModel> updater = m_dependencies.updater;
    MenuBarActions actions;

    const bool macOS = m_dependencies.layout == MenuLayout::macOS;
    actions.applicationMenu = macOS ? nullptr : bar.addMenu(programName);
    // File menu: the standard new-window item is not offered; Ctrl+N is the new report.
    QMenu &file = *bar.addMenu(tr("&File"));
    actions.fileMenu = &file;
    actions.rescan = addItem(file, tr("Rescan Applications"), QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(actions.rescan, &QAction::triggered, this, [router] {
        // Each choice starts a run of its own; nothing waits for it.
        if (AppListViewModel *model = router->listViewModel())
            model->store().rescan();
    });
    actions.refreshCatalog =
        addItem(file, tr("Refresh Catalog"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    connect(actions.refreshCatalog, &QAction::triggered, this, [router] {
        if (AppListViewModel *model = router->listViewModel())
            model->store().refresh();
    });
    file.addSeparator();
    actions.newStatusReport =
        addItem(file, tr("New Status Report\u2026"), QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(actions.newStatusReport, &QAction::triggered, this, [router] {
        const std::optional<ReportCommand> command = router->reportCommand();
        if (command && command->perform)
            command->perform();
    });
    actions.openInNewWindow = addItem(file, tr("Open in New Window"), QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(actions.openInNewWindow, &QAction::triggered, this, [router] {
        const std::optional<OpenDetailCommand> command = router->openDetailCommand();
        if (command && command->perform)
            command->perform();
    });
    file.addSeparator();
    actions.addFolder =
        addItem(file, tr("Add Folder to Scan\u2026"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    connect(actions.addFolder, &QAction::triggered, this, [router, choose = m_dependencies.chooseFolders] {
        AppListViewModel *model = router->listViewModel();
        if (!model || !choose)
            return;
        // The chooser runs an event loop of its own, in which the window may go away; the
        // source-folder store lives on.
        const QPointer<SourceDirectoryStore> folders = &model->store().sourceStore();
        const QList<QUrl> chosen = choose();
        if (!chosen.isEmpty() && folders)
            folders->add(chosen);
    });
    file.addSeparator();
    actions.closeWindow = addItem(file, macOS ? tr("Close") : tr("Close Window"));
    actions.closeWindow->setShortcuts(QKeySequence::Close);
    connect(actions.closeWindow, &QAction::triggered, this, [] {
        if (QWidget *front = QApplication::activeWindow())
            front->close();
    });

    // The application items belong to a menu of this bar, so that they live as long as it does.
    // On macOS the system takes them out of the File menu into its application menu.
    QMenu &applicationItems = actions.applicationMenu ? *actions.applicationMenu : file;
    actions.about = addItem(applicationItems, tr("About Quillmarten"));
    actions.about->setMenuRole(QAction::AboutRole);
    connect(actions.about, &QAction::triggered, this, &MenuBuilder::showAbout);
    actions.checkForUpdates = addItem(applicationItems, tr("Check for Updates\u2026"));
    actions.checkForUpdates->setMenuRole(QAction::ApplicationSpecificRole);
    connect(actions.checkForUpdates, &QAction::triggered, this, [updater] {
        if (updater)
            updater->checkForUpdates();
    });
    if (!macOS)
        applicationItems.addSeparator();
    actions.settings =
        addItem(applicationItems, tr("Settings\u2026"), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    actions.settings->setMenuRole(QAction::PreferencesRole);
    connect(actions.settings, &QAction::triggered, this, [show = m_dependencies.showSettings] {
        if (show)
            show();
    });
    if (!macOS)
        applicationItems.addSeparator();
    actions.quit = addItem(applicationItems, tr("Quit Quillmarten"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    actions.quit->setMenuRole(QAction::QuitRole);
    connect(actions.quit, &QAction::triggered, this, [quit = m_dependencies.quit] {
        if (quit)
            quit();
    });

    // View menu.
    QMenu &view = *bar.addMenu(tr("&View"));
    actions.viewMenu = &view;
    QActionGroup *lenses = pickerGroup(&view);
    actions.compatibilityLens =
        addCheckItem(view, tr("as Compatibility"), lenses, QKeySequence(Qt::CTRL | Qt::Key_1));
    actions.infoLens = addCheckItem(view, tr("as Info"), lenses, QKeySequence(Qt::CTRL | Qt::Key_2));
    view.addSeparator();
    actions.filterMenu = view.addMenu(tr("Filter by Status"));
    QActionGroup *scopes = pickerGroup(actions.filterMenu);
    for (StatusScope scope : allStatusScopes)
        actions.filterScopes.append(addCheckItem(*actions.filterMenu, filterTitle(scope), scopes));
    actions.showOnlyMatched = addCheckItem(view, tr("Show Only Matched Apps"));
    actions.sortMenu = view.addMenu(tr("Sort By"));
    QActionGroup *sorts = pickerGroup(actions.sortMenu);
    actions.sortByName = addCheckItem(*actions.sortMenu, tr("Name"), sorts);
    actions.sortByStatus = addCheckItem(*actions.sortMenu, tr("Status"), sorts);
    view.addSeparator();
    // The platform's sidebar item: macOS names what choosing it does; elsewhere it is a check item.
    if (macOS) {
        actions.toggleSidebar =
            addItem(view, tr("Hide Sidebar"), QKeySequence(Qt::CTRL | Qt::META | Qt::Key_S));
    } else {
        actions.toggleSidebar = addCheckItem(view, tr("Show Sidebar"), nullptr, QKeySequence(Qt::Key_F9));
    }
    actions.showInspector =
        addCheckItem(view, tr("Show Inspector"), nullptr, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I));

    // Account menu, where the platform puts a menu of the program's own.
    QMenu &account = *bar.addMenu(tr("&Account"));
    actions.accountMenu = &account;
    actions.signedInAs = account.addAction(QString());
    actions.signedInAs->setEnabled(false);
    actions.signOut = account.addAction(tr("Sign Out"));
    connect(actions.signOut, &QAction::triggered, this, [auth] { auth->signOut(); });
    actions.signIn = account.addAction(tr("Sign In\u2026"));
    connect(actions.signIn, &QAction::triggered, this, [auth] { auth->setShowLoginSheet(true); });

    // Window menu: the way back to a main window once the last one was closed.
    QMenu &windows = *bar.addMenu(tr("&Window"));
    actions.windowMenu = &windows;
    actions.mainWindow = addItem(windows, tr("Main Window"), QKeySequence(Qt::CTRL | Qt::Key_0));
    connect(actions.mainWindow, &QAction::triggered, this, [show = m_dependencies.showMainWindow] {
        if (show)
            show();
    });

    // Help menu: the program's own links in place of the standard help item.
    QMenu &help = *bar.addMenu(tr("&Help"));
    actions.helpMenu = &help;
    const std::shared_ptr<Workspace> workspace = m_dependencies.workspace;
    const auto opening = [workspace](const QUrl &url) {
        return [workspace, url] {
            if (workspace)
                workspace->openURL(url);
        };
    };
    actions.support = help.addAction(tr("Quillmarten Support"));
    connect(actions.support, &QAction::triggered, this, opening(m_dependencies.helpURL));
    actions.exportDiagnostics = help.addAction(tr("Export Diagnostics\u2026"));
    connect(actions.exportDiagnostics, &QAction::triggered, this,
            [exportDiagnostics = m_dependencies.exportDiagnostics] {
                if (exportDiagnostics)
                    exportDiagnostics();
            });
    help.addSeparator();
    actions.website = help.addAction(tr("Quillmarten Website"));
    connect(actions.website, &QAction::triggered, this, opening(m_dependencies.websiteURL));
    actions.feedback = help.addAction(tr("Submit Feedback\u2026"));
    connect(actions.feedback, &QAction::triggered, this, opening(m_dependencies.feedbackURL));
    actions.reportBug = help.addAction(tr("Report a Bug\u2026"));
    connect(actions.reportBug, &QAction::triggered, this, opening(m_dependencies.bugReportURL));

    auto *state = new MenuBarState(actions, *router, *auth, *m_dependencies.updater, bar);

    // The View items act on the view model in front when they are chosen, and the menus show
    // its state afterwards even where the choice changed nothing.
    const auto onModel = [router, state](auto change) {
        return [router, state, change] {
            if (AppListViewModel *model = router->listViewModel())
                change(*model);
            state->refresh();
        };
    };
    connect(actions.compatibilityLens, &QAction::triggered, state,
            onModel([](AppListViewModel &model) { model.setLens(TableLens::compatibility); }));
    connect(actions.infoLens, &QAction::triggered, state,
            onModel([](AppListViewModel &model) { model.setLens(TableLens::info); }));
    for (qsizetype index = 0; index < actions.filterScopes.size(); ++index) {
        const StatusScope scope = allStatusScopes.at(size_t(index));
        connect(actions.filterScopes.at(index), &QAction::triggered, state,
                onModel([scope](AppListViewModel &model) { model.setSelection(SidebarItem::scope(scope)); }));
    }
    connect(actions.showOnlyMatched, &QAction::triggered, state,
            onModel([](AppListViewModel &model) { model.setShowsOnlyMatched(!model.showsOnlyMatched()); }));
    connect(actions.sortByName, &QAction::triggered, state, onModel([](AppListViewModel &model) {
                model.setSortOrder({AppRowComparator{AppRowComparator::Field::name(), Qt::AscendingOrder}});
            }));
    connect(actions.sortByStatus, &QAction::triggered, state, onModel([](AppListViewModel &model) {
                model.setSortOrder({AppRowComparator{AppRowComparator::Field::version(model.focusKey()),
                                                     Qt::AscendingOrder}});
            }));
    connect(actions.showInspector, &QAction::triggered, state, onModel([](AppListViewModel &model) {
                model.setInspectorPresented(!model.isInspectorPresented());
            }));
    connect(actions.toggleSidebar, &QAction::triggered, state,
            onModel([](AppListViewModel &model) { model.setSidebarPresented(!model.isSidebarPresented()); }));
    return actions;
}

QString MenuBuilder::credits() const
{
    const QString site = m_dependencies.websiteURL.host();
    return tr("Made by the Quillmarten developers.") + u'\n' +
           tr("Compatibility data from the community at %1.").arg(site);
}

void MenuBuilder::showAbout()
{
    const QPalette palette = QApplication::palette();
    const QFont small = TextStyles::font(TextStyle::caption);
    const QString creditsHtml = credits().toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
    const QString text =
        QStringLiteral("<p><b>%1</b></p><p>%2</p>"
                       "<p style=\"font-size: %3pt; color: %4;\">%5</p>")
            .arg(programName, tr("Version %1").arg(m_dependencies.version).toHtmlEscaped(),
                 QString::number(small.pointSizeF()), Palette::secondaryText(palette).name(), creditsHtml);
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(tr("About Quillmarten"));
    box.setTextFormat(Qt::RichText);
    box.setText(text);
    const QIcon icon = QApplication::windowIcon();
    box.setIconPixmap(icon.pixmap(icon.actualSize(QSize(aboutIconSide, aboutIconSide))));
    // A plain button: some styles put a stock icon on the standard ones.
    QPushButton *ok = box.addButton(QMessageBox::Ok);
    ok->setIcon(QIcon());
    box.setEscapeButton(ok);
    box.exec();
}

QWidget *MenuBuilder::showUpdateResult(const UpdateCheckResult &result)
{
    auto *box = new QMessageBox(QApplication::activeWindow());
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The texts carry versions read from the feed: never markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(OutsideText::shown(result.headline));
    box->setInformativeText(OutsideText::shownMultiline(result.message));
    if (auto *informative = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);

    using Outcome = UpdateCheckResult::Outcome;
    box->setIcon(result.outcome == Outcome::failed ? QMessageBox::Warning : QMessageBox::Information);
    if (result.outcome == Outcome::updateAvailable && result.downloadPage) {
        QPushButton *open = box->addButton(tr("Open Download Page"), QMessageBox::AcceptRole);
        box->addButton(tr("Not Now"), QMessageBox::RejectRole);
        box->setDefaultButton(open);
        connect(open, &QPushButton::clicked, this,
                [workspace = m_dependencies.workspace, page = *result.downloadPage] {
                    if (workspace)
                        workspace->openURL(page);
                });
    } else {
        box->setStandardButtons(QMessageBox::Ok);
    }
    box->open();
    return box;
}

} // namespace Quillmarten
