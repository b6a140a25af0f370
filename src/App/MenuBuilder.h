#pragma once

#include "Views/Main/FolderChooser.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace Quillmarten {

class AuthService;
class CommandRouter;
class UpdaterViewModel;
class Workspace;
struct UpdateCheckResult;

// Where the application's own items go. On macOS they sit in the File menu, from where the
// system moves them into its application menu by their roles; elsewhere the program has an
// application menu of its own.
enum class MenuLayout
{
    macOS,
    applicationMenu,
};

// The layout of the system the program was built for.
constexpr MenuLayout platformMenuLayout()
{
#if defined(Q_OS_MACOS)
    return MenuLayout::macOS;
#else
    return MenuLayout::applicationMenu;
#endif
}

// The menus of one menu bar and the items in them. The menus belong to the bar; the items, the
// "Filter by Status" and "Sort By" submenus among them, are the builder's one set, shown in every
// bar it fills, and live as long as the builder.
struct MenuBarActions
{
    // The application items: in their own menu, or in the File menu for the system's application
    // menu (then `applicationMenu` is null).
    QMenu *applicationMenu = nullptr;
    QAction *about = nullptr;
    QAction *checkForUpdates = nullptr;
    QAction *settings = nullptr;
    QAction *quit = nullptr;

    QMenu *fileMenu = nullptr;
    QAction *rescan = nullptr;
    QAction *refreshCatalog = nullptr;
    QAction *newStatusReport = nullptr;
    QAction *openInNewWindow = nullptr;
    QAction *addFolder = nullptr;
    // Closes the window in front, whichever it is.
    QAction *closeWindow = nullptr;

    QMenu *viewMenu = nullptr;
    QAction *compatibilityLens = nullptr;
    QAction *infoLens = nullptr;
    QMenu *filterMenu = nullptr;
    // One entry per status scope, in the scopes' order.
    QList<QAction *> filterScopes;
    QAction *showOnlyMatched = nullptr;
    QMenu *sortMenu = nullptr;
    QAction *sortByName = nullptr;
    QAction *sortByStatus = nullptr;
    // The platform's show/hide sidebar item.
    QAction *toggleSidebar = nullptr;
    QAction *showInspector = nullptr;

    QMenu *accountMenu = nullptr;
    // Shown with an account: a line that cannot be chosen, then the sign-out.
    QAction *signedInAs = nullptr;
    QAction *signOut = nullptr;
    // Shown without an account.
    QAction *signIn = nullptr;

    QMenu *windowMenu = nullptr;
    // Brings a main window to the front, opening one when none is open.
    QAction *mainWindow = nullptr;

    QMenu *helpMenu = nullptr;
    QAction *support = nullptr;
    QAction *exportDiagnostics = nullptr;
    QAction *website = nullptr;
    QAction *feedback = nullptr;
    QAction *reportBug = nullptr;
};

// Makes the program's menus. The File and View items act on the window in front through the
// command router and are disabled where that window published nothing for them; the application,
// Account and Help items work whatever window is in front, and without any. One builder serves
// every menu bar of the process and shows the results of the update checks they start.
//
// A Mac has one menu bar for every window; here each window has its own or none. So the items are
// one set of actions whose shortcuts answer from every window of the program, the settings
// window and the sheets included: every window the program shows carries the set, whether it
// shows the menus or not, and one key is one action, never a copy per window (two would be an
// ambiguous shortcut, and neither would answer). Only a dialog that holds the whole program
// (application-modal, such as the folder chooser) carries none.
class MenuBuilder : public QObject
{
    Q_OBJECT

public:
    struct Dependencies
    {
        // All three must outlive the builder and every menu bar it fills.
        CommandRouter *router = nullptr;
        std::shared_ptr<AuthService> auth;
        UpdaterViewModel *updater = nullptr;
        std::shared_ptr<Workspace> workspace;
        FolderChooser chooseFolders;
        std::function<void()> exportDiagnostics;
        std::function<void()> showSettings;
        std::function<void()> showMainWindow;
        std::function<void()> quit;
        QUrl websiteURL;
        QUrl helpURL;
        QUrl feedbackURL;
        QUrl bugReportURL;
        // The program's version, for the about box.
        QString version;
        MenuLayout layout = platformMenuLayout();
    };

    explicit MenuBuilder(Dependencies dependencies, QObject *parent = nullptr);
    ~MenuBuilder() override;

    // Adds the program's menus to `bar`, over the builder's one set of items.
    MenuBarActions populate(QMenuBar &bar);

    // The standard about box with the program's version and credits.
    void showAbout();
    // The two lines of credits in the about box.
    QString credits() const;

    // The dialog that tells the user what a check found; it offers to open the download page of a
    // newer version. Not modal: it closes itself.
    QWidget *showUpdateResult(const UpdateCheckResult &result);

protected:
    // Hands the items to each window of the program as it is first shown.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void makeItems();
    void connectItems();

    Dependencies m_dependencies;
    // The one set of items; the menus are each bar's own.
    MenuBarActions m_items;
    // Every item with a shortcut, for the windows that carry their shortcuts.
    QList<QAction *> m_shortcutItems;
    std::unique_ptr<QMenu> m_filterMenu;
    std::unique_ptr<QMenu> m_sortMenu;
};

} // namespace Quillmarten
