#pragma once

#include "Platform/SaveDialog.h"

#include <QString>

namespace Quillmarten {

// Asks with Qt's save dialog, over the window that is active when it is asked, starting in the
// user's home folder.
class FileSaveDialog : public SaveDialog
{
public:
    std::optional<QString> chooseSaveLocation(const QString &suggestedName) override;
};

} // namespace Quillmarten
