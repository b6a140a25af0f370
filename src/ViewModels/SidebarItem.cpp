/*
 * Gives each sidebar filter a stored text form and a title. SidebarItem holds one of the three
 * filter kinds in a variant. rawValue and the matching ...FromRawValue functions turn values into
 * text and back; the second uses caseFromRawValue over the all... arrays. id() puts the section
 * name before the raw value, and qHash combines the variant's index with the enum's value.
 */
#include "ViewModels/SidebarItem.h"

#include "ViewModels/RawValueLookup.h"

#include <QCoreApplication>

namespace Quillmarten {

QString rawValue(StatusScope scope)
{
    // unknown leaves the switch through break and reaches the return below, so every path returns
    // a value.
    switch (scope) {
    case StatusScope::all:
        return QStringLiteral("all");
    case StatusScope::worksFine:
        return QStringLiteral("worksFine");
    case StatusScope::someProblems:
        return QStringLiteral("someProblems");
    case StatusScope::doesntWork:
        return QStringLiteral("doesntWork");
    case StatusScope::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

std::optional<StatusScope> statusScopeFromRawValue(QStringView raw)
{
    return caseFromRawValue(raw, allStatusScopes);
}

QString title(StatusScope scope)
{
    switch (scope) {
    case StatusScope::all:
        return QCoreApplication::translate("StatusScope", "All apps");
    case StatusScope::worksFine:
        return QCoreApplication::translate("StatusScope", "Works fine");
    case StatusScope::someProblems:
        return QCoreApplication::translate("StatusScope", "Some problems");
    case StatusScope::doesntWork:
        return QCoreApplication::translate("StatusScope", "Doesn't work");
    case StatusScope::unknown:
        break;
    }
    return QCoreApplication::translate("StatusScope", "Unknown / No reports");
}

QString rawValue(LibraryFilter filter)
{
    // Any value other than favourites gives "watching", which covers both cases.
    return filter == LibraryFilter::favourites ? QStringLiteral("favourites") : QStringLiteral("watching");
}

std::optional<LibraryFilter> libraryFilterFromRawValue(QStringView raw)
{
    return caseFromRawValue(raw, allLibraryFilters);
}

// The enum has only one case, so the parameter is never read and is left unnamed.
QString rawValue(InventoryFilter)
{
    return QStringLiteral("updatesAvailable");
}

std::optional<InventoryFilter> inventoryFilterFromRawValue(QStringView raw)
{
    return caseFromRawValue(raw, allInventoryFilters);
}

QString SidebarItem::id() const
{
    return std::visit(
        [](auto filter) -> QString {
            using Filter = decltype(filter);
            // if constexpr picks one branch for each alternative type at compile time; the final
            // else serves InventoryFilter.
            if constexpr (std::is_same_v<Filter, StatusScope>)
                return QStringLiteral("scope.") + rawValue(filter);
            else if constexpr (std::is_same_v<Filter, LibraryFilter>)
                return QStringLiteral("library.") + rawValue(filter);
            else
                return QStringLiteral("inventory.") + rawValue(filter);
        },
        value);
}

size_t qHash(const SidebarItem &item, size_t seed) noexcept
{
    // The variant's index keeps apart enum values that share a number, such as StatusScope::all
    // and LibraryFilter::favourites, which are both 0.
    return qHashMulti(seed, item.value.index(),
                      std::visit([](auto filter) { return int(filter); }, item.value));
}

} // namespace Quillmarten
