#include "ThreadNiceness.h"

#include "Platform/BackgroundThreads.h"
#include "Platform/Parallel.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

using namespace Quillmarten;

Q_DECLARE_METATYPE(std::function<QFuture<std::optional<int>>()>)

namespace {

using NicenessProbe = std::function<QFuture<std::optional<int>>()>;

// The niceness of the thread that ran `start`'s work, once it has.
std::optional<int> nicenessOf(const NicenessProbe &start)
{
    QFuture<std::optional<int>> future = start();
    future.waitForFinished();
    return future.result();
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
};

QTEST_GUILESS_MAIN(BackgroundThreadsTest)
#include "tst_BackgroundThreads.moc"
