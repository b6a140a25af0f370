#include "FakeSleeper.h"
#include "Platform/CacheFile.h"
#include "Platform/CacheFileWriter.h"
#include "TaskResult.h"

#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <thread>

using namespace Quillmarten;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

class TestCacheFileWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void destructionWaitsForTheWriteUnderWay_data()
    {
        QTest::addColumn<bool>("savedAgain");
        QTest::addColumn<QByteArray>("written");

        QTest::newRow("nothing new to save") << false << "first"_ba;
        // The newer content is written after the one under way, so it lands last.
        QTest::newRow("a save asked for meanwhile") << true << "second"_ba;
    }

    // A write under way has landed once the writer is gone, also when nothing new needs saving:
    // the owner may remove the folder next.
    void destructionWaitsForTheWriteUnderWay()
    {
        QFETCH(bool, savedAgain);
        QFETCH(QByteArray, written);

        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(u"cache.json"_s);
        QThreadPool pool;
        QByteArray content = "first"_ba;
        int writes = 0;
        // The first write's encoding waits on its pool thread until the test lets it go.
        QSemaphore encoding;
        QSemaphore letGo;
        auto writer = std::make_unique<CacheFileWriter>(
            path,
            [&]() -> CacheFileWriter::Encoding {
                return [bytes = content, held = writes++ == 0, &encoding, &letGo] {
                    if (held) {
                        encoding.release();
                        letGo.acquire();
                    }
                    return bytes;
                };
            },
            pool, std::make_shared<FakeSleeper>(), 1s);

        const std::shared_ptr<bool> saved = startTask(writer->save());
        QVERIFY(encoding.tryAcquire(1, 5000));
        std::shared_ptr<bool> savedLater = std::make_shared<bool>(true);
        if (savedAgain) {
            content = "second"_ba;
            savedLater = startTask(writer->save());
        }
        // The write goes on a while after the destructor has started, unless the destructor
        // returns first.
        QSemaphore returned;
        std::atomic<bool> letGoBeforeReturn = false;
        std::thread releaser([&] {
            letGoBeforeReturn = !returned.tryAcquire(1, 100);
            letGo.release();
        });
        writer.reset();
        returned.release();
        releaser.join();

        QVERIFY(letGoBeforeReturn);
        QCOMPARE(CacheFile::read(path), written);
        QTRY_VERIFY(*saved && *savedLater);
    }
};

QTEST_GUILESS_MAIN(TestCacheFileWriter)
#include "tst_CacheFileWriter.moc"
