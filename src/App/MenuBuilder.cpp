/*
 * Builds one set of QActions for the program's menus and puts them into every menu bar handed to
 * populate. makeItems creates the actions, all parented to the builder; connectItems wires each
 * one to the command router, the auth service, the updater or a callback from the dependencies. It
 * also creates a MenuState that enables, checks and relabels the items whenever the router, the
 * account, the updater, the list view model in front or that model's folder store changes. An
 * application-wide event filter adds every action that has a shortcut to each eligible window as
 * it is shown, so the keys answer even in windows without menus. Update-check results arrive
 * through the updater's controller and are shown in message boxes that close themselves.
 */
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
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>

namespace Quillmarten {

namespace {

// Left untranslated: it titles the application menu and heads the about box.
const QString programName = QStringLiteral("Quillmarten");
// Side in pixels asked of the window icon for the about box; the icon may give a smaller pixmap.
constexpr int aboutIconSide = 64;

// Menu texts take "&" for a mnemonic; a name from outside is shown as it is.
QString literalMenuText(QString text)
{
    // Doubling each ampersand turns "A&B" into "A&&B", which a menu shows as "A&B" instead of
    // underlining B.
    return text.replace(u'&', QStringLiteral("&&"));
}

// The entries of "Filter by Status" are shown as they stand, without translation.
QString filterTitle(StatusScope scope)
{
    // The unknown case breaks out to the final return, so it gets "Unknown / No reports".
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
    // Only the first comparator counts: an order led by a version field is "Status", and an empty
    // order or any other leading field is "Name".
    return !order.isEmpty() && order.first().field.kind == AppRowComparator::Field::Kind::version;
}

// An item of the one set: its shortcut answers from every window that carries the set, whichever
// window's menus show it.
QAction *newItem(QObject *owner, const QString &text, const QKeySequence &shortcut = QKeySequence())
{
    // The owner parents the action, so the builder deletes every item when it goes.
    auto *action = new QAction(text, owner);
    action->setShortcut(shortcut);
    // The key fires while any window of the program is active, not only the window the action was
    // added to.
    action->setShortcutContext(Qt::ApplicationShortcut);
    return action;
}

QAction *newCheckItem(QObject *owner, const QString &text, QActionGroup *group = nullptr,
                      const QKeySequence &shortcut = QKeySequence())
{
    QAction *action = newItem(owner, text, shortcut);
    // A checkable item inside a group becomes one entry of a picker; without a group it toggles on
    // its own.
    action->setCheckable(true);
    if (group)
        group->addAction(action);
    return action;
}

// The entries of a picker show one mark at most; which one is the view model's to say.
QActionGroup *pickerGroup(QObject *parent)
{
    auto *group = new QActionGroup(parent);
    // ExclusiveOptional allows every entry to be unmarked, which refresh needs when no view model
    // is in front, for example both lenses cleared.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    return group;
}

// The windows that carry the items: the program's own windows and the sheets over them, not a
// menu or a tooltip, nor a dialog that holds the whole program until it closes.
bool carriesItems(const QWidget &window)
{
    const Qt::WindowType type = window.windowType();
    // Popups, tooltips and other window types are excluded by type; application-modal dialogs are
    // excluded even though they are dialogs.
    return (type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet) &&
           window.windowModality() != Qt::ApplicationModal;
}

// Keeps the items in step with the window in front, what it published, the account and the
// updater.
class MenuState : public QObject
{
public:
    // The router is held by reference and must outlive the state; auth and updater are held
    // through QPointer, so refresh treats a deleted one as absent.
    MenuState(const MenuBarActions &actions, CommandRouter &router, AuthService &auth,
              UpdaterViewModel &updater, QObject *parent)
        : QObject(parent)
        , m_actions(actions)
        , m_router(router)
        , m_auth(&auth)
        , m_updater(&updater)
    {
        connect(&router, &CommandRouter::valuesChanged, this, &MenuState::refresh);
        connect(&auth, &AuthService::accountChanged, this, &MenuState::refresh);
        connect(&updater, &UpdaterViewModel::canCheckForUpdatesChanged, this, &MenuState::refresh);
        // The first refresh brings every item in line before any signal arrives.
        refresh();
    }

