#pragma once

#include <QtGlobal>

#include <optional>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace Quillmarten {

// The scheduling niceness of the calling thread, where the system keeps one per thread (Linux);
// none elsewhere. A higher number runs at a lower priority.
inline std::optional<int> threadNiceness()
{
#ifdef Q_OS_LINUX
    errno = 0;
    const int niceness = getpriority(PRIO_PROCESS, id_t(gettid()));
    if (errno == 0)
        return niceness;
#endif
    return std::nullopt;
}

} // namespace Quillmarten
