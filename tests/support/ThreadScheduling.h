#pragma once

#include <QString>
#include <QTest>

#include <optional>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace Quillmarten {

// How the system schedules a thread, where it keeps that per thread (Linux).
struct ThreadScheduling
{
    int policy = 0;   // SCHED_OTHER, SCHED_BATCH, ...
    int niceness = 0; // a higher number runs at a lower priority

    bool operator==(const ThreadScheduling &) const = default;
};

inline QString describe(const ThreadScheduling &scheduling)
{
    return QStringLiteral("policy %1, niceness %2").arg(scheduling.policy).arg(scheduling.niceness);
}

// For QCOMPARE's report of a mismatch.
inline char *toString(const ThreadScheduling &scheduling)
{
    return QTest::toString(describe(scheduling));
}

// The calling thread's scheduling; none where the system keeps none per thread.
inline std::optional<ThreadScheduling> threadScheduling()
{
#ifdef Q_OS_LINUX
    const pid_t thread = gettid();
    const int policy = sched_getscheduler(thread);
    errno = 0;
    const int niceness = getpriority(PRIO_PROCESS, id_t(thread));
    if (policy >= 0 && errno == 0)
        return ThreadScheduling{policy, niceness};
#endif
    return std::nullopt;
}

// Whether `thread` is scheduled as the program's background work beside a window scheduled as
// `window`: it gives way to the window when that wakes (the batch class), yet keeps its fair share
// of a machine busy with other work (the window's niceness).
inline bool scheduledAsBackground(const ThreadScheduling &thread, const ThreadScheduling &window)
{
#ifdef Q_OS_LINUX
    return thread.policy == SCHED_BATCH && thread.niceness == window.niceness;
#else
    Q_UNUSED(thread)
    Q_UNUSED(window)
    return false;
#endif
}

} // namespace Quillmarten
