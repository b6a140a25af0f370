#pragma once

#include <QMetaType>

#include <functional>

namespace Quillmarten {

// What a window offers a menu command: whether it may be chosen now, and what it does. The menu
// entry's enabled state is the only gate; `perform` does not test `isEnabled` again. A window
// builds a fresh value whenever its state changes, so values have no equality.
struct CommandValue
{
    bool isEnabled = false;
    std::function<void()> perform;
};

// "New Status Report…": starts the report flow of the publishing window.
struct ReportCommand : CommandValue
{
};

// "Open in New Window": opens the main window's selected application in a detail window.
struct OpenDetailCommand : CommandValue
{
};

} // namespace Quillmarten

Q_DECLARE_METATYPE(Quillmarten::ReportCommand)
Q_DECLARE_METATYPE(Quillmarten::OpenDetailCommand)
