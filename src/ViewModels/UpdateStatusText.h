#pragma once

#include "Models/UpdateAvailability.h"
#include "Models/UpdateSource.h"

#include <QString>

#include <optional>

namespace Quillmarten {

// A row's update state in words: "<version> available", "Up to date", or, while unknown, how the
// application updates itself ("via Sparkle", "via Mac App Store") or "Unknown".
QString updateStatusText(const UpdateAvailability &availability, const std::optional<UpdateSource> &source);

} // namespace Quillmarten
