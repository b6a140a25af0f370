#pragma once

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <memory>
#include <utility>

namespace Quillmarten {

// How many threads the program's own background work takes at once: one fewer than the cores the
// program may run on, which leaves a core to the main thread, and at least one.
int backgroundThreadCount();

// Schedules the calling thread as background work, once: it gives way to the main thread, yet
// keeps its fair share of a machine busy with other work. On Linux the threads it starts
// afterwards are scheduled so too. Leaves the main thread as it is.
void lowerCurrentThreadPriority();

// A pool of `threads` threads for background work, all started at once and kept for as long as
// the pool lives (waitForDone() ends them, and the next work starts new ones): the main thread
// then never starts a thread while background work keeps the process's memory map busy. The
// first one made has Qt's global pool start its threads too, for the same reason.
std::unique_ptr<QThreadPool> makeBackgroundPool(int threads);

// The pool for the program's own work off the main thread (scans, matching, rows, icons, cache
// files), of backgroundThreadCount() threads. Qt's global pool is left to Qt, whose painting
// spreads large fills over it and waits for them: work of ours there would hold up the window.
QThreadPool &backgroundPool();

// Runs `work` on a thread kept at the main thread's priority, unless it already waits to run there,
// and returns at once. For short work that holds locks the main thread takes too (the allocator's,
// the process's memory map): scheduled as background work, on a machine busy with other work, it
// could wait for a core with the lock held, and the main thread would wait for it.
void runOnceAtMainPriority(void (*work)());

// Calls work(begin, end) for each range of at most `chunk` indices that together make [0, count),
// on the calling thread and on up to `helpers` threads of `pool` (scheduled as background work),
// and returns once every range is done. The calling thread takes ranges too and never waits for
// one that no thread has begun, so a pool busy with other work only costs it the help. `work`
// must not throw.
void forEachRange(QThreadPool &pool, int helpers, qsizetype count, qsizetype chunk,
                  const std::function<void(qsizetype, qsizetype)> &work);

// QtConcurrent::run(&pool, work, args...) for background work: whichever thread takes it, the
// work runs scheduled as background work (lowerCurrentThreadPriority()), so that it gives way to
// the window.
template<typename Work, typename... Args> auto runAtLowPriority(QThreadPool &pool, Work work, Args... args)
{
    return QtConcurrent::run(
        &pool,
        [work = std::move(work)](Args... taken) mutable {
            lowerCurrentThreadPriority();
            return std::invoke(work, std::move(taken)...);
        },
        std::move(args)...);
}

// pool.start(work) for background work, scheduled as above.
template<typename Work> void startAtLowPriority(QThreadPool &pool, Work work)
{
    pool.start([work = std::move(work)]() mutable {
        lowerCurrentThreadPriority();
        work();
    });
}

} // namespace Quillmarten
