#pragma once

#include "Platform/UpdateController.h"

namespace Quillmarten {

// An updater whose can-check flag the test sets; it counts the checks it is asked for.
class ScriptedUpdateController : public UpdateController
{
public:
    explicit ScriptedUpdateController(bool initial) { setCanCheckForUpdates(initial); }

    void report(bool canCheck) { setCanCheckForUpdates(canCheck); }
    void checkForUpdates() override { ++checks; }

    int checks = 0;
};

} // namespace Quillmarten