    void refresh()
    {
        // Must run first: the refresh functions below read m_followed, which this sets to the
        // model now in front.
        followListViewModel();
        refreshFileMenu();
        refreshViewMenu();
        refreshAccountMenu();
        // A deleted updater leaves the item disabled.
        m_actions.checkForUpdates->setEnabled(m_updater && m_updater->canCheckForUpdates());
    }

private:
    // The view model in front announces its own changes and its store's; the folder list lives
    // in the source-folder store behind that store.
    void followListViewModel()
    {
        AppListViewModel *model = m_router.listViewModel();
        // Every refresh calls this, so the early return keeps the same model from being connected
        // twice.
        if (model == m_followed)
            return;
        // Drops the connections to the previous model; before the first model they are empty and
        // nothing happens.
        disconnect(m_modelConnection);
        disconnect(m_foldersConnection);
        m_followed = model;
        if (!model)
            return;
        m_modelConnection = connect(model, &AppListViewModel::changed, this, &MenuState::refresh);
        // Watching the folder store keeps "Add Folder" in step with the folder count even when the
        // model itself reports no change.
        m_foldersConnection = connect(&model->store().sourceStore(),
                                      &SourceDirectoryStore::directoriesChanged, this, &MenuState::refresh);
    }

    void refreshFileMenu()
    {
        AppListViewModel *model = m_followed;
        const std::optional<ReportCommand> report = m_router.reportCommand();
        const std::optional<OpenDetailCommand> openDetail = m_router.openDetailCommand();
        // A null model disables both; the pointer converts to false.
        m_actions.rescan->setEnabled(model);
        m_actions.refreshCatalog->setEnabled(model);
        m_actions.newStatusReport->setEnabled(report && report->isEnabled);
        m_actions.openInNewWindow->setEnabled(openDetail && openDetail->isEnabled);
        // The item turns off once the store holds maxDirectories folders, so a full store takes no
        // more.
        m_actions.addFolder->setEnabled(model && model->store().sourceStore().directories().size() <
                                                     SourceDirectoryStore::maxDirectories);
    }

    void refreshViewMenu()
    {
        AppListViewModel *model = m_followed;
        // The submenus take part through their menu actions, so with no model the whole Filter and
        // Sort submenus are disabled too.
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
        // With no model, or a sidebar item that is not a status scope, the "All apps" entry is
        // marked.
        const StatusScope scope = selected ? *selected : StatusScope::all;
        // filterScopes was built in allStatusScopes order, so entry i stands for scope i and
        // exactly one entry matches.
        for (qsizetype index = 0; index < m_actions.filterScopes.size(); ++index)
            m_actions.filterScopes.at(index)->setChecked(allStatusScopes.at(size_t(index)) == scope);
        m_actions.showOnlyMatched->setChecked(model && model->showsOnlyMatched());
        const bool byStatus = model && sortsByStatus(model->sortOrder());
        // Without a model "Name" stays marked and "Status" unmarked.
        m_actions.sortByName->setChecked(!byStatus);
        m_actions.sortByStatus->setChecked(byStatus);
        m_actions.showInspector->setChecked(model && model->isInspectorPresented());
        // Taken as shown when there is no model, so the macOS text falls back to "Hide Sidebar",
        // the text makeItems gave it.
        const bool sidebarShown = !model || model->isSidebarPresented();
        // Checkability tells the two forms from makeItems apart: the check item elsewhere, the
        // relabelled plain item on macOS.
        if (m_actions.toggleSidebar->isCheckable())
            m_actions.toggleSidebar->setChecked(model && sidebarShown);
        else
            m_actions.toggleSidebar->setText(sidebarShown ? MenuBuilder::tr("Hide Sidebar")
                                                          : MenuBuilder::tr("Show Sidebar"));
    }

