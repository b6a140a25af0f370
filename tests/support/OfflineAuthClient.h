#pragma once

#include "Platform/AuthClient.h"

#include <memory>

namespace Quillmarten {

class UserDefaults;

// An authentication client with no remembered sign-in and no server behind it, for tests that
// set the account themselves. It has reported its signed-out state when it is returned, so a
// service made over it hears that state with the next posted events and never again.
std::shared_ptr<AuthClient> offlineAuthClient(UserDefaults &defaults);

} // namespace Quillmarten
