/*
 * Tests the task that runs one piece of work under a key and tells a run whether its result still
 * counts. A loader supplies the work: each run asks a pending call for a value and, once the call
 * answers, stores the value only if the chosen rule lets it. The tests resolve the calls in chosen
 * orders. They check that the same key does not start work twice, that an older run never
 * overwrites a newer one, and that stopping or destroying the task drops the result of any run
 * still waiting.
 */
#include "PendingCalls.h"
#include "Views/Detail/KeyedTask.h"

#include <QPointer>
#include <QTest>

#include <memory>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

// A view's data as a keyed task fills it: each run asks the loader and stores what it gets,
// under the rule the test chooses.
struct Loader
{
    enum class Rule
    {
        // The default rule: only the run the task holds now may store.
        currentOnly, // a replaced run's result is dropped
        newestKept,  // a replaced run still stores, unless a newer run stored first
    };

    Rule rule = Rule::currentOnly;
    PendingCalls<QString, QString> calls;
    QStringList stored;

    KeyedTask::Body body(const QString &argument)
    {
        // The lambda copies the argument, so the loader can be asked for several bodies in a row.
        return [this, argument](KeyedTask::Run run) { return load(this, argument, std::move(run)); };
    }

    // A coroutine with its parameters taken by value, so the argument and the run stay in its
    // frame after the caller has returned.
    static QCoro::Task<void> load(Loader *self, QString argument, KeyedTask::Run run)
    {
        QCoro::Task<QString> loading = self->calls.call(argument);
        const QString value = co_await std::move(loading);
        // The check comes after the await, so it judges the run as things stand when the answer
        // arrives, not when it was asked for.
        const bool counts = self->rule == Rule::currentOnly ? run.isCurrent() : KeyedTask::keep(run);
        if (counts)
            self->stored.append(value);
    }
};

} // namespace

class TestKeyedTask : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theSameKeyLeavesTheRunningWorkAlone()
    {
        Loader loader;
        KeyedTask task;
        QVERIFY(task.start(u"jane|sketchy|0"_s, loader.body(u"a"_s)));
        // Starting the key that is already running returns false, and the second body is never
        // run, so the loader is asked only once.
        QVERIFY(!task.start(u"jane|sketchy|0"_s, loader.body(u"b"_s)));
        QCOMPARE(loader.calls.count(), 1);
        QCOMPARE(task.key(), std::optional(u"jane|sketchy|0"_s));

        loader.calls.succeed(0, u"first"_s);
        QTRY_COMPARE(loader.stored, QStringList{u"first"_s});
    }

    void anOlderRunNeverOverwritesANewerOne_data()
    {
        // Each row sets the rule and which of the two runs answers first.
        QTest::addColumn<Loader::Rule>("rule");
        QTest::addColumn<bool>("olderEndsFirst");
        QTest::addColumn<QStringList>("stored");

        QTest::newRow("current only, older ends last")
            << Loader::Rule::currentOnly << false << QStringList{u"new"_s};
        QTest::newRow("current only, older ends first")
            << Loader::Rule::currentOnly << true << QStringList{u"new"_s};
        QTest::newRow("newest kept, older ends last")
            << Loader::Rule::newestKept << false << QStringList{u"new"_s};
        // Until the newer run has a result, the older one's is the best there is.
        QTest::newRow("newest kept, older ends first")
            << Loader::Rule::newestKept << true << QStringList{u"old"_s, u"new"_s};
    }

    void anOlderRunNeverOverwritesANewerOne()
    {
        QFETCH(Loader::Rule, rule);
        QFETCH(bool, olderEndsFirst);
        QFETCH(QStringList, stored);

        Loader loader;
        loader.rule = rule;
        KeyedTask task;
        task.start(u"one"_s, loader.body(u"a"_s));
        // A second key replaces the first run, but both calls are already waiting.
        task.start(u"two"_s, loader.body(u"b"_s));
        QCOMPARE(loader.calls.count(), 2);

        if (olderEndsFirst) {
            loader.calls.succeed(0, u"old"_s);
            // Lets the first answer's continuation store, or not, before the other call answers.
            QTest::qWait(0);
            loader.calls.succeed(1, u"new"_s);
        } else {
            loader.calls.succeed(1, u"new"_s);
            QTest::qWait(0);
            loader.calls.succeed(0, u"old"_s);
        }
        // Both calls ended; the next wait lets the last continuation finish before the list is
        // compared.
        QTRY_VERIFY(!loader.calls.isWaiting(0) && !loader.calls.isWaiting(1));
        QTest::qWait(0);
        QCOMPARE(loader.stored, stored);
    }

    void stopCancelsAndForgetsTheKey()
    {
        Loader loader;
        KeyedTask task;
        task.start(u"jane|sketchy|0"_s, loader.body(u"a"_s));
        task.stop();
        // Stopping leaves the task with no key.
        QCOMPARE(task.key(), std::nullopt);
        // The same key starts again once stopped: a card shown again loads again.
        QVERIFY(task.start(u"jane|sketchy|0"_s, loader.body(u"b"_s)));
        QCOMPARE(loader.calls.arguments, (QStringList{u"a"_s, u"b"_s}));

        // The stopped run answers too, but only the running one stores.
        loader.calls.succeed(0, u"stopped"_s);
        loader.calls.succeed(1, u"running"_s);
        QTRY_COMPARE(loader.stored, QStringList{u"running"_s});
    }

    void aRunOutlivesItsTask()
    {
        Loader loader;
        auto task = std::make_unique<KeyedTask>();
        task->start(u"one"_s, loader.body(u"a"_s));
        // Destroys the task while its run is still waiting for an answer.
        task.reset();

        loader.calls.succeed(0, u"late"_s);
        QTRY_VERIFY(!loader.calls.isWaiting(0));
        QTest::qWait(0);
        // The run outlives the task, and once the task is gone its result does not count under the
        // default rule.
        QVERIFY(loader.stored.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestKeyedTask)
#include "tst_KeyedTask.moc"