    void refreshAccountMenu()
    {
        // A deleted auth service counts as signed out, so only "Sign In" shows.
        const std::optional<UserAccount> account = m_auth ? m_auth->account() : std::nullopt;
        if (account)
            m_actions.signedInAs->setText(literalMenuText(
                MenuBuilder::tr("Signed in as @%1").arg(OutsideText::shown(account->username))));
        m_actions.signedInAs->setVisible(account.has_value());
        m_actions.signOut->setVisible(account.has_value());
        m_actions.signIn->setVisible(!account);
    }

    // A copy of the builder's item pointers, taken after makeItems filled them; the items
    // themselves are shared, not copied.
    MenuBarActions m_actions;
    CommandRouter &m_router;
    QPointer<AuthService> m_auth;
    QPointer<UpdaterViewModel> m_updater;
    // Goes null when the model is destroyed, and the next followListViewModel then compares the
    // router's current model against null.
    QPointer<AppListViewModel> m_followed;
    QMetaObject::Connection m_modelConnection;
    QMetaObject::Connection m_foldersConnection;
};

} // namespace

MenuBuilder::MenuBuilder(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies))
{
    // Checked only in debug builds; the rest of the builder dereferences all three without checks.
    Q_ASSERT(m_dependencies.router && m_dependencies.auth && m_dependencies.updater);
    // Every finished check is shown here, whichever bar or window started it.
    connect(&m_dependencies.updater->controller(), &UpdateController::checkFinished, this,
            &MenuBuilder::showUpdateResult);
    // The order matters: connectItems and MenuState read the items makeItems creates.
    makeItems();
    connectItems();
    // Without an application object no filter is installed, and no window receives the shortcut
    // items.
    if (qApp)
        qApp->installEventFilter(this);
}

MenuBuilder::~MenuBuilder() = default;

