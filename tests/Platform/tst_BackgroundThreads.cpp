#include "ThreadNiceness.h"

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

using namespace Quillmarten;

Q_DECLARE_METATYPE(std::function<QFuture<std::optional<int>>()>)

namespace {

using NicenessProbe = std::function<QFuture<std::optional<int>>()>;

// The niceness of the thread that ran `start`'s work, once it has.
std::optional<int> nicenessOf(const NicenessProbe &start)
{
    QFuture<std::optional<int>> future = start();
    // Not waitForFinished(): that would run work no thread has taken yet on this one.
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 10000))
        return std::nullopt;
    return future.result();
}

// What the probe of the main-priority thread saw; that thread takes plain functions only.
QPromise<std::optional<int>> mainPriorityProbe;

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
        if (!threadNiceness())
            QSKIP("This system keeps no niceness per thread to compare.");
    }

    // Background work runs below the main thread, however it was handed over and on whichever thread
    // of the pool; Qt's own pool, where the window's painting is helped, stays at the main thread's.
    void priorities_data()
    {
        QTest::addColumn<NicenessProbe>("start");
        QTest::addColumn<bool>("belowTheMainThread");

        QTest::newRow("run on the background pool")
            << NicenessProbe([] { return runAtLowPriority(backgroundPool(), &threadNiceness); }) << true;
        QTest::newRow("started on the background pool") << NicenessProbe([] {
            auto promise = std::make_shared<QPromise<std::optional<int>>>();
            promise->start();
            startAtLowPriority(backgroundPool(), [promise] {
                promise->addResult(threadNiceness());
                promise->finish();
            });
            return promise->future();
        }) << true;
        QTest::newRow("a thread that background work starts") << NicenessProbe([] {
            return runAtLowPriority(backgroundPool(), [] {
                std::optional<int> helper;
                runInParallel(2, [&](size_t index) {
                    if (index == 1)
                        helper = threadNiceness();
                });
                return helper;
            });
        }) << true;
        // Its threads are lowered as they start, before any work is handed to them.
        QTest::newRow("a pool made for background work") << NicenessProbe([] {
            const std::unique_ptr<QThreadPool> pool = makeBackgroundPool(2);
            return QtConcurrent::run(pool.get(), &threadNiceness);
        }) << true;
        QTest::newRow("Qt's global pool")
            << NicenessProbe([] { return QtConcurrent::run(QThreadPool::globalInstance(), &threadNiceness); })
            << false;
        // Background work that frees memory asks for it to go back from where it runs, below the
        // main thread; the give-back, which holds the allocator's locks, must not run there.
        QTest::newRow("main-priority work asked for by background work") << NicenessProbe([] {
            return runAtLowPriority(backgroundPool(), [] {
                mainPriorityProbe = {};
                mainPriorityProbe.start();
                runOnceAtMainPriority([] {
                    mainPriorityProbe.addResult(threadNiceness());
                    mainPriorityProbe.finish();
                });
                return mainPriorityProbe.future().result();
            });
        }) << false;
    }

    void priorities()
    {
        QFETCH(NicenessProbe, start);
        QFETCH(bool, belowTheMainThread);
        const std::optional<int> main = threadNiceness();
        const std::optional<int> worker = nicenessOf(start);
        QVERIFY(worker.has_value());
        if (belowTheMainThread)
            QCOMPARE_GT(*worker, *main);
        else
            QCOMPARE(*worker, *main);
        QCOMPARE(threadNiceness(), main);
    }

    // The main thread, waiting for background work that no thread has taken yet, runs it itself;
    // it must come out of it at its own priority.
    void mainThreadTakingOverBackgroundWork()
    {
        // Holds the pool's one thread, for a while at most should the wait not take the work over.
        std::binary_semaphore letGo(0);
        const std::unique_ptr<QThreadPool> pool = makeBackgroundPool(1);
        pool->start([&letGo] { letGo.try_acquire_for(std::chrono::seconds(5)); });
        const std::optional<int> main = threadNiceness();
        QFuture<std::optional<int>> waited = runAtLowPriority(*pool, &threadNiceness);
        waited.waitForFinished();
        letGo.release();
        QCOMPARE(threadNiceness(), main);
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
