#pragma once

namespace Quillmarten {

// Hands memory the program has freed back to the system. After a large structure (a catalog of
// tens of thousands of records) is freed, glibc's allocator keeps the pages for the process
// unless asked; elsewhere this does nothing. Safe on any thread.
void giveBackFreedMemory();

} // namespace Quillmarten
