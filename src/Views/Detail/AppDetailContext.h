#pragma once

#include "Models/AppRow.h"

#include <functional>

namespace Quillmarten {

// Where an application's details are shown: the main window's inspector or a detail window of
// its own. It sets the pane's spacing and which controls appear, and the cards' density.
enum class AppDetailContext
{
    inspector,
    window,
};

// Cards are compact (smaller text, tighter padding) in the inspector.
constexpr bool isCompact(AppDetailContext context)
{
    return context == AppDetailContext::inspector;
}

// What a detail view hands back to its host for each of the user's actions on the row it shows.
using DetailRowAction = std::function<void(const AppRow &row)>;

} // namespace Quillmarten
