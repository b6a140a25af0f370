/*
 * Presents the sidebar's scopes and filters as a one-column tree that is worked out from m_content
 * on every call rather than stored. The top level holds the "All apps" row and one header per
 * shown section, and each header's children are that section's rows. An index's internal id tells
 * the two levels apart and names a child's section. setContent first announces changed counts for
 * the rows already shown, then inserts or removes section headers one at a time. This way the
 * attached view receives only the differences.
 */
#include "Views/Main/SidebarListModel.h"

#include <array>

namespace Quillmarten {

namespace {

using Section = SidebarListModel::Section;

// The display order. Both topLevel and the insertion row in showSection walk it, so the two always
// agree.
constexpr std::array sectionOrder{Section::none, Section::compatibility, Section::library,
                                  Section::inventory};

// An index's internal id: 0 for the top level, else the section whose header is its parent.
quintptr sectionId(Section section)
{
    // Section::none is the first enumerator and so converts to 0, the same id as the top level.
    // This is why indexOf treats the "All apps" row separately.
    return quintptr(section);
}

// The rows each section contributes. The single row of Section::none sits at the top level itself
// instead of under a header.
QList<SidebarItem> itemsOf(Section section)
{
    switch (section) {
    case Section::none:
        return {SidebarItem::scope(StatusScope::all)};
    case Section::compatibility: {
        QList<SidebarItem> items;
        for (StatusScope scope : specificStatusScopes)
            items.append(SidebarItem::scope(scope));
        return items;
    }
    case Section::library:
        return {SidebarItem::library(LibraryFilter::favourites),
                SidebarItem::library(LibraryFilter::watching)};
    case Section::inventory:
        return {SidebarItem::inventory(InventoryFilter::updatesAvailable)};
    }
    // Reached only for a value outside the enumeration.
    return {};
}

// Section::none yields an empty title because its row is an item, not a header.
QString sectionTitle(Section section)
{
    switch (section) {
    case Section::none:
        break;
    case Section::compatibility:
        return SidebarListModel::tr("Compatibility");
    case Section::library:
        return SidebarListModel::tr("Library");
    case Section::inventory:
        return SidebarListModel::tr("Inventory");
    }
    return {};
}

// A row that is neither a scope nor a library filter is taken as the updates-available row, the
// only inventory row itemsOf lists.
QString itemTitle(const SidebarItem &item)
{
    if (const StatusScope *scope = item.statusScope())
        return title(*scope);
    if (const LibraryFilter *filter = item.libraryFilter()) {
        return *filter == LibraryFilter::favourites ? SidebarListModel::tr("Favourites")
                                                    : SidebarListModel::tr("Watching");
    }
    return SidebarListModel::tr("Updates Available");
}

Symbol itemSymbol(const SidebarItem &item)
{
    if (const StatusScope *scope = item.statusScope()) {
        switch (*scope) {
        case StatusScope::all:
            return Symbol::squareGrid2x2;
        case StatusScope::worksFine:
            return Symbol::checkmarkCircle;
        case StatusScope::someProblems:
            return Symbol::exclamationmarkTriangle;
        case StatusScope::doesntWork:
            return Symbol::xmarkCircle;
        case StatusScope::unknown:
            return Symbol::questionmarkCircle;
        }
    }
    if (const LibraryFilter *filter = item.libraryFilter())
        return *filter == LibraryFilter::favourites ? Symbol::heart : Symbol::eye;
    return Symbol::arrowDownCircle;
}

// A scope missing from statusCounts counts 0.
int countIn(const SidebarContent &content, const SidebarItem &item)
{
    if (const StatusScope *scope = item.statusScope())
        return content.statusCounts.value(*scope, 0);
    if (const LibraryFilter *filter = item.libraryFilter())
        return *filter == LibraryFilter::favourites ? content.favouritesCount : content.watchingCount;
    return content.updatesAvailableCount;
}

} // namespace

SidebarListModel::SidebarListModel(QObject *parent)
    : QAbstractItemModel(parent)
{}

// Rebuilt from the show flags on each call. With library hidden and inventory shown it gives
// [none, compatibility, inventory], so inventory's header sits at row 2.
QList<SidebarListModel::Section> SidebarListModel::topLevel() const
{
    QList<Section> entries;
    for (Section section : sectionOrder) {
        if (isShown(section))
            entries.append(section);
    }
    return entries;
}

// Only library and inventory can be hidden. Their flags live in m_content and are flipped by
// showSection between the begin and end calls.
bool SidebarListModel::isShown(Section section) const
{
    switch (section) {
    case Section::none:
    case Section::compatibility:
        return true;
    case Section::library:
        return m_content.showsLibrary;
    case Section::inventory:
        return m_content.showsInventory;
    }
    return false;
}

int SidebarListModel::topLevelRow(Section section) const
{
    return int(topLevel().indexOf(section));
}

// Only the counts are copied here. The show flags are left to showSection so that each flag
// changes inside its own insert or remove bracket.
void SidebarListModel::setContent(const SidebarContent &content)
{
    if (content == m_content)
        return;
    const SidebarContent before = m_content;
    m_content.statusCounts = content.statusCounts;
    m_content.favouritesCount = content.favouritesCount;
    m_content.watchingCount = content.watchingCount;
    m_content.updatesAvailableCount = content.updatesAvailableCount;
    // Runs before the sections change, so it reaches only rows that were already shown. A section
    // that appears afterwards arrives through insertion with its new counts already in place.
    announceCountChanges(before);
    showSection(Section::library, content.showsLibrary);
    showSection(Section::inventory, content.showsInventory);
}

// Emits one dataChanged per row whose count differs. The badge and accessible description are
// derived from the count, so their roles are listed too.
void SidebarListModel::announceCountChanges(const SidebarContent &before)
{
    for (Section section : topLevel()) {
        for (const SidebarItem &item : itemsOf(section)) {
            if (countIn(before, item) == countIn(m_content, item))
                continue;
            const QModelIndex changed = indexOf(item);
            Q_EMIT dataChanged(changed, changed, {CountRole, BadgeRole, Qt::AccessibleDescriptionRole});
        }
    }
}

// setContent calls this only for library and inventory.
void SidebarListModel::showSection(Section section, bool shown)
{
    if (isShown(section) == shown)
        return;
    bool &flag = section == Section::library ? m_content.showsLibrary : m_content.showsInventory;
    if (shown) {
        // The insertion row is the number of shown sections that come earlier in sectionOrder.
        // Example: showing library while none, compatibility and inventory are shown gives row 2,
        // and inventory moves to row 3.
        int row = 0;
        for (Section earlier : sectionOrder) {
            if (earlier == section)
                break;
            row += isShown(earlier) ? 1 : 0;
        }
        beginInsertRows({}, row, row);
        // The flag flips between the begin and end calls so that rowCount matches the view's
        // expectation before and after the change.
        flag = true;
        endInsertRows();
    } else {
        // The row is taken while the section is still shown; after the flag clears, topLevelRow
        // would return -1.
        const int row = topLevelRow(section);
        beginRemoveRows({}, row, row);
        flag = false;
        endRemoveRows();
    }
}

// Searches only the shown sections, so a row of a hidden section yields an invalid index. The "All
// apps" row gets its top-level row with id 0; any other row gets its place within its section and
// the section's id.
QModelIndex SidebarListModel::indexOf(const SidebarItem &item) const
{
    for (Section section : topLevel()) {
        const QList<SidebarItem> items = itemsOf(section);
        const int row = int(items.indexOf(item));
        if (row < 0)
            continue;
        if (section == Section::none)
            return createIndex(topLevelRow(section), 0, quintptr(0));
        return createIndex(row, 0, sectionId(section));
    }
    return {};
}

// A nonzero id marks a child of that section. At the top level only the Section::none row is an
// item. Every other row is a header, and an out-of-range row falls back to compatibility, which
// also yields none.
std::optional<SidebarItem> SidebarListModel::itemAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return std::nullopt;
    if (index.internalId() != 0)
        return itemsOf(Section(index.internalId())).value(index.row());
    if (topLevel().value(index.row(), Section::compatibility) == Section::none)
        return itemsOf(Section::none).constFirst();
    return std::nullopt;
}

