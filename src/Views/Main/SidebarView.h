#pragma once

#include <QStringList>
#include <QTimer>
#include <QWidget>

class QComboBox;
class QMenu;
class QTreeView;

namespace Quillmarten {

class AccountButton;
class AppListViewModel;
class AuthService;
class ElidedLabel;
class SidebarListModel;
class SystemFacts;
class UserDefaults;
struct SidebarContent;

// The main window's sidebar: the focus-release picker, the list of status scopes and filters
// with their counts, and a footer with two lines about this computer and the account area.
//
// It keeps no state of its own. The selection and the focus release are the list view model's,
// the account the authentication service's, the update switch ("checkAppUpdates") the user
// defaults'. Whatever changes in any of them reaches the sidebar on the next turn of the event
// loop, several changes at once as one; counts and sections then change in place, so the list
// keeps its selection and scroll position while results stream in. The list's highlighted row
// is always the view model's selection (none while that row's section is not shown).
class SidebarView : public QWidget
{
    Q_OBJECT

public:
    // Everything given must outlive the sidebar.
    SidebarView(AppListViewModel &viewModel, AuthService &auth, UserDefaults &defaults,
                const SystemFacts &facts, QWidget *parent = nullptr);
    // With the standard user defaults and the facts of this computer.
    SidebarView(AppListViewModel &viewModel, AuthService &auth, QWidget *parent = nullptr);
    ~SidebarView() override;

    // The footer's first line: the hardware model and this computer's name.
    static QString macLine(const SystemFacts &facts);
    // The footer's second line: the running system and its release.
    static QString systemLine(const SystemFacts &facts);

    // The parts, for the window's tests.
    QComboBox *focusPicker() const { return m_focusPicker; }
    QTreeView *listView() const { return m_list; }
    SidebarListModel *listModel() const { return m_model; }
    ElidedLabel *macLineLabel() const { return m_macLine; }
    ElidedLabel *systemLineLabel() const { return m_systemLine; }
    AccountButton *accountButton() const { return m_accountButton; }
    // Offered by the account button while someone is signed in; holds "Sign Out".
    QMenu *accountMenu() const { return m_accountMenu; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *makeFocusRow();
    QWidget *makeFooter();
    void applyPalette();

    void scheduleRefresh();
    void refresh();
    SidebarContent currentContent() const;
    void openSections();
    void refreshFocusPicker();
    void refreshFooter();
    void refreshAccount();
    void showSelection();

    void listSelectionDidChange();
    void focusPickerActivated(int index);
    void accountButtonClicked();

    AppListViewModel &m_viewModel;
    AuthService &m_auth;
    UserDefaults &m_defaults;
    const SystemFacts &m_facts;

    QComboBox *m_focusPicker = nullptr;
    QStringList m_pickerKeys;
    QTreeView *m_list = nullptr;
    SidebarListModel *m_model = nullptr;
    ElidedLabel *m_macLine = nullptr;
    ElidedLabel *m_systemLine = nullptr;
    AccountButton *m_accountButton = nullptr;
    QMenu *m_accountMenu = nullptr;
    QList<QWidget *> m_secondaryTexts;
    QTimer m_refreshTimer;
    // Set while the sidebar moves the list to the view model's selection, so that the move is
    // not written back.
    bool m_showingSelection = false;
};

} // namespace Quillmarten
