#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <variant>

namespace Quillmarten {

// The rows of the sidebar's status section: every application, or those with one verdict at the
// focus release.
enum class StatusScope
{
    all,
    worksFine,
    someProblems,
    doesntWork,
    unknown,
};

inline constexpr std::array<StatusScope, 5> allStatusScopes = {StatusScope::all, StatusScope::worksFine,
                                                               StatusScope::someProblems,
                                                               StatusScope::doesntWork, StatusScope::unknown};
// Every scope but `all`, in the same order: the sidebar lists them under "All apps".
inline constexpr std::array<StatusScope, 4> specificStatusScopes = {
    StatusScope::worksFine, StatusScope::someProblems, StatusScope::doesntWork, StatusScope::unknown};

QString rawValue(StatusScope scope);
// Exact, case-sensitive; any other text gives no value.
std::optional<StatusScope> statusScopeFromRawValue(QStringView raw);
// The sidebar's and the View menu's text.
QString title(StatusScope scope);

// The signed-in user's lists.
enum class LibraryFilter
{
    favourites,
    watching,
};

inline constexpr std::array<LibraryFilter, 2> allLibraryFilters = {LibraryFilter::favourites,
                                                                   LibraryFilter::watching};

QString rawValue(LibraryFilter filter);
std::optional<LibraryFilter> libraryFilterFromRawValue(QStringView raw);

enum class InventoryFilter
{
    updatesAvailable,
};

inline constexpr std::array<InventoryFilter, 1> allInventoryFilters = {InventoryFilter::updatesAvailable};

QString rawValue(InventoryFilter filter);
std::optional<InventoryFilter> inventoryFilterFromRawValue(QStringView raw);

// The sidebar's selection. The sidebar identifies its rows by id().
struct SidebarItem
{
    std::variant<StatusScope, LibraryFilter, InventoryFilter> value = StatusScope::all;

    static SidebarItem scope(StatusScope scope) { return {scope}; }
    static SidebarItem library(LibraryFilter filter) { return {filter}; }
    static SidebarItem inventory(InventoryFilter filter) { return {filter}; }

    // "scope.all", "library.watching", "inventory.updatesAvailable".
    QString id() const;

    const StatusScope *statusScope() const { return std::get_if<StatusScope>(&value); }
    const LibraryFilter *libraryFilter() const { return std::get_if<LibraryFilter>(&value); }
    const InventoryFilter *inventoryFilter() const { return std::get_if<InventoryFilter>(&value); }

    bool operator==(const SidebarItem &) const = default;
};

size_t qHash(const SidebarItem &item, size_t seed = 0) noexcept;

} // namespace Quillmarten

Q_DECLARE_METATYPE(Quillmarten::SidebarItem)
