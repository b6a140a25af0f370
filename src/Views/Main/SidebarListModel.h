#pragma once

#include "ViewModels/SidebarItem.h"
#include "Views/Common/Symbols.h"

#include <QAbstractItemModel>
#include <QMap>

#include <optional>

namespace Quillmarten {

// What the sidebar's list shows at one moment: which sections are there and the counts beside
// the rows.
struct SidebarContent
{
    bool showsLibrary = false;
    bool showsInventory = true;
    // A scope without an entry counts 0.
    QMap<StatusScope, int> statusCounts;
    int favouritesCount = 0;
    int watchingCount = 0;
    int updatesAvailableCount = 0;

    bool operator==(const SidebarContent &) const = default;
};

// The sidebar's scopes and filters as a tree of one column: "All apps" at the top level, then a
// header row for each section present with the section's rows below it. Header rows cannot be
// selected. A new content changes only what differs (sections come and go by row insertion and
// removal, counts by dataChanged), so the view keeps its selection and scroll position.
class SidebarListModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum class Section
    {
        none, // the "All apps" row
        compatibility,
        library,
        inventory,
    };
    Q_ENUM(Section)

    enum Role
    {
        // QVariant of SidebarItem; none for a header.
        ItemRole = Qt::UserRole + 1,
        // int: the row's count.
        CountRole,
        // QString: the badge's text, none while the count is 0 (the badge is hidden).
        BadgeRole,
        // bool: the row heads a section.
        SectionHeaderRole,
        // int of Symbol; none for a header.
        SymbolRole,
    };

    explicit SidebarListModel(QObject *parent = nullptr);

    const SidebarContent &content() const { return m_content; }
    void setContent(const SidebarContent &content);

    // The row that carries `item`; invalid while its section is not shown.
    QModelIndex indexOf(const SidebarItem &item) const;
    // None for a header or an invalid index.
    std::optional<SidebarItem> itemAt(const QModelIndex &index) const;
    // The count beside `item`'s row, whether or not the row is shown.
    int count(const SidebarItem &item) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    // The top-level entries in order: the "All apps" row, then the headers of the sections shown.
    QList<Section> topLevel() const;
    bool isShown(Section section) const;
    // The top-level row of a section, or -1 while it is not shown.
    int topLevelRow(Section section) const;
    void showSection(Section section, bool shown);
    void announceCountChanges(const SidebarContent &before);

    SidebarContent m_content;
};

} // namespace Quillmarten
