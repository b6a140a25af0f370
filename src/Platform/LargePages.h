#pragma once

#include <cstddef>

namespace Quillmarten {

// From this size on, a buffer that is filled at once is worth backing with large pages: each of
// its small pages would otherwise cost a fault of its own when first touched, and on a virtual
// machine a fault costs several microseconds.
inline constexpr std::size_t largePagesFrom = 8 * 1024 * 1024;

// Asks the system to back the whole pages of [start, start + bytes), which must lie in one
// allocation not yet touched, with large pages. Only a hint; nothing where there are none.
void preferLargePages(const void *start, std::size_t bytes);

} // namespace Quillmarten
