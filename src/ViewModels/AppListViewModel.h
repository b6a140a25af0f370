#pragma once

#include "Models/AppRow.h"
#include "Models/CommunityResult.h"
#include "Models/UserAccount.h"
#include "ViewModels/AppRowComparator.h"
#include "ViewModels/AppRowList.h"
#include "ViewModels/SidebarItem.h"
#include "ViewModels/TableLens.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace Quillmarten {

class AppLibraryStore;
class UserDefaults;

// The view state of one main window (search, sidebar selection, inspector, sort order, focus
// release, display switches, lens) and what it makes of the library store's rows: the table's rows
// and release columns and the sidebar's counts. The focus release and the lens are kept in the user
// defaults; everything else starts afresh with each window. Main thread only.
//
// changed() follows every change of a property here and every change the store announces, so a
// view that listens to it alone redraws with both.
class AppListViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(Quillmarten::SidebarItem selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(bool isInspectorPresented READ isInspectorPresented NOTIFY isInspectorPresentedChanged)
    Q_PROPERTY(bool isSidebarPresented READ isSidebarPresented WRITE setSidebarPresented NOTIFY
                   isSidebarPresentedChanged)
    Q_PROPERTY(
        bool inspectorChangeAnimates READ inspectorChangeAnimates NOTIFY inspectorChangeAnimatesChanged)
    Q_PROPERTY(QList<Quillmarten::AppRowComparator> sortOrder READ sortOrder WRITE setSortOrder NOTIFY
                   sortOrderChanged)
    Q_PROPERTY(QString focusKey READ focusKey WRITE setFocusKey NOTIFY focusKeyChanged)
    Q_PROPERTY(
        bool showsOnlyMatched READ showsOnlyMatched WRITE setShowsOnlyMatched NOTIFY showsOnlyMatchedChanged)
    Q_PROPERTY(bool showsPreviousVersions READ showsPreviousVersions WRITE setShowsPreviousVersions NOTIFY
                   showsPreviousVersionsChanged)
    Q_PROPERTY(Quillmarten::TableLens lens READ lens WRITE setLens NOTIFY lensChanged)

public:
    // The width in points of the window the inspector would open in; 0 when there is none.
    using WindowWidth = std::function<qreal()>;

    // Restores the focus release and the lens and follows the store from now on. `store` and
    // `defaults` must outlive the view model.
    AppListViewModel(AppLibraryStore &store, std::optional<QString> currentOSKey, UserDefaults &defaults,
                     WindowWidth windowWidth, QObject *parent = nullptr);
    // The same, measuring the application's focus window.
    AppListViewModel(AppLibraryStore &store, std::optional<QString> currentOSKey, UserDefaults &defaults,
                     QObject *parent = nullptr);
    ~AppListViewModel() override;

    static QString focusKeySetting() { return QStringLiteral("focusKey"); }
    static QString lensSetting() { return QStringLiteral("tableLens"); }
    // The width of QGuiApplication::focusWindow(), or 0.
    static qreal focusWindowWidth();
    // The narrowest window that holds the table's fixed columns, `releaseColumns` release columns
    // and the inspector side by side.
    static qreal inspectorWidthThreshold(qsizetype releaseColumns);

    AppLibraryStore &store() const { return m_store; }
    const std::optional<QString> &currentOSKey() const { return m_currentOSKey; }

    const QString &searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    const SidebarItem &selection() const { return m_selection; }
    void setSelection(const SidebarItem &selection);
    bool isInspectorPresented() const { return m_isInspectorPresented; }
    // Whether the window should animate the inspector's last change: only when the window is wide
    // enough to hold it beside the table.
    bool inspectorChangeAnimates() const { return m_inspectorChangeAnimates; }
    const QList<AppRowComparator> &sortOrder() const { return m_sortOrder; }
    void setSortOrder(const QList<AppRowComparator> &order);
    // The release whose verdict the status scopes, their counts and the View menu's status sort use.
    // Stored, except while it is the running release.
    const QString &focusKey() const { return m_focusKey; }
    void setFocusKey(const QString &key);
    bool showsOnlyMatched() const { return m_showsOnlyMatched; }
    void setShowsOnlyMatched(bool only);
    bool showsPreviousVersions() const { return m_showsPreviousVersions; }
    void setShowsPreviousVersions(bool shows);
    // Whether showsPreviousVersions changes the release columns: only beside a running release,
    // since without one every release is shown already.
    bool canShowPreviousVersions() const { return m_currentOSKey.has_value(); }
    TableLens lens() const { return m_lens; }
    // A different lens is stored and puts the sort back to names, ascending.
    void setLens(TableLens lens);

    // The only way the windows show or hide the inspector.
    void setInspectorPresented(bool presented);
    // Window state like the inspector's, so that the View menu can show and hide the sidebar of
    // the window in front. Shown in a new window.
    bool isSidebarPresented() const { return m_isSidebarPresented; }
    void setSidebarPresented(bool presented);

    // The release columns, newest first: every release without a running one, else the running one
    // and the newer ones, followed by the older ones while showsPreviousVersions is on.
    QStringList versionColumnKeys() const;
    // The store's rows that the selection, the search text, the verdict at the focus release and
    // the matched-only switch let through, in sortOrder (ties keep the store's order).
    AppRowList filteredRows() const;
    // Over the store's rows whatever the search and the selection, and while showsOnlyMatched is
    // on over the matched ones only, so that "All apps" counts the rows it shows.
    QMap<StatusScope, int> statusCounts() const;
    // The rows with an update available.
    int updatesAvailableCount() const;
    int favouritesCount() const;
    int watchingCount() const;

    // Hands the account to the store's favourites and watch list and waits for both to load (or
    // empty). Signed out, a Favourites or Watching selection of that moment goes back to All apps.
    // Never throws.
    QCoro::Task<void> accountDidChange(std::optional<UserAccount> account);

Q_SIGNALS:
    void searchTextChanged(const QString &searchText);
    void selectionChanged(const Quillmarten::SidebarItem &selection);
    void isInspectorPresentedChanged(bool isInspectorPresented);
    void isSidebarPresentedChanged(bool isSidebarPresented);
    void inspectorChangeAnimatesChanged(bool inspectorChangeAnimates);
    void sortOrderChanged(const QList<Quillmarten::AppRowComparator> &sortOrder);
    void focusKeyChanged(const QString &focusKey);
    void showsOnlyMatchedChanged(bool showsOnlyMatched);
    void showsPreviousVersionsChanged(bool showsPreviousVersions);
    void lensChanged(Quillmarten::TableLens lens);
    // After each signal above and after every change the store announces.
    void changed();

private:
    // What filtering and sorting need of the store's rows, worked out again only when the store
    // publishes another list.
    struct RowFacts
    {
        QList<AppRow> rows; // the store's list these were made from
        std::vector<AppRowSortKeys> sortKeys;
        // Each row's place among the names in collation order; equal names share one.
        std::vector<quint32> nameRanks;
        std::vector<QString> searchNames;
        std::vector<std::optional<QString>> searchDevelopers;
        // Row by row, one entry per release of the release table: the verdict's value + 1, or 0
        // for none.
        std::vector<qint8> verdicts;
        size_t releaseCount = 0;
    };

    const RowFacts &rowFacts() const;
    std::optional<CommunityResult> cachedVerdict(qsizetype row, qsizetype release) const;
    QList<qsizetype> keptRows(const RowFacts &facts) const;
    void sortRows(const RowFacts &facts, QList<qsizetype> &kept) const;
    void updatesEnabledDidChange(bool enabled);
    // The focus and the lens as the settings hold them.
    QString focusKeyFromSettings() const;
    TableLens lensFromSettings() const;
    // A focus or lens set elsewhere (another window, a hand edit, another copy of the program) is
    // shown here too, and not written back.
    void followSettings();

    template<typename Value, typename Signal> bool assign(Value &field, const Value &value, Signal signal);

    AppLibraryStore &m_store;
    QString m_searchText;
    SidebarItem m_selection;
    bool m_isInspectorPresented = false;
    bool m_isSidebarPresented = true;
    bool m_inspectorChangeAnimates = false;
    QList<AppRowComparator> m_sortOrder;
    QString m_focusKey;
    bool m_showsOnlyMatched = false;
    bool m_showsPreviousVersions = false;
    TableLens m_lens = TableLens::compatibility;
    std::optional<QString> m_currentOSKey;
    UserDefaults &m_defaults;
    WindowWidth m_windowWidth;
    mutable RowFacts m_facts;
};

} // namespace Quillmarten