void MenuBuilder::makeItems()
{
    const bool macOS = m_dependencies.layout == MenuLayout::macOS;
    MenuBarActions &items = m_items;

    // File menu: the standard new-window item is not offered; Ctrl+N is the new report.
    items.rescan = newItem(this, tr("Rescan Applications"), QKeySequence(Qt::CTRL | Qt::Key_R));
    items.refreshCatalog =
        newItem(this, tr("Refresh Catalog"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    items.newStatusReport = newItem(this, tr("New Status Report\u2026"), QKeySequence(Qt::CTRL | Qt::Key_N));
    items.openInNewWindow = newItem(this, tr("Open in New Window"), QKeySequence(Qt::CTRL | Qt::Key_O));
    items.addFolder =
        newItem(this, tr("Add Folder to Scan\u2026"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    // The platform's standard close keys replace the empty shortcut newItem set; they may be
    // several, hence setShortcuts.
    items.closeWindow = newItem(this, macOS ? tr("Close") : tr("Close Window"));
    items.closeWindow->setShortcuts(QKeySequence::Close);

    // On macOS the system takes these into its application menu by their roles.
    items.about = newItem(this, tr("About Quillmarten"));
    items.about->setMenuRole(QAction::AboutRole);
    items.checkForUpdates = newItem(this, tr("Check for Updates\u2026"));
    // ApplicationSpecificRole sends it to the macOS application menu next to About.
    items.checkForUpdates->setMenuRole(QAction::ApplicationSpecificRole);
    items.settings = newItem(this, tr("Settings\u2026"), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    items.settings->setMenuRole(QAction::PreferencesRole);
    items.quit = newItem(this, tr("Quit Quillmarten"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    items.quit->setMenuRole(QAction::QuitRole);

    // View menu.
    QActionGroup *lenses = pickerGroup(this);
    items.compatibilityLens =
        newCheckItem(this, tr("as Compatibility"), lenses, QKeySequence(Qt::CTRL | Qt::Key_1));
    items.infoLens = newCheckItem(this, tr("as Info"), lenses, QKeySequence(Qt::CTRL | Qt::Key_2));
    // The submenus are widgets and cannot take the builder, a plain QObject, as parent, so
    // unique_ptr members own them instead.
    m_filterMenu = std::make_unique<QMenu>(tr("Filter by Status"));
    items.filterMenu = m_filterMenu.get();
    QActionGroup *scopes = pickerGroup(this);
    // One entry per scope in allStatusScopes order; refreshViewMenu and connectItems both match
    // entries to scopes by index.
    for (StatusScope scope : allStatusScopes) {
        items.filterScopes.append(newCheckItem(this, filterTitle(scope), scopes));
        m_filterMenu->addAction(items.filterScopes.constLast());
    }
    items.showOnlyMatched = newCheckItem(this, tr("Show Only Matched Apps"));
    m_sortMenu = std::make_unique<QMenu>(tr("Sort By"));
    items.sortMenu = m_sortMenu.get();
    QActionGroup *sorts = pickerGroup(this);
    items.sortByName = newCheckItem(this, tr("Name"), sorts);
    items.sortByStatus = newCheckItem(this, tr("Status"), sorts);
    m_sortMenu->addActions({items.sortByName, items.sortByStatus});
    // The platform's sidebar item: macOS names what choosing it does; elsewhere it is a check item.
    if (macOS) {
        // On macOS a plain item whose text MenuState switches between Hide and Show.
        items.toggleSidebar =
            newItem(this, tr("Hide Sidebar"), QKeySequence(Qt::CTRL | Qt::META | Qt::Key_S));
    } else {
        items.toggleSidebar = newCheckItem(this, tr("Show Sidebar"), nullptr, QKeySequence(Qt::Key_F9));
    }
    items.showInspector =
        newCheckItem(this, tr("Show Inspector"), nullptr, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I));

    // Account menu.
    items.signedInAs = newItem(this, QString());
    // Disabled so it reads as a line and cannot be chosen.
    items.signedInAs->setEnabled(false);
    items.signOut = newItem(this, tr("Sign Out"));
    items.signIn = newItem(this, tr("Sign In\u2026"));

    // Window menu: the way back to a main window once the last one was closed.
    items.mainWindow = newItem(this, tr("Main Window"), QKeySequence(Qt::CTRL | Qt::Key_0));

    // Help menu: the program's own links in place of the standard help item.
    items.support = newItem(this, tr("Quillmarten Support"));
    items.exportDiagnostics = newItem(this, tr("Export Diagnostics\u2026"));
    items.website = newItem(this, tr("Quillmarten Website"));
    items.feedback = newItem(this, tr("Submit Feedback\u2026"));
    items.reportBug = newItem(this, tr("Report a Bug\u2026"));

    // Must run after every item exists. Only direct child actions with at least one shortcut are
    // collected; items such as About or Support are reached only through the menus.
    for (QAction *item : findChildren<QAction *>(Qt::FindDirectChildrenOnly)) {
        if (!item->shortcuts().isEmpty())
            m_shortcutItems.append(item);
    }
}

void MenuBuilder::connectItems()
{
    CommandRouter *router = m_dependencies.router;
    const std::shared_ptr<AuthService> auth = m_dependencies.auth;
    const QPointer<UpdaterViewModel> updater = m_dependencies.updater;
    const MenuBarActions &items = m_items;

    // The router is read at trigger time, so each choice acts on whichever model is in front then,
    // and does nothing without one.
    connect(items.rescan, &QAction::triggered, this, [router] {
        // Each choice starts a run of its own; nothing waits for it.
        if (AppListViewModel *model = router->listViewModel())
            model->store().rescan();
    });
    connect(items.refreshCatalog, &QAction::triggered, this, [router] {
        if (AppListViewModel *model = router->listViewModel())
            model->store().refresh();
    });
    connect(items.newStatusReport, &QAction::triggered, this, [router] {
        const std::optional<ReportCommand> command = router->reportCommand();
        // A command may be published without a perform function; then the choice does nothing.
        if (command && command->perform)
            command->perform();
    });
    connect(items.openInNewWindow, &QAction::triggered, this, [router] {
        const std::optional<OpenDetailCommand> command = router->openDetailCommand();
        if (command && command->perform)
            command->perform();
    });
    connect(items.addFolder, &QAction::triggered, this, [router, choose = m_dependencies.chooseFolders] {
        AppListViewModel *model = router->listViewModel();
        if (!model || !choose)
            return;
        // The chooser runs an event loop of its own, in which the window may go away; the
        // source-folder store lives on.
        const QPointer<SourceDirectoryStore> folders = &model->store().sourceStore();
        const QList<QUrl> chosen = choose();
        // An empty choice adds nothing, and a store destroyed during the chooser's loop drops the
        // choice.
        if (!chosen.isEmpty() && folders)
            folders->add(chosen);
    });
    connect(items.closeWindow, &QAction::triggered, this, [] {
        // Nothing happens when no window of the program is active.
        if (QWidget *front = QApplication::activeWindow())
            front->close();
    });

    connect(items.about, &QAction::triggered, this, &MenuBuilder::showAbout);
    connect(items.checkForUpdates, &QAction::triggered, this, [updater] {
        if (updater)
            updater->checkForUpdates();
    });
    connect(items.settings, &QAction::triggered, this, [show = m_dependencies.showSettings] {
        if (show)
            show();
    });
    connect(items.quit, &QAction::triggered, this, [quit = m_dependencies.quit] {
        if (quit)
            quit();
    });

    // The lambdas hold a share of the auth service, which keeps it alive as long as these
    // connections.
    connect(items.signOut, &QAction::triggered, this, [auth] { auth->signOut(); });
    connect(items.signIn, &QAction::triggered, this, [auth] { auth->setShowLoginSheet(true); });
    connect(items.mainWindow, &QAction::triggered, this, [show = m_dependencies.showMainWindow] {
        if (show)
            show();
    });

    const std::shared_ptr<Workspace> workspace = m_dependencies.workspace;
    // Builds a separate handler for each URL; every handler shares the workspace and does nothing
    // if it is null.
    const auto opening = [workspace](const QUrl &url) {
        return [workspace, url] {
            if (workspace)
                workspace->openURL(url);
        };
    };
    connect(items.support, &QAction::triggered, this, opening(m_dependencies.helpURL));
    connect(items.exportDiagnostics, &QAction::triggered, this,
            [exportDiagnostics = m_dependencies.exportDiagnostics] {
                if (exportDiagnostics)
                    exportDiagnostics();
            });
    connect(items.website, &QAction::triggered, this, opening(m_dependencies.websiteURL));
    connect(items.feedback, &QAction::triggered, this, opening(m_dependencies.feedbackURL));
    connect(items.reportBug, &QAction::triggered, this, opening(m_dependencies.bugReportURL));

    // Parented to the builder, so the state is deleted with it; dereferencing auth relies on the
    // asserted dependencies.
    auto *state = new MenuState(items, *router, *auth, *m_dependencies.updater, this);

    // The View items act on the view model in front when they are chosen, and the menus show
    // its state afterwards even where the choice changed nothing.
    const auto onModel = [router, state](auto change) {
        return [router, state, change] {
            if (AppListViewModel *model = router->listViewModel())
                change(*model);
            // Qt has already flipped the chosen item's check mark; refreshing puts it back to the
            // model's state, so choosing the already-marked "as Info" unmarks it in its
            // ExclusiveOptional group and refresh marks it again.
            state->refresh();
        };
    };
    // The state is the connection's context, so these connections end when the state is deleted.
    connect(items.compatibilityLens, &QAction::triggered, state,
            onModel([](AppListViewModel &model) { model.setLens(TableLens::compatibility); }));
    connect(items.infoLens, &QAction::triggered, state,
            onModel([](AppListViewModel &model) { model.setLens(TableLens::info); }));
    for (qsizetype index = 0; index < items.filterScopes.size(); ++index) {
        // Same index-to-scope matching as in refreshViewMenu.
        const StatusScope scope = allStatusScopes.at(size_t(index));
        connect(items.filterScopes.at(index), &QAction::triggered, state,
                onModel([scope](AppListViewModel &model) { model.setSelection(SidebarItem::scope(scope)); }));
    }
    connect(items.showOnlyMatched, &QAction::triggered, state,
            onModel([](AppListViewModel &model) { model.setShowsOnlyMatched(!model.showsOnlyMatched()); }));
    connect(items.sortByName, &QAction::triggered, state, onModel([](AppListViewModel &model) {
                // A single ascending name comparator replaces the whole order.
                model.setSortOrder({AppRowComparator{AppRowComparator::Field::name(), Qt::AscendingOrder}});
            }));
    connect(items.sortByStatus, &QAction::triggered, state, onModel([](AppListViewModel &model) {
                // A version field keyed by the model's focus, so sortsByStatus then reports
                // "Status".
                model.setSortOrder({AppRowComparator{AppRowComparator::Field::version(model.focusKey()),
                                                     Qt::AscendingOrder}});
            }));
    connect(items.showInspector, &QAction::triggered, state, onModel([](AppListViewModel &model) {
                model.setInspectorPresented(!model.isInspectorPresented());
            }));
    connect(items.toggleSidebar, &QAction::triggered, state,
            onModel([](AppListViewModel &model) { model.setSidebarPresented(!model.isSidebarPresented()); }));
}

MenuBarActions MenuBuilder::populate(QMenuBar &bar)
{
    const MenuBarActions &items = m_items;
    // The copy shares the builder's items; only the menu fields set below belong to this bar.
    MenuBarActions menus = items;
    const bool macOS = m_dependencies.layout == MenuLayout::macOS;
    // On macOS no application menu is made, and the field stays null as MenuBarActions documents.
    menus.applicationMenu = macOS ? nullptr : bar.addMenu(programName);

    QMenu &file = *bar.addMenu(tr("&File"));
    menus.fileMenu = &file;
    file.addActions({items.rescan, items.refreshCatalog});
    file.addSeparator();
    file.addActions({items.newStatusReport, items.openInNewWindow});
    file.addSeparator();
    file.addAction(items.addFolder);
    file.addSeparator();
    file.addAction(items.closeWindow);

    // The application items belong to a menu of this bar. On macOS the system takes them out of the
    // File menu into its application menu.
    QMenu &applicationItems = menus.applicationMenu ? *menus.applicationMenu : file;
    applicationItems.addActions({items.about, items.checkForUpdates});
    // The separators go only into the program's own application menu; on macOS the items sit at
    // the end of the File menu for the system to take.
    if (!macOS)
        applicationItems.addSeparator();
    applicationItems.addAction(items.settings);
    if (!macOS)
        applicationItems.addSeparator();
    applicationItems.addAction(items.quit);

    QMenu &view = *bar.addMenu(tr("&View"));
    menus.viewMenu = &view;
    view.addActions({items.compatibilityLens, items.infoLens});
    view.addSeparator();
    // The same submenu objects go into every bar this builder fills.
    view.addMenu(items.filterMenu);
    view.addAction(items.showOnlyMatched);
    view.addMenu(items.sortMenu);
    view.addSeparator();
    view.addActions({items.toggleSidebar, items.showInspector});

    // Account menu, where the platform puts a menu of the program's own.
    QMenu &account = *bar.addMenu(tr("&Account"));
    menus.accountMenu = &account;
    account.addActions({items.signedInAs, items.signOut, items.signIn});

    QMenu &windows = *bar.addMenu(tr("&Window"));
    menus.windowMenu = &windows;
    windows.addAction(items.mainWindow);

    QMenu &help = *bar.addMenu(tr("&Help"));
    menus.helpMenu = &help;
    help.addActions({items.support, items.exportDiagnostics});
    help.addSeparator();
    help.addActions({items.website, items.feedback, items.reportBug});
    // The returned menus belong to the bar and die with it; the items live as long as the builder.
    return menus;
}

bool MenuBuilder::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees Show events for every object of the program; the widget check must come
    // before the cast.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *window = static_cast<QWidget *>(watched);
        // Carried once; a window carries them also where its menus show them.
        if (window->isWindow() && carriesItems(*window) && !window->actions().contains(m_items.quit))
            window->addActions(m_shortcutItems);
    }
    // The event is never consumed; showing goes on as usual.
    return QObject::eventFilter(watched, event);
}

QString MenuBuilder::credits() const
{
    // Only the host is used, without scheme or path; a URL with no host gives an empty name.
    const QString site = m_dependencies.websiteURL.host();
    return tr("Made by the Quillmarten developers.") + u'\n' +
           tr("Compatibility data from the community at %1.").arg(site);
}

void MenuBuilder::showAbout()
{
    const QPalette palette = QApplication::palette();
    const QFont small = TextStyles::font(TextStyle::caption);
    // Escaping comes before the line breaks become tags, so the credit text cannot add markup
    // while its breaks survive.
    const QString creditsHtml = credits().toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
    const QString text =
        QStringLiteral("<p><b>%1</b></p><p>%2</p>"
                       "<p style=\"font-size: %3pt; color: %4;\">%5</p>")
            .arg(programName, tr("Version %1").arg(m_dependencies.version).toHtmlEscaped(),
                 QString::number(small.pointSizeF()), Palette::secondaryText(palette).name(), creditsHtml);
    // Parented to the active window, which may be null; exec below blocks until the box is closed.
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(tr("About Quillmarten"));
    box.setTextFormat(Qt::RichText);
    box.setText(text);
    const QIcon icon = QApplication::windowIcon();
    // actualSize can return a size smaller than the requested square, never larger.
    box.setIconPixmap(icon.pixmap(icon.actualSize(QSize(aboutIconSide, aboutIconSide))));
    // A plain button: some styles put a stock icon on the standard ones.
    QPushButton *ok = box.addButton(QMessageBox::Ok);
    // Clearing the icon leaves a plain button in every style.
    ok->setIcon(QIcon());
    // Escape closes the box the same way as the button.
    box.setEscapeButton(ok);
    box.exec();
}

QWidget *MenuBuilder::showUpdateResult(const UpdateCheckResult &result)
{
    auto *box = new QMessageBox(QApplication::activeWindow());
    // The box deletes itself when closed, so the returned pointer is good only until then.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The texts carry versions read from the feed: never markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(OutsideText::shown(result.headline));
    box->setInformativeText(OutsideText::shownMultiline(result.message));
    // The informative text is set through an internal label found by Qt's object name;
    // setTextFormat above covers only the main text. If the label is not found, nothing is done.
    if (auto *informative = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);

    using Outcome = UpdateCheckResult::Outcome;
    box->setIcon(result.outcome == Outcome::failed ? QMessageBox::Warning : QMessageBox::Information);
    // The download button is offered only when a newer version exists and the result names a page;
    // every other outcome gets a single OK.
    if (result.outcome == Outcome::updateAvailable && result.downloadPage) {
        QPushButton *open = box->addButton(tr("Open Download Page"), QMessageBox::AcceptRole);
        box->addButton(tr("Not Now"), QMessageBox::RejectRole);
        box->setDefaultButton(open);
        // The builder is the context, and the handler shares the workspace, opening nothing when
        // it is null.
        connect(open, &QPushButton::clicked, this,
                [workspace = m_dependencies.workspace, page = *result.downloadPage] {
                    if (workspace)
                        workspace->openURL(page);
                });
    } else {
        box->setStandardButtons(QMessageBox::Ok);
    }
    // open shows the box window-modal and returns at once, unlike exec in showAbout.
    box->open();
    return box;
}

} // namespace Quillmarten
