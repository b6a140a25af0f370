#pragma once

#include "Models/AppRow.h"
#include "ViewModels/AppRowList.h"
#include "Views/Main/FolderChooser.h"

#include <QList>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QButtonGroup;
class QLabel;
class QStackedWidget;
class QTableView;
class QWidgetAction;

namespace Quillmarten {

class AppIconCache;
class AppListViewModel;
class AppTableDelegate;
class AppTableModel;
class CompatibilityTableModel;
class InfoTableModel;
class UserDefaults;
class Workspace;

// The main window's content column: the table of installed applications in the compatibility or
// the information lens, or, around it, the no-folders, scanning and empty states, with the
// catalog-error banner above the rows, and above those or the empty state the folders and bundles
// the scan could not read. It shows what the list view model and its library store publish and
// keeps only window state: the selected row's identity and the open context menu.
//
// The window hosts it: it adds toolbarActions() to its toolbar, shows windowTitle() (announced by
// QWidget::windowTitleChanged), and binds selectedID both ways. The inspector binding is the view
// model's isInspectorPresented, written through setInspectorPresented().
class AppMatrixView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(std::optional<QString> selectedID READ selectedID WRITE setSelectedID NOTIFY selectedIDChanged)

public:
    // What the window hands over for the actions that leave the table.
    struct Actions
    {
        // Starts a status report for the row (the window's report flow).
        std::function<void(const AppRow &row)> onReport;
        // Opens the "app-detail" window for a bundle path.
        std::function<void(const QString &bundlePath)> openWindow;
        // Answers "Add Directory…": the chosen folders, empty when cancelled.
        FolderChooser chooseFolders = &Quillmarten::chooseFolders;
        // The catalog web site; its application pages are under "/app/".
        QUrl websiteURL;
    };

    enum class ContentState
    {
        noFolders,
        scanning,
        empty,
        table,
    };

    // `viewModel`, `workspace` and `defaults` (read for "checkAppUpdates") must outlive the view.
    AppMatrixView(AppListViewModel &viewModel, Workspace &workspace, UserDefaults &defaults, Actions actions,
                  QWidget *parent = nullptr);
    // The same with another icon cache than the process's.
    AppMatrixView(AppListViewModel &viewModel, Workspace &workspace, UserDefaults &defaults, Actions actions,
                  AppIconCache &icons, QWidget *parent = nullptr);
    ~AppMatrixView() override;

    // The four toolbar items, in order: the lens picker (leading area), the older-releases
    // toggle and the refresh button (default area), the inspector toggle (primary-action area).
    // Each can be shown in one toolbar.
    QList<QAction *> toolbarActions() const;

    // The bundle path of the selected row; none while nothing is selected. It stays while the
    // row is filtered out of the table, and the row is selected again when it comes back.
    const std::optional<QString> &selectedID() const { return m_selectedID; }
    void setSelectedID(const std::optional<QString> &id);

    ContentState contentState() const { return m_state; }
    QTableView *tableView() const { return m_table; }
    // The model of the lens shown.
    AppTableModel *tableModel() const;
    CompatibilityTableModel *compatibilityModel() const { return m_compatibilityModel; }
    InfoTableModel *infoModel() const { return m_infoModel; }
    // The row menu while it is open.
    QMenu *rowMenu() const { return m_rowMenu; }

    // The displayed row with the first of `ids`; none without one (an empty set, or a row
    // filtered out since).
    std::optional<AppRow> row(const QStringList &ids) const;
    // Opens the row menu for `ids` at `globalPos`; an empty set, or one whose row is gone, opens
    // nothing. False when no menu opened.
    bool openRowMenu(const QStringList &ids, const QPoint &globalPos);

Q_SIGNALS:
    void selectedIDChanged(const std::optional<QString> &selectedID);

private:
    void buildToolbar();
    QWidget *buildNoFoldersView();
    QWidget *buildScanningView();
    QWidget *buildEmptyView();
    QWidget *buildTableView();

    // Brings everything shown in line with the view model and the store.
    void render();
    void renderToolbar();
    void renderTable(const AppRowList &rows);
    void showModel(AppTableModel *model);
    // Gives columns the table has not sized yet their ideal width.
    void sizeNewColumns();
    void clampColumnWidth(int section, int width);
    void syncSortIndicator();
    void syncSelection();
    bool checkAppUpdates() const;

    void addFolders();
    void headerClicked(int section);
    void tableSelectionChanged();
    void showDetails(const AppRow &row);
    // Double-click and Return: the detail window of the row with the first of `ids`.
    void runPrimaryAction(const QStringList &ids);
    void openDetailWindow(const AppRow &row);

    AppListViewModel &m_viewModel;
    Workspace &m_workspace;
    UserDefaults &m_defaults;
    Actions m_actions;
    AppIconCache &m_icons;

    std::optional<QString> m_selectedID;
    ContentState m_state = ContentState::scanning;
    // While the view itself changes the table's rows or selection, the table's selection signals
    // are not the user's.
    bool m_updatingTable = false;

    QStackedWidget *m_pages = nullptr;
    QWidget *m_noFoldersPage = nullptr;
    QWidget *m_scanningPage = nullptr;
    QWidget *m_emptyPage = nullptr;
    QWidget *m_tablePage = nullptr;
    QLabel *m_emptyText = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerText = nullptr;
    QWidget *m_unreadableBanner = nullptr;
    QLabel *m_unreadableText = nullptr;
    QTableView *m_table = nullptr;
    AppTableDelegate *m_delegate = nullptr;
    CompatibilityTableModel *m_compatibilityModel = nullptr;
    InfoTableModel *m_infoModel = nullptr;
    QPointer<QMenu> m_rowMenu;
    // Columns of the shown lens that have their width, by identity.
    QSet<QString> m_sizedColumns;

    QWidgetAction *m_lensAction = nullptr;
    QButtonGroup *m_lensButtons = nullptr;
    QAction *m_olderVersionsAction = nullptr;
    QWidgetAction *m_refreshItem = nullptr;
    QAction *m_refreshAction = nullptr;
    QStackedWidget *m_refreshStack = nullptr;
    QAction *m_inspectorAction = nullptr;
};

} // namespace Quillmarten
