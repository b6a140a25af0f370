#pragma once

#include <QString>

#include <optional>

namespace Quillmarten {

// Asks the user where to save a file. The windowed implementation lives with the views, so that
// nothing below them needs a widget.
class SaveDialog
{
public:
    virtual ~SaveDialog();

    // Runs the dialog with `suggestedName` in its name field and waits for the user; gives the
    // chosen path, or none when the user cancelled.
    virtual std::optional<QString> chooseSaveLocation(const QString &suggestedName) = 0;
};

} // namespace Quillmarten
