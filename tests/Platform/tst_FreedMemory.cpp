#include "Platform/BackgroundThreads.h"
#include "Platform/FreedMemory.h"

#include <QFile>
#include <QTest>

#include <cstdlib>
#include <semaphore>
#include <vector>

#include <unistd.h>

using namespace Quillmarten;

namespace {

std::binary_semaphore givenBack(0);

// Returns once what was handed to the main-priority thread so far has run; it takes its work in
// turn.
void waitForMainPriorityThread()
{
    runOnceAtMainPriority([] { givenBack.release(); });
    givenBack.acquire();
}

long residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLong() * sysconf(_SC_PAGESIZE);
}

constexpr size_t blockBytes = 1024;
constexpr long megabyte = 1024 * 1024;

// Blocks of the allocator's own heap, each touched, in runs: the blocks of a run freed together
// make whole pages the allocator can give back, and a block kept after each run holds the runs
// apart, so that freeing a run does not shrink the heap by itself.
struct Heap
{
    std::vector<std::vector<char *>> runs;
    std::vector<char *> separators;

    explicit Heap(long bytes)
    {
        constexpr size_t perRun = 64;
        for (long allocated = 0; allocated < bytes; allocated += long(perRun * blockBytes)) {
            std::vector<char *> &run = runs.emplace_back();
            for (size_t block = 0; block < perRun; ++block)
                run.push_back(allocate());
            separators.push_back(allocate());
        }
    }
    ~Heap()
    {
        freeRuns();
        for (char *separator : separators)
            std::free(separator);
    }
    Heap(const Heap &) = delete;
    Heap &operator=(const Heap &) = delete;

    void freeRuns()
    {
        for (std::vector<char *> &run : runs) {
            for (char *block : run)
                std::free(block);
        }
        runs.clear();
    }

    static char *allocate()
    {
        auto *block = static_cast<char *>(std::malloc(blockBytes));
        for (size_t i = 0; i < blockBytes; i += 64)
            block[i] = 1;
        return block;
    }
};

} // namespace

class FreedMemoryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer's allocator takes the place of the one whose freed memory goes back");
#elif !defined(__GLIBC__)
        QSKIP("only glibc's allocator keeps freed memory for the process");
#endif
        // Whatever was freed before goes back, so that each test starts from what it frees.
        giveBackFreedMemory();
        waitForMainPriorityThread();
    }

    // A process that grew by what it holds in use (a start that decoded its catalog) has nothing
    // worth giving back: a few megabytes freed beside it stay for the next work to reuse.
    void memoryInUseIsNoReasonToGiveBack()
    {
        Heap garbage(4 * megabyte);
        Heap inUse(64 * megabyte);
        garbage.freeRuns();
        const long before = residentBytes();

        giveBackFreedMemoryOnceGrown();
        waitForMainPriorityThread();

        QVERIFY2(residentBytes() > before - megabyte,
                 qPrintable(QStringLiteral("%1 MB went back").arg((before - residentBytes()) / megabyte)));
    }

    // Freed memory that adds up goes back, however the process grew.
    void freedMemoryThatAddsUpGoesBack()
    {
        Heap freed(64 * megabyte);
        freed.freeRuns();
        const long before = residentBytes();

        giveBackFreedMemoryOnceGrown();
        waitForMainPriorityThread();

        QVERIFY2(residentBytes() < before - 32 * megabyte,
                 qPrintable(QStringLiteral("%1 MB went back").arg((before - residentBytes()) / megabyte)));
    }
};

QTEST_GUILESS_MAIN(FreedMemoryTest)
#include "tst_FreedMemory.moc"