int SidebarListModel::count(const SidebarItem &item) const
{
    return countIn(m_content, item);
}

// hasIndex checks row and column against rowCount and columnCount. A child's id comes from the
// section at its parent's top-level row.
QModelIndex SidebarListModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!hasIndex(row, column, parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, column, quintptr(0));
    return createIndex(row, column, sectionId(topLevel().at(parent.row())));
}

// Top-level rows have id 0 and no parent. A child's parent row is recomputed from where its
// section currently stands.
QModelIndex SidebarListModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    return createIndex(topLevelRow(Section(child.internalId())), 0, quintptr(0));
}

// Only top-level rows in column 0 have children. The "All apps" row and an out-of-range row (which
// defaults to none) have 0 children, and section rows (nonzero id) have none.
int SidebarListModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(topLevel().size());
    if (parent.column() != 0 || parent.internalId() != 0)
        return 0;
    const Section section = topLevel().value(parent.row(), Section::none);
    return section == Section::none ? 0 : int(itemsOf(section).size());
}

int SidebarListModel::columnCount(const QModelIndex &parent) const
{
    // One column under the root and under any index in column 0.
    return parent.isValid() && parent.column() != 0 ? 0 : 1;
}

QVariant SidebarListModel::data(const QModelIndex &index, int role) const
{
    // Headers answer only the text roles and SectionHeaderRole. Item rows draw every role from the
    // item and its current count.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const std::optional<SidebarItem> item = itemAt(index);
    if (!item) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return sectionTitle(topLevel().at(index.row()));
        case SectionHeaderRole:
            return true;
        default:
            return {};
        }
    }
    const int rowCount = count(*item);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return itemTitle(*item);
    case Qt::AccessibleDescriptionRole:
    case BadgeRole:
        // A count of 0 hides the badge and description; a count of 3 gives "3".
        return rowCount == 0 ? QVariant() : QVariant(QString::number(rowCount));
    case ItemRole:
        return QVariant::fromValue(*item);
    case CountRole:
        return rowCount;
    case SectionHeaderRole:
        return false;
    case SymbolRole:
        return int(itemSymbol(*item));
    default:
        return {};
    }
}

// Headers stay enabled but cannot be selected, so SidebarTreeView passes over them.
Qt::ItemFlags SidebarListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (!itemAt(index))
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace Quillmarten
