#pragma once

#include <QThread>

#include <ctime>
#include <string>

namespace Quillmarten {

// The CPU time of every thread of the process so far, in milliseconds. The program's work runs
// partly on threads of its own, as many as the cores allow: the main thread's time alone would
// leave out more of it the more cores there are.
inline double processCPUms()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// How many cores the process may run on (taskset narrows them), which is what the program's
// background work splits itself by.
inline int availableCores()
{
    return QThread::idealThreadCount();
}

// What a ratio line says of the threads: "threads <n> (the cores the process may run on)".
inline std::string threadCount()
{
    return "threads " + std::to_string(availableCores()) + " (the cores the process may run on)";
}

} // namespace Quillmarten
