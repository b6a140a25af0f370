#include "Platform/BackgroundThreads.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <set>

#ifdef Q_OS_LINUX
#include <sched.h>
#include <unistd.h>
#endif

namespace Quillmarten {

namespace {

// Has every thread `pool` may have start now, each running `prepare` first.
template<typename Prepare> void startEveryThread(QThreadPool &pool, Prepare prepare)
{
    pool.setExpiryTimeout(-1);
    const int threads = pool.maxThreadCount();
    // Each holds its thread until all have started, so that the pool makes every one of them.
    auto started = std::make_shared<std::latch>(threads);
    for (int thread = 0; thread < threads; ++thread) {
        pool.start([started, prepare] {
            prepare();
            started->arrive_and_wait();
        });
    }
}

// The thread of runOnceAtMainPriority(), with the work waiting for it.
struct MainPriorityThread
{
    std::mutex mutex;
    std::set<void (*)()> waiting;
    QThreadPool pool; // last: its work ends before the rest goes

    MainPriorityThread()
    {
        pool.setMaxThreadCount(1);
        // Started from where it is first asked for, before any thread of ours is lowered: a thread
        // starts scheduled as the thread that starts it is.
        startEveryThread(pool, [] {});
    }
};

MainPriorityThread &mainPriorityThread()
{
    static MainPriorityThread thread;
    return thread;
}

// Qt paints large fills on its global pool and waits for them. A thread started for that from the
// main thread waits for the process's memory map, which background work keeps busy with reads and
// page faults; started now, before any background work, the threads cost the window nothing later.
// The main-priority thread starts with them.
void startPaintingThreads()
{
    static const bool started = [] {
        startEveryThread(*QThreadPool::globalInstance(), [] {});
        mainPriorityThread();
        return true;
    }();
    Q_UNUSED(started)
}

} // namespace

int backgroundThreadCount()
{
    return std::max(QThread::idealThreadCount() - 1, 1);
}

void lowerCurrentThreadPriority()
{
    thread_local bool lowered = false;
    if (lowered)
        return;
    // A thread that waits for work of a pool no thread has taken yet runs it itself; the main
    // thread does so when it waits for background work, and must not come out of it lowered.
    const QCoreApplication *const application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread())
        return;
    lowered = true;
#ifdef Q_OS_LINUX
    // Linux schedules each thread on its own, and QThread's priorities leave that as it is. A
    // thread of the batch class never takes the core from the thread running there when it wakes,
    // so the window, once it paints, paints on; yet it keeps its niceness, and with it its fair
    // share of a machine busy with other work. A lower priority would leave it a sliver of every
    // core that other programs of the session want.
    const sched_param batch{};
    sched_setscheduler(gettid(), SCHED_BATCH, &batch);
#else
    QThread::currentThread()->setPriority(QThread::LowestPriority);
#endif
}

std::unique_ptr<QThreadPool> makeBackgroundPool(int threads)
{
    startPaintingThreads();
    auto pool = std::make_unique<QThreadPool>();
    pool->setMaxThreadCount(std::max(threads, 1));
    startEveryThread(*pool, &lowerCurrentThreadPriority);
    return pool;
}

void runOnceAtMainPriority(void (*work)())
{
    MainPriorityThread &thread = mainPriorityThread();
    {
        const std::lock_guard lock(thread.mutex);
        if (!thread.waiting.insert(work).second)
            return;
    }
    thread.pool.start([&thread, work] {
        {
            const std::lock_guard lock(thread.mutex);
            thread.waiting.erase(work);
        }
        work();
    });
}

void forEachRange(QThreadPool &pool, int helpers, qsizetype count, qsizetype chunk,
                  const std::function<void(qsizetype, qsizetype)> &work)
{
    chunk = std::max<qsizetype>(chunk, 1);
    struct Ranges
    {
        const std::function<void(qsizetype, qsizetype)> *work = nullptr;
        qsizetype count = 0;
        qsizetype chunk = 1;
        qsizetype total = 0;
        std::atomic<qsizetype> next{0};
        std::mutex mutex;
        std::condition_variable allDone;
        qsizetype done = 0;

        // A helper that starts after the last range was taken returns without touching `work`,
        // which may be gone by then.
        void takeRanges()
        {
            for (qsizetype range = next++; range < total; range = next++) {
                const qsizetype begin = range * chunk;
                (*work)(begin, std::min(count, begin + chunk));
                const std::lock_guard lock(mutex);
                if (++done == total)
                    allDone.notify_all();
            }
        }
    };
    auto ranges = std::make_shared<Ranges>();
    ranges->work = &work;
    ranges->count = count;
    ranges->chunk = chunk;
    ranges->total = (count + chunk - 1) / chunk;
    const qsizetype helping = std::min<qsizetype>(helpers, ranges->total - 1);
    for (qsizetype helper = 0; helper < helping; ++helper)
        startAtLowPriority(pool, [ranges] { ranges->takeRanges(); });
    ranges->takeRanges();
    std::unique_lock lock(ranges->mutex);
    ranges->allDone.wait(lock, [&] { return ranges->done == ranges->total; });
}

QThreadPool &backgroundPool()
{
    static const std::unique_ptr<QThreadPool> pool = [] {
        std::unique_ptr<QThreadPool> made = makeBackgroundPool(backgroundThreadCount());
        // As with Qt's global pool, the work ends before the application object goes.
        qAddPostRoutine([] { backgroundPool().waitForDone(); });
        return made;
    }();
    return *pool;
}

} // namespace Quillmarten
