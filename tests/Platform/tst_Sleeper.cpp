/*
 * Checks CancellationToken and the two sleepers. Copies of a token share one cancelled flag.
 * Callbacks registered with onCancelled run later through the event loop, once, on the thread of
 * their context object, and not at all once that object is destroyed. Sleeper::system() pauses on
 * a timer that cancellation cuts short. FakeSleeper records each requested pause and ends it only
 * when told to, through completeNext, cancellation or completeImmediately.
 */
#include "FakeSleeper.h"
#include "Platform/CancellationToken.h"
#include "Platform/Sleeper.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

using namespace Quillmarten;
using namespace std::chrono_literals;

class SleeperTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copiesShareOneFlag()
    {
        const CancellationToken token;
        const CancellationToken copy = token;
        QVERIFY(!copy.isCancelled());
        token.cancel();
        QVERIFY(copy.isCancelled());
        // A default-constructed token has its own flag, untouched by cancelling another token.
        QVERIFY(!CancellationToken().isCancelled());
    }

    void callbacksRunLaterAndOnlyForLiveContexts()
    {
        const CancellationToken token;
        int calls = 0;
        QObject kept;
        auto gone = std::make_unique<QObject>();
        token.onCancelled(&kept, [&calls] { ++calls; });
        token.onCancelled(gone.get(), [&calls] { calls += 100; });
        // The second callback's context is destroyed before cancel, so its 100 must never be
        // added.
        gone.reset();

        token.cancel();
        // A second cancel queues nothing more.
        token.cancel();
        // cancel runs no callback itself; QTRY_COMPARE spins the event loop until the queued one
        // has run.
        QCOMPARE(calls, 0);
        QTRY_COMPARE(calls, 1);

        // Registering after the fact still runs, through the event loop.
        token.onCancelled(&kept, [&calls] { ++calls; });
        QCOMPARE(calls, 1);
        QTRY_COMPARE(calls, 2);
        // A short wait shows that no callback runs twice.
        QTest::qWait(10);
        QCOMPARE(calls, 2);
    }

    void cancellationFromAnotherThreadReachesTheMainThread()
    {
        const CancellationToken token;
        QThread *ranOn = nullptr;
        QObject context;
        token.onCancelled(&context, [&ranOn] { ranOn = QThread::currentThread(); });
        // The lambda holds a copy of the token, which shares the flag with the token the callback
        // was registered on.
        std::unique_ptr<QThread> thread(QThread::create([token] { token.cancel(); }));
        thread->start();
        QVERIFY(thread->wait(5000));
        QTRY_VERIFY(ranOn != nullptr);
        // The callback is delivered on its context's thread, the main one, not on the thread that
        // cancelled.
        QCOMPARE(ranOn, QThread::currentThread());
    }

    void timerSleeperWaitsForTheDuration()
    {
        QElapsedTimer elapsed;
        elapsed.start();
        QCoro::waitFor(Sleeper::system()->sleep(40ms));
        QVERIFY(elapsed.elapsed() >= 40);
    }

    void cancellationCutsATimerSleepShort()
    {
        const CancellationToken token;
        QTimer::singleShot(20ms, [token] { token.cancel(); });
        QElapsedTimer elapsed;
        elapsed.start();
        QCoro::waitFor(Sleeper::system()->sleep(60s, token));
        // The bound is far below the 60 s asked for, but wide enough for a slow machine.
        QVERIFY(elapsed.elapsed() < 30'000);

        // The token is already cancelled, so a new sleep with it ends at once.
        elapsed.restart();
        QCoro::waitFor(Sleeper::system()->sleep(60s, token));
        QVERIFY(elapsed.elapsed() < 30'000);
    }

    void fakeSleeperEndsPausesOnCommand()
    {
        FakeSleeper sleeper;
        bool firstDone = false;
        bool secondDone = false;
        const CancellationToken second;
        // done refers to this test's locals, which outlive both tasks.
        auto pause = [&sleeper](std::chrono::milliseconds d, CancellationToken token,
                                bool &done) -> QCoro::Task<void> {
            co_await sleeper.sleep(d, token);
            done = true;
        };
        auto first = pause(6000ms, CancellationToken(), firstDone);
        auto other = pause(6000ms, second, secondDone);
        // Both coroutines ran up to their co_await, so two pauses are waiting.
        QCOMPARE(sleeper.pendingCount(), 2);
        QCOMPARE(sleeper.requested, (QList<std::chrono::milliseconds>{6000ms, 6000ms}));

        // Real time passing does not end a fake pause.
        QTest::qWait(20);
        QVERIFY(!firstDone);

        // Ends the first waiting pause, in the order requested; QTRY_VERIFY leaves room for the
        // resumption to come through the event loop.
        QVERIFY(sleeper.completeNext());
        QTRY_VERIFY(firstDone);
        QVERIFY(!secondDone);

        // Cancelling the token ends the second pause without completeNext.
        second.cancel();
        QTRY_VERIFY(secondDone);
        QCOMPARE(sleeper.pendingCount(), 0);
        // With nothing pending, completeNext reports false.
        QVERIFY(!sleeper.completeNext());
    }

    void fakeSleeperCanEndPausesAtOnce()
    {
        FakeSleeper sleeper;
        sleeper.completeImmediately = true;
        // No completeNext is needed here, yet the pause is still recorded.
        QCoro::waitFor(sleeper.sleep(6000ms, CancellationToken()));
        QCOMPARE(sleeper.requested.size(), 1);
    }
};

QTEST_GUILESS_MAIN(SleeperTest)
#include "tst_Sleeper.moc"
