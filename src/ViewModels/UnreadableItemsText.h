#pragma once

#include "Models/UnreadableItem.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Quillmarten {

// Lines about unreadable items beyond this many are summed up in one line; the log names each.
inline constexpr qsizetype maxShownUnreadableItems = 3;

// What the main window says about the source folders and bundles a scan could not read: one line
// per item, such as "Couldn't read the folder /Volumes/Apps — Permission denied", and for more
// than maxShownUnreadableItems items, the first ones and then how many more there are. Empty
// when everything was read. Paths and reasons are given as they are: show them as plain text.
QStringList unreadableItemLines(const QList<UnreadableItem> &items);

} // namespace Quillmarten
