#include "ThreadScheduling.h"

#include "Platform/BackgroundThreads.h"
#include "Platform/Parallel.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <QTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <latch>
#include <memory>
#include <optional>
#include <semaphore>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Quillmarten;

using Scheduling = std::optional<ThreadScheduling>;

Q_DECLARE_METATYPE(std::function<QFuture<Scheduling>()>)

namespace {

using SchedulingProbe = std::function<QFuture<Scheduling>()>;

// The scheduling of the thread that ran `start`'s work, once it has.
Scheduling schedulingOf(const SchedulingProbe &start)
{
    QFuture<Scheduling> future = start();
    // Not waitForFinished(): that would run work no thread has taken yet on this one.
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 10000))
        return std::nullopt;
    return future.result();
}

// What the probe of the main-priority thread saw; that thread takes plain functions only.
QPromise<Scheduling> mainPriorityProbe;

// Counts its runs; the first one waits until let go.
std::atomic<int> coalescedRuns = 0;
std::latch *letFirstRunGo = nullptr;
std::atomic<bool> marked = false;

void countRun()
{
    if (coalescedRuns.fetch_add(1) == 0)
        letFirstRunGo->wait();
}

} // namespace

class BackgroundThreadsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!threadScheduling())
            QSKIP("This system keeps no scheduling per thread to compare.");
    }

    // Background work gives way to the main thread yet keeps its share of a busy machine, however
    // it was handed over and on whichever thread of the pool; Qt's own pool, where the window's
    // painting is helped, is scheduled as the main thread is.
    void priorities_data()
    {
        QTest::addColumn<SchedulingProbe>("start");
        QTest::addColumn<bool>("background");

        QTest::newRow("run on the background pool")
            << SchedulingProbe([] { return runAtLowPriority(backgroundPool(), &threadScheduling); }) << true;
        QTest::newRow("started on the background pool") << SchedulingProbe([] {
            auto promise = std::make_shared<QPromise<Scheduling>>();
            promise->start();
            startAtLowPriority(backgroundPool(), [promise] {
                promise->addResult(threadScheduling());
                promise->finish();
            });
            return promise->future();
        }) << true;
        QTest::newRow("a thread that background work starts") << SchedulingProbe([] {
            return runAtLowPriority(backgroundPool(), [] {
                Scheduling helper;
                runInParallel(2, [&](size_t index) {
                    if (index == 1)
                        helper = threadScheduling();
                });
                return helper;
            });
        }) << true;
        // Its threads are lowered as they start, before any work is handed to them.
        QTest::newRow("a pool made for background work") << SchedulingProbe([] {
            const std::unique_ptr<QThreadPool> pool = makeBackgroundPool(2);
            return QtConcurrent::run(pool.get(), &threadScheduling);
        }) << true;
        QTest::newRow("Qt's global pool") << SchedulingProbe([] {
            return QtConcurrent::run(QThreadPool::globalInstance(), &threadScheduling);
        }) << false;
        // Background work that frees memory asks for it to go back from where it runs, scheduled as
        // background work; the give-back, which holds the allocator's locks, must not run so.
        QTest::newRow("main-priority work asked for by background work") << SchedulingProbe([] {
            return runAtLowPriority(backgroundPool(), [] {
                mainPriorityProbe = {};
                mainPriorityProbe.start();
                runOnceAtMainPriority([] {
                    mainPriorityProbe.addResult(threadScheduling());
                    mainPriorityProbe.finish();
                });
                return mainPriorityProbe.future().result();
            });
        }) << false;
    }

    void priorities()
    {
        QFETCH(SchedulingProbe, start);
        QFETCH(bool, background);
        const Scheduling main = threadScheduling();
        const Scheduling worker = schedulingOf(start);
        QVERIFY(worker.has_value());
        if (background)
            QVERIFY2(scheduledAsBackground(*worker, *main), qPrintable(describe(*worker)));
        else
            QCOMPARE(*worker, *main);
        QCOMPARE(*threadScheduling(), *main);
    }

    // The main thread, waiting for background work that no thread has taken yet, runs it itself;
    // it must come out of it at its own priority.
    void mainThreadTakingOverBackgroundWork()
    {
        // Holds the pool's one thread, for a while at most should the wait not take the work over.
        std::binary_semaphore letGo(0);
        const std::unique_ptr<QThreadPool> pool = makeBackgroundPool(1);
        pool->start([&letGo] { letGo.try_acquire_for(std::chrono::seconds(5)); });
        const Scheduling main = threadScheduling();
        QFuture<Scheduling> waited = runAtLowPriority(*pool, &threadScheduling);
        waited.waitForFinished();
        letGo.release();
        QCOMPARE(*threadScheduling(), *main);
    }

    void forEachRangeCoversEveryIndexOnce_data()
    {
        QTest::addColumn<qsizetype>("count");
        QTest::addColumn<qsizetype>("chunk");
        QTest::addColumn<bool>("poolHeld");
        QTest::newRow("nothing") << qsizetype(0) << qsizetype(4) << false;
        QTest::newRow("one short range") << qsizetype(3) << qsizetype(4) << false;
        QTest::newRow("whole ranges") << qsizetype(8) << qsizetype(4) << false;
        QTest::newRow("a short last range") << qsizetype(10) << qsizetype(4) << false;
        QTest::newRow("many ranges") << qsizetype(1000) << qsizetype(7) << false;
        QTest::newRow("every pool thread held by other work") << qsizetype(100) << qsizetype(3) << true;
    }

    // The calling thread takes ranges too: with the pool's threads all held by other work, it does
    // every range itself rather than wait for them.
    void forEachRangeCoversEveryIndexOnce()
    {
        QFETCH(qsizetype, count);
        QFETCH(qsizetype, chunk);
        QFETCH(bool, poolHeld);
        const int threads = 2;
        const std::unique_ptr<QThreadPool> pool = makeBackgroundPool(threads);
        std::counting_semaphore<threads> letGo(0);
        std::latch held(poolHeld ? threads : 0);
        if (poolHeld) {
            for (int thread = 0; thread < threads; ++thread) {
                pool->start([&] {
                    held.count_down();
                    letGo.try_acquire_for(std::chrono::seconds(10));
                });
            }
            held.wait();
        }

        std::vector<std::atomic<int>> visits(static_cast<size_t>(count));
        std::atomic<bool> rangeTooLong = false;
        std::atomic<bool> helped = false;
        const std::thread::id caller = std::this_thread::get_id();
        forEachRange(*pool, threads, count, chunk, [&](qsizetype begin, qsizetype end) {
            if (end - begin > chunk || end <= begin)
                rangeTooLong = true;
            if (std::this_thread::get_id() != caller)
                helped = true;
            for (qsizetype i = begin; i < end; ++i)
                ++visits[size_t(i)];
        });
        letGo.release(threads);

        QVERIFY(!rangeTooLong.load());
        for (qsizetype i = 0; i < count; ++i)
            QCOMPARE(visits[size_t(i)].load(), 1);
        if (poolHeld)
            QVERIFY(!helped.load());
    }

    void runInParallelTakesNoThreadOfItsOwn_data()
    {
        QTest::addColumn<int>("callers");
        QTest::newRow("called from the main thread") << 0;
        QTest::newRow("called from a thread of the pool") << 1;
        QTest::newRow("called from every thread of the pool at once") << backgroundThreadCount();
    }

    // Every part runs on the calling thread or on a thread of the background pool, which outlives
    // the call: a thread started for each call would cost every call a stack, an empty allocator
    // cache and a core where nothing is cached yet. Pool threads that call it all at once do their
    // parts themselves rather than wait for one another.
    void runInParallelTakesNoThreadOfItsOwn()
    {
        QFETCH(int, callers);
        struct Calls
        {
            std::atomic<int> partsElsewhere = 0;
            std::latch together;
            explicit Calls(int callers)
                : together(std::max(callers, 1))
            {}
        };
        const auto calls = std::make_shared<Calls>(callers);
        const auto call = [calls] {
            const QThread *const caller = QThread::currentThread();
            for (int round = 0; round < 3; ++round) {
                runInParallel(4, [&](size_t) {
                    const QThread *const thread = QThread::currentThread();
                    if (thread != caller && !backgroundPool().contains(thread))
                        ++calls->partsElsewhere;
                });
            }
        };
        if (callers == 0) {
            call();
        } else {
            QList<QFuture<void>> running;
            for (int caller = 0; caller < callers; ++caller) {
                running.append(QtConcurrent::run(&backgroundPool(), [calls, call] {
                    calls->together.arrive_and_wait();
                    call();
                }));
            }
            for (const QFuture<void> &done : std::as_const(running))
                QVERIFY(QTest::qWaitFor([&] { return done.isFinished(); }, 10000));
        }
        QCOMPARE(calls->partsElsewhere.load(), 0);
    }

    // Every part runs, and the exception of the lowest index that threw is the one thrown.
    void runInParallelThrowsTheLowestFailure()
    {
        std::atomic<int> ran = 0;
        try {
            runInParallel(4, [&](size_t index) {
                ++ran;
                if (index == 1 || index == 3)
                    throw std::runtime_error(std::to_string(index));
            });
            QFAIL("nothing was thrown");
        } catch (const std::runtime_error &error) {
            QCOMPARE(QByteArray(error.what()), QByteArrayLiteral("1"));
        }
        QCOMPARE(ran.load(), 4);
    }

    // Asked again while it waits, the work runs once; asked while it runs, once more after.
    void mainPriorityWorkRunsOnceForManyAsks()
    {
        std::latch letGo(1);
        letFirstRunGo = &letGo;
        coalescedRuns = 0;
        runOnceAtMainPriority(&countRun);
        QTRY_COMPARE(coalescedRuns.load(), 1);
        for (int ask = 0; ask < 5; ++ask)
            runOnceAtMainPriority(&countRun);
        letGo.count_down();
        QTRY_COMPARE(coalescedRuns.load(), 2);
        // Whatever is handed over after it runs after it, the mark included.
        marked = false;
        runOnceAtMainPriority([] { marked = true; });
        QTRY_VERIFY(marked.load());
        QCOMPARE(coalescedRuns.load(), 2);
    }
};

QTEST_GUILESS_MAIN(BackgroundThreadsTest)
#include "tst_BackgroundThreads.moc"
